#include "channel/app_origin.h"

#include <cstring>

namespace lumora::channel {

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  const std::size_t n = std::strlen(kAppOrigin);
  return std::strncmp(uri, kAppOrigin, n) == 0 && (uri[n] == '\0' || uri[n] == '/');
}

}  // namespace lumora::channel
