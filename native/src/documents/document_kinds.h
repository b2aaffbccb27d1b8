#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumora::documents {

// Size limits, inclusive.
inline constexpr std::size_t kTextLimit = 8 * 1024 * 1024;
inline constexpr std::size_t kImageLimit = 12 * 1024 * 1024;

// The refusal of a path that is_text_document_path does not accept.
inline constexpr const char* kNotADocument = "Lumora opens and saves markdown and text files.";

// A path ending .md, .markdown, .txt or .mdx, ASCII case ignored.
bool is_text_document_path(std::string_view path);

// The media type for a supported image path ("image/png", ...), by suffix alone.
std::optional<std::string> image_media_type(std::string_view path);

}  // namespace lumora::documents
