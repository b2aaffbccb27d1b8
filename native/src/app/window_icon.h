#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumora::app {

struct IconImage {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
};

// The large-icon size rule: a metric of 0 or less becomes 32.
int icon_dimension(int system_metric);

// Turns an icon's colour bitmap (32 bits a pixel, blue-green-red-alpha, top row first) and
// its mask bitmap (same layout) into RGBA bytes. When every alpha byte of the colour bitmap
// is 0, alpha comes from the mask: 255 where the mask pixel's first byte is 0, else 0.
// Then blue and red swap places. Nothing when a bitmap that is needed holds fewer than
// width x height pixels.
std::optional<IconImage> icon_pixels_from_bitmaps(std::span<const std::uint8_t> colour_bgra,
                                                  std::span<const std::uint8_t> mask_bgra, int width, int height);

}  // namespace lumora::app
