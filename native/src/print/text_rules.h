#pragma once

#include <string>
#include <string_view>

namespace lumora::print {

// Whether `text` is well-formed UTF-8 (shortest forms, no surrogates, nothing past U+10FFFF).
bool is_utf8(std::string_view text);

// Unicode White_Space, the set printer names and page texts are trimmed by.
bool is_white_space(char32_t c);

// `text` without White_Space at either end. Bytes that are not valid UTF-8 are
// never treated as white space.
std::string_view trim_white_space(std::string_view text);

// The full Unicode lower-case mapping of the whole text (final sigma included).
std::string unicode_lower(std::string_view text);

// Appends `text` as a JSON string: quote and backslash escaped, \b \t \n \f \r,
// other controls as \u00xx, everything else as its own UTF-8 bytes.
void append_json_string(std::string& out, std::string_view text);

}  // namespace lumora::print
