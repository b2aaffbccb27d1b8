#pragma once

// How the web view should paint on this machine.

#include <filesystem>

namespace lumora::app {

// Whether painting through the graphics stack would run on a graphics processor. Without one
// (no render node under `dev`, or `always_software` set as Mesa reads LIBGL_ALWAYS_SOFTWARE),
// Mesa emulates it on the processor, and the web view's composited painting then costs the
// page's process about 90 MB more than painting straight into its window, for the same pixels.
bool paints_on_gpu(const std::filesystem::path& dev, const char* always_software);

}  // namespace lumora::app
