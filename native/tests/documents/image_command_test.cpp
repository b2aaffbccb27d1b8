// read_image_data_url against real files.

#include <gtest/gtest.h>

#include "documents/image_command.h"
#include "fs_fixture.h"

namespace lumora::documents {
namespace {

using lumora::testing::make_dirs;
using lumora::testing::make_link;
using lumora::testing::run_as_nobody;
using lumora::testing::TempDir;
using lumora::testing::write_bytes;

constexpr std::size_t kLimit = 12'582'912;

std::string answer(const Result<std::string>& result) { return result ? result.value() : "error: " + result.error().message; }

TEST(ImageDataUrl, AnswersTheBytesUnderTheSuffixType) {
  TempDir dir;
  write_bytes(dir / "Photo.JPEG", "\xFF\xD8\xFF");
  write_bytes(dir / "diagram.Svg", "<svg/>");
  write_bytes(dir / "empty.gif", "");
  write_bytes(dir / "not-really.png", "hello");  // contents are never examined
  make_link("not-really.png", dir / "link.webp");
  const struct {
    std::string path;
    const char* url;
  } cases[] = {
      {dir / "Photo.JPEG", "data:image/jpeg;base64,/9j/"},
      {dir / "diagram.Svg", "data:image/svg+xml;base64,PHN2Zy8+"},
      {dir / "empty.gif", "data:image/gif;base64,"},
      {dir / "not-really.png", "data:image/png;base64,aGVsbG8="},
      {dir / "link.webp", "data:image/webp;base64,aGVsbG8="},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(read_image_data_url(c.path)), c.url) << c.path;
}

TEST(ImageDataUrl, Refusals) {
  TempDir dir;
  make_dirs(dir / "folder.png");
  write_bytes(dir / "icon.ico", "x");
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir / "icon.ico", "error: That file is not a supported image."},
      {dir / "a.tif", "error: That file is not a supported image."},
      {dir / "clip.webm", "error: That file is not a supported image."},
      {"png", "error: That file is not a supported image."},
      {"", "error: That file is not a supported image."},
      {dir / "missing.png", "error: No such file or directory (os error 2)"},
      {dir / "folder.png", "error: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(read_image_data_url(c.path)), c.error) << c.path;
}

TEST(ImageDataUrl, LimitIsInclusiveAndALargerFileIsNotReadWhole) {
  TempDir dir;
  std::string bytes(kLimit, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_bytes(dir / "limit.png", bytes);
  const auto url = read_image_data_url(dir / "limit.png");
  ASSERT_TRUE(url) << url.error().message;
  EXPECT_EQ(url.value().size(), std::string("data:image/png;base64,").size() + kLimit / 3 * 4);
  EXPECT_EQ(url.value().substr(22, 8), "AAcOFRwj");  // 0, 7, 14, 21, 28, 35

  bytes.push_back('x');
  write_bytes(dir / "over.png", bytes);
  EXPECT_EQ(answer(read_image_data_url(dir / "over.png")), "error: That image is larger than 12 MB.");

  // An endless source ends at the limit instead of filling the memory.
  make_link("/dev/zero", dir / "zero.bmp");
  EXPECT_EQ(answer(read_image_data_url(dir / "zero.bmp")), "error: That image is larger than 12 MB.");
}

TEST(ImageDataUrl, UnreadableFileAnswersTheSystemTextAsUnprivilegedUser) {
  TempDir dir;
  write_bytes(dir / "private.png", "x");
  ::chmod((dir / "private.png").c_str(), 0000);
  EXPECT_EQ(run_as_nobody([&] { return answer(read_image_data_url(dir / "private.png")); }),
            "error: Permission denied (os error 13)");
}

}  // namespace
}  // namespace lumora::documents
