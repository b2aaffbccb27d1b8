#include "print/printer_paper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace lumora::print {
namespace {

TEST(PrinterPaper, MediaNamesAsPrintersAndQueuesGiveThem) {
  struct Case {
    const char* name;
    double width, height;  // points, portrait
  };
  const Case known[] = {
      {"iso_a4_210x297mm", 595.3, 841.9},
      {"na_letter_8.5x11in", 612, 792},
      {"na_legal_8.5x14in", 612, 1008},
      {"A4", 595.3, 841.9},
      {"Letter", 612, 792},
      {"a4", 595.3, 841.9},
      {"letter", 612, 792},
      {"iso_a5_148x210mm", 419.5, 595.3},
  };
  for (const auto& c : known) {
    const auto paper = media_paper(c.name);
    ASSERT_TRUE(paper) << c.name;
    EXPECT_NEAR(paper->width, c.width, 0.1) << c.name;
    EXPECT_NEAR(paper->height, c.height, 0.1) << c.name;
  }
  for (const char* unknown : {"", "stationery", "custom_"}) EXPECT_FALSE(media_paper(unknown)) << unknown;
}

TEST(PrinterPaper, PaperconfOrder) {
  const auto dir = std::filesystem::temp_directory_path() / ("paperconf-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto system_file = (dir / "papersize").string();
  const auto user_file = (dir / "user").string();
  std::ofstream(system_file) << "# the system's paper\n\n  letter  \n";
  std::ofstream(user_file) << "a5\n";
  unsetenv("PAPERSIZE");
  unsetenv("PAPERCONF");
  EXPECT_EQ(paperconf_name(system_file), "letter");
  setenv("PAPERCONF", user_file.c_str(), 1);
  EXPECT_EQ(paperconf_name(system_file), "a5");
  setenv("PAPERSIZE", "a4", 1);
  EXPECT_EQ(paperconf_name(system_file), "a4");
  unsetenv("PAPERSIZE");
  unsetenv("PAPERCONF");
  EXPECT_EQ(paperconf_name((dir / "missing").string()), std::nullopt);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumora::print
