#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora::documents {

// Standard Base64 (RFC 4648 section 4) with "=" padding and no line breaks.
constexpr std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
void append_base64(std::string_view bytes, std::string& out);

}  // namespace lumora::documents
