#include "app/window_icon.h"

#include <gtest/gtest.h>

namespace lumora::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WindowIcon, SizeRuleFallsBackTo32) {
  EXPECT_EQ(icon_dimension(48), 48);
  EXPECT_EQ(icon_dimension(0), 32);
  EXPECT_EQ(icon_dimension(-5), 32);
}

TEST(WindowIcon, KeepsItsOwnAlphaAndSwapsBlueAndRed) {
  // Two pixels in blue-green-red-alpha; one alpha of 0 stays 0 because another is set.
  const Bytes colour = {10, 20, 30, 0, 40, 50, 60, 128};
  const Bytes mask = {0, 0, 0, 0, 0, 0, 0, 0};
  const auto icon = icon_pixels_from_bitmaps(colour, mask, 2, 1);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, (Bytes{30, 20, 10, 0, 60, 50, 40, 128}));
  EXPECT_EQ(icon->width, 2);
  EXPECT_EQ(icon->height, 1);
}

TEST(WindowIcon, TakesAlphaFromTheMaskWhenTheColourHasNone) {
  // Black mask (first byte 0) is opaque, white is transparent.
  const Bytes colour = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  const Bytes mask = {0, 0, 0, 0, 255, 255, 255, 0, 0, 9, 9, 9, 1, 0, 0, 0};
  const auto icon = icon_pixels_from_bitmaps(colour, mask, 2, 2);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255, 12, 11, 10, 0}));
}

TEST(WindowIcon, A48PixelIconHas9216Bytes) {
  const Bytes colour(48 * 48 * 4, 7);
  const auto icon = icon_pixels_from_bitmaps(colour, {}, 48, 48);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->rgba.size(), 9216u);
}

TEST(WindowIcon, AShortReadIsAFailure) {
  EXPECT_FALSE(icon_pixels_from_bitmaps(Bytes(4 * 3, 1), Bytes(16, 0), 2, 2)) << "colour short by a pixel";
  EXPECT_FALSE(icon_pixels_from_bitmaps(Bytes(16, 0), Bytes(12, 0), 2, 2)) << "needed mask short by a pixel";
  EXPECT_TRUE(icon_pixels_from_bitmaps(Bytes(16, 9), Bytes(), 2, 2)) << "mask not needed when alpha is set";
  EXPECT_FALSE(icon_pixels_from_bitmaps(Bytes(), Bytes(), 0, 0));
}

}  // namespace
}  // namespace lumora::app
