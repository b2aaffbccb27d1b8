#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lumora {

// The JSON reader's words for a value it did not expect: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// The string at `key` of an object; empty when the value is not an object, or the field is
// absent or of another type (json's own accessor would throw).
std::string text_field(const nlohmann::json& value, const char* key);

}  // namespace lumora
