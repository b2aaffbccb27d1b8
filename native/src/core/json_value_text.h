#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumora {

// The JSON reader's words for a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace lumora
