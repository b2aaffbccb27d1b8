#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace lumora::folder {

Result<std::vector<std::string>> list_markdown_files(const std::string& root);
Result<std::string> create_markdown_file(const std::string& root, const std::string& relative);
Status delete_markdown_file(const std::string& root, const std::string& relative);

}  // namespace lumora::folder
