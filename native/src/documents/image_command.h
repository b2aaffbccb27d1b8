#pragma once

#include <string>

#include "core/result.h"

namespace lumora::documents {

Result<std::string> read_image_data_url(const std::string& path);

}  // namespace lumora::documents
