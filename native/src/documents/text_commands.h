#pragma once

#include <string>

#include "core/result.h"

namespace lumora::documents {

Result<std::string> read_text_file(const std::string& path);
Status write_text_file(const std::string& path, const std::string& contents);

}  // namespace lumora::documents
