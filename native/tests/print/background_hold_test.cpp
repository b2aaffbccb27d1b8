#include "print/background_hold.h"

#include <gtest/gtest.h>

namespace lumora::print {
namespace {

const BackgroundColour kDark{16 / 255.0, 20 / 255.0, 18 / 255.0, 1};

TEST(BackgroundHold, OverlappingPrintsRestoreOnceAtTheEnd) {
  BackgroundHold hold;
  const auto first = hold.take(kDark);
  EXPECT_TRUE(first.holds);
  EXPECT_TRUE(first.paint_white);
  // The second print reads the white it sees, but must neither save nor repaint it.
  const auto second = hold.take(BackgroundColour{1, 1, 1, 1});
  EXPECT_TRUE(second.holds);
  EXPECT_FALSE(second.paint_white);
  EXPECT_EQ(hold.count(), 2u);
  EXPECT_EQ(hold.give_back(), std::nullopt);  // first completion leaves it white
  EXPECT_EQ(hold.give_back(), kDark);         // the last one puts the dark colour back
  EXPECT_EQ(hold.give_back(), std::nullopt);  // nothing more to give back
  EXPECT_EQ(hold.count(), 0u);
}

TEST(BackgroundHold, FailingSecondPrintGivesItsHoldBackAtOnce) {
  BackgroundHold hold;
  ASSERT_TRUE(hold.take(kDark).holds);
  ASSERT_TRUE(hold.take(std::nullopt).holds);  // a later print holds even without a reading
  EXPECT_EQ(hold.give_back(), std::nullopt);   // the refused second print
  EXPECT_EQ(hold.count(), 1u);                 // the first still prints on white
  EXPECT_EQ(hold.give_back(), kDark);
}

TEST(BackgroundHold, UnreadableColourHoldsNothing) {
  BackgroundHold hold;
  const auto taken = hold.take(std::nullopt);
  EXPECT_FALSE(taken.holds);
  EXPECT_FALSE(taken.paint_white);
  EXPECT_EQ(hold.count(), 0u);
  // The next print that can read the colour starts a fresh hold.
  EXPECT_TRUE(hold.take(kDark).paint_white);
  EXPECT_EQ(hold.give_back(), kDark);
}

}  // namespace
}  // namespace lumora::print
