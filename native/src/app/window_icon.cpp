#include "app/window_icon.h"

#include <algorithm>
#include <utility>

namespace lumora::app {

int icon_dimension(int system_metric) { return system_metric <= 0 ? 32 : system_metric; }

std::optional<IconImage> icon_pixels_from_bitmaps(std::span<const std::uint8_t> colour_bgra,
                                                  std::span<const std::uint8_t> mask_bgra, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (colour_bgra.size() < pixels * 4) return std::nullopt;
  IconImage image{{colour_bgra.begin(), colour_bgra.begin() + static_cast<std::ptrdiff_t>(pixels * 4)}, width, height};
  auto& px = image.rgba;

  bool any_alpha = false;
  for (std::size_t i = 0; i < pixels && !any_alpha; ++i) any_alpha = px[i * 4 + 3] != 0;
  if (!any_alpha) {
    if (mask_bgra.size() < pixels * 4) return std::nullopt;
    for (std::size_t i = 0; i < pixels; ++i) px[i * 4 + 3] = mask_bgra[i * 4] == 0 ? 255 : 0;
  }
  for (std::size_t i = 0; i < pixels; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
  return image;
}

}  // namespace lumora::app
