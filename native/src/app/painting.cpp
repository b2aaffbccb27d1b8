#include "app/painting.h"

#include <string_view>
#include <system_error>

namespace lumora::app {

bool paints_on_gpu(const std::filesystem::path& dev, const char* always_software) {
  if (always_software != nullptr && std::string_view(always_software) != "" && std::string_view(always_software) != "0")
    return false;
  std::error_code error;
  // NVIDIA's own driver may run without a render node.
  if (std::filesystem::exists(dev / "nvidiactl", error)) return true;
  for (std::filesystem::directory_iterator it(dev / "dri", error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace lumora::app
