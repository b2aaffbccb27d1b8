#include "core/dialog_text.h"

#include <gtest/gtest.h>

#include "documents/file_system.h"

namespace lumora {
namespace {

// A page's message of megabytes once held the window for a minute while the dialog laid it out.
TEST(DialogText, ShowsTheStartOfALongMessage) {
  const std::string many_lines = [] {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }();
  const std::string wide(2'000'000, 'x');
  std::string cjk;
  while (cjk.size() < 2'000'000) cjk += "\xE6\x96\x87";

  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"short", "Saved.\nAll is well.", "Saved.\nAll is well."},
      {"empty", "", ""},
      {"exactly the limit", std::string(kDialogTextBytes, 'x'), std::string(kDialogTextBytes, 'x')},
      {"wide", wide, std::string(kDialogTextBytes, 'x') + "\xE2\x80\xA6"},
      {"many lines", many_lines, many_lines.substr(0, many_lines.find("line 20\n") - 1) + "\xE2\x80\xA6"},
  };
  for (const auto& c : cases) EXPECT_EQ(dialog_text(c.text), c.shown) << c.name;

  // Cut at a character's start: what is shown is still UTF-8.
  const std::string shown = dialog_text(cjk);
  EXPECT_LE(shown.size(), kDialogTextBytes + 3);
  EXPECT_TRUE(documents::is_valid_utf8(shown));
  EXPECT_TRUE(shown.starts_with("\xE6\x96\x87\xE6\x96\x87"));
}

}  // namespace
}  // namespace lumora
