// Pure rules behind the document commands: document and image kinds, UTF-8, Base64,
// and the operating system's error text.

#include <gtest/gtest.h>

#include <cerrno>

#include "documents/base64.h"
#include "documents/document_kinds.h"
#include "documents/file_system.h"

namespace lumora::documents {
namespace {

TEST(TextDocumentPath, SuffixDecidesAsciiCaseIgnored) {
  const struct {
    const char* path;
    bool text;
  } cases[] = {
      {"/n/A.MD", true},         {"/n/a.Markdown", true}, {"/n/b.TXT", true},   {"/n/c.mdx", true},
      {".md", true},             {"/n/a.md.bak", false},  {"/n/a.mkd", false},  {"/n/a.md ", false},
      {"", false},               {"/n/a.m\xC3\x84", false},
      // Only ASCII capitals fold: a dotless capital I stays what it is.
      {"/n/a.TX\xC4\xB0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_text_document_path(c.path), c.text) << c.path;
}

TEST(ImageMediaType, SuffixGivesTheTypeAndNothingElseIsAccepted) {
  const struct {
    const char* path;
    const char* type;  // nullptr: not a supported image
  } cases[] = {
      {"/p/a.png", "image/png"},        {"/p/Photo.JPEG", "image/jpeg"}, {"/p/x.jpg", "image/jpeg"},
      {"/p/x.GIF", "image/gif"},        {"/p/x.webp", "image/webp"},     {"/p/diagram.Svg", "image/svg+xml"},
      {"/p/x.bmp", "image/bmp"},        {"/p/x.avif", "image/avif"},     {".png", "image/png"},
      {"/p/x.tif", nullptr},            {"/p/x.ico", nullptr},           {"/p/x.webm", nullptr},
      {"png", nullptr},                 {"", nullptr},                   {"/p/x.png.txt", nullptr},
  };
  for (const auto& c : cases) {
    const auto type = image_media_type(c.path);
    if (c.type == nullptr) {
      EXPECT_FALSE(type.has_value()) << c.path;
    } else {
      ASSERT_TRUE(type.has_value()) << c.path;
      EXPECT_EQ(*type, c.type) << c.path;
    }
  }
}

TEST(Utf8, StrictValidation) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii text that runs past eight bytes", true},
      {"\xEF\xBB\xBFwith BOM", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
      {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
      {std::string("a\0b", 3), true},                  // NUL is valid UTF-8
      {"\xC0\xAF", false},                             // overlong "/"
      {"\xE0\x80\xAF", false},                         // overlong
      {"\xED\xA0\x80", false},                         // surrogate
      {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
      {"\xFF", false},
      {"abcdefgh\x80", false},                         // stray continuation after a fast ASCII run
      {"\xE2\x82", false},                             // cut short at the end
      {"\xFF\xFE" "a\0b\0", false},                   // UTF-16 with byte-order mark
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8, LossyReplacesEachBadSequenceOnce) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"notes.md", "notes.md"},
      {"a\xFF" "b.md", "a\xEF\xBF\xBD" "b.md"},
      {"\xE2\x82.md", "\xEF\xBF\xBD.md"},                         // one truncated sequence, one U+FFFD
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                   // two bytes, neither can start a character
      {"\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9\xEF\xBF\xBD\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
}

TEST(Base64, StandardAlphabetWithPadding) {
  const struct {
    std::string bytes;
    const char* encoded;
  } cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},  // the two characters beyond the letters and digits
      {std::string("\0\0\0\0", 4), "AAAAAA=="},
  };
  for (const auto& c : cases) {
    std::string out = "prefix,";
    append_base64(c.bytes, out);
    EXPECT_EQ(out, std::string("prefix,") + c.encoded);
    EXPECT_EQ(base64_length(c.bytes.size()), std::string(c.encoded).size());
  }
}

TEST(OsErrorText, SystemMessageThenCode) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace lumora::documents
