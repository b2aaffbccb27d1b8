#include "documents/document_kinds.h"

#include "documents/file_system.h"

namespace lumora::documents {

bool is_text_document_path(std::string_view path) {
  const std::string lowered = ascii_lower(path);
  for (const char* suffix : {".md", ".markdown", ".txt", ".mdx"}) {
    if (ends_with(lowered, suffix)) return true;
  }
  return false;
}

std::optional<std::string> image_media_type(std::string_view path) {
  static constexpr struct {
    const char* suffix;
    const char* media_type;
  } kImageTypes[] = {
      {".png", "image/png"},   {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},   {".webp", "image/webp"},   {".svg", "image/svg+xml"},
      {".bmp", "image/bmp"},   {".avif", "image/avif"},
  };
  const std::string lowered = ascii_lower(path);
  if (lowered.size() < 4) return std::nullopt;
  for (const auto& type : kImageTypes) {
    if (ends_with(lowered, type.suffix)) return std::string(type.media_type);
  }
  return std::nullopt;
}

}  // namespace lumora::documents
