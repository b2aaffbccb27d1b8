// The open folder and path confinement: text rules as written, then real folders and links.

#include <gtest/gtest.h>

#include "../documents/fs_fixture.h"
#include "folder/folder_root.h"

namespace lumora::folder {
namespace {

using lumora::testing::make_dirs;
using lumora::testing::make_link;
using lumora::testing::TempDir;
using lumora::testing::write_bytes;

std::string answer(const Result<std::string>& result) { return result ? result.value() : "error: " + result.error().message; }

TEST(FolderPathText, DisplayPathDropsOnlyTheExtendedPrefix) {
  const struct {
    const char* path;
    const char* shown;
  } cases[] = {
      {"\\\\?\\C:\\Notes\\a.md", "C:\\Notes\\a.md"},
      {"\\\\?\\c:\\", "c:\\"},
      {"\\\\?\\UNC\\server\\share\\a.md", "\\\\server\\share\\a.md"},
      {"C:\\Notes", "C:\\Notes"},
      {"/home/u/Notes", "/home/u/Notes"},
      {"\\\\?\\Volume{x}\\a.md", "\\\\?\\Volume{x}\\a.md"},  // no drive letter: unchanged
      {"\\\\?\\C:", "\\\\?\\C:"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(display_path(c.path), c.shown) << c.path;
}

TEST(FolderPathText, CompareKeyStripsTrailingSeparatorsAndFoldsAsciiOnly) {
  const struct {
    const char* path;
    bool backslash_separates;
    const char* key;
  } cases[] = {
      {"\\\\?\\C:\\Notes\\", true, "c:\\notes"},
      {"C:\\", true, "c:"},
      {"\\/\\", true, ""},
      {"/home/U/Notes//", false, "/home/u/notes"},
      {"/", false, ""},
      {"\xC3\x84pfel/A", false, "\xC3\x84pfel/a"},
      // On Linux a trailing "\\" is part of the folder's name.
      {"/home/u/b\\", false, "/home/u/b\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_compare_key(c.path, c.backslash_separates), c.key) << c.path;
  EXPECT_EQ(exact_compare_key("/home/U/Notes/", false), "/home/U/Notes");
}

TEST(FolderPathText, WithinFolder) {
  const FolderRoot windows_notes{"\\\\?\\C:\\Notes", false, true};
  const FolderRoot windows_drive{"\\\\?\\C:\\", false, true};
  const FolderRoot posix_notes{"/home/u/Notes", true, false};
  const FolderRoot posix_top{"/", true, false};
  const FolderRoot posix_backslashed{"/home/u/b\\", true, false};
  const struct {
    const FolderRoot& root;
    const char* path;
    bool inside;
  } cases[] = {
      {windows_notes, "\\\\?\\C:\\Notes", true},
      {windows_notes, "c:\\notes\\a.md", true},
      {windows_notes, "C:\\NOTES\\a.md", true},
      {windows_notes, "C:\\Notes/sub/a.md", true},
      {windows_notes, "C:\\Notes2\\a.md", false},
      {windows_notes, "C:\\Note", false},
      {windows_notes, "D:\\Notes\\a.md", false},
      {windows_drive, "C:\\a.md", true},
      {windows_drive, "\\\\?\\C:\\deep\\a.md", true},
      {windows_drive, "D:\\a.md", false},
      {posix_notes, "/home/u/Notes/a.md", true},
      {posix_notes, "/home/u/Notes/", true},
      {posix_notes, "/home/u/Notes2/a.md", false},
      // On a case-sensitive volume a name differing only in case is another folder.
      {posix_notes, "/home/u/notes/a.md", false},
      {posix_top, "/anything/a.md", true},
      // On Linux "\\" is a name character: these are siblings of the folder, not inside it.
      {posix_notes, "/home/u/Notes\\a.md", false},
      {posix_backslashed, "/home/u/b/x.md", false},
      {posix_backslashed, "/home/u/b\\/x.md", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_within_folder(c.root, c.path), c.inside) << c.root.path << " ? " << c.path;
}

TEST(FolderPathText, MarkdownPath) {
  const struct {
    const char* path;
    bool markdown;
  } cases[] = {
      {"Notes/Plan.MD", true}, {"b.Markdown", true}, {"c.mdx", true},        {".md", true},
      {"d.txt", false},        {"plan.md/", false},  {"plan.md.txt", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_markdown_path(c.path), c.markdown) << c.path;
}

TEST(OpenFolderRoot, AcceptsFoldersAndLinksToThem) {
  TempDir dir;
  make_dirs(dir / "Notes/sub");
  write_bytes(dir / "file.md", "");
  make_link(dir / "Notes", dir / "via-link");

  EXPECT_EQ(open_folder_root(dir / "Notes").value().path, dir / "Notes");
  EXPECT_EQ(open_folder_root(dir / "Notes/sub/../").value().path, dir / "Notes");
  EXPECT_EQ(open_folder_root(dir / "via-link").value().path, dir / "Notes");

  const struct {
    std::string root;
    const char* error;
  } refusals[] = {
      {dir / "file.md", "Choose a folder."},
      {dir / "missing", "No such file or directory (os error 2)"},
      {"", "No such file or directory (os error 2)"},
      {dir / "file.md/x", "Not a directory (os error 20)"},
      {std::string("/tmp\0/x", 7), "A path cannot contain a NUL character."},
  };
  for (const auto& c : refusals) {
    const auto root = open_folder_root(c.root);
    ASSERT_FALSE(root) << c.root;
    EXPECT_EQ(root.error().message, c.error) << c.root;
  }
}

class ResolveInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    make_dirs(dir / "Notes/a");
    write_bytes(dir / "Notes/a/b.md", "");
    write_bytes(dir / "Notes/inside.md", "");
    write_bytes(dir / "outside.md", "");
    make_dirs(dir / "elsewhere");
    make_link(dir / "outside.md", dir / "Notes/out-file.md");
    make_link(dir / "elsewhere", dir / "Notes/out-dir");
    make_link("inside.md", dir / "Notes/in-file.md");
    make_link("a", dir / "Notes/in-dir");
    // A sibling whose name differs only in letter case, reached through a link.
    make_dirs(dir / "notes");
    write_bytes(dir / "notes/secret.md", "");
    make_link(dir / "notes", dir / "Notes/cased");
    root = open_folder_root(dir / "Notes").value();
  }

  TempDir dir;
  FolderRoot root;
};

TEST_F(ResolveInFolder, ResolvesExistingAndNewEntries) {
  const std::string notes = dir / "Notes";
  const struct {
    const char* relative;
    std::string resolved;
  } cases[] = {
      {"a/b.md", notes + "/a/b.md"},
      // "\\" and ":" are name characters on Linux.
      {"a\\b.md", notes + "/a\\b.md"},
      {"..\\outside.md", notes + "/..\\outside.md"},
      {"x:y.md", notes + "/x:y.md"},
      {"A.MD", notes + "/A.MD"},
      {"b.Markdown", notes + "/b.Markdown"},
      {"c.mdx", notes + "/c.mdx"},
      {".md", notes + "/.md"},
      {"a/new.md", notes + "/a/new.md"},
      // An existing entry resolves to its canonical path: a link's target, not the link.
      {"in-file.md", notes + "/inside.md"},
      {"in-dir/b.md", notes + "/a/b.md"},
      {"in-dir/new.md", notes + "/a/new.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(resolve_in_folder(root, c.relative)), c.resolved) << c.relative;
}

TEST_F(ResolveInFolder, RefusesInTheStatedOrder) {
  const struct {
    std::string relative;
    const char* error;
  } cases[] = {
      {"d.txt", "That file is not markdown."},
      {"a/", "That file is not markdown."},
      {std::string("a.md\0", 5), "That file is not markdown."},
      {std::string("a\0.md", 5), "That file name is not valid."},
      {"/a.md", "That file is outside the open folder."},
      {"a//b.md", "That file is outside the open folder."},
      {"./a.md", "That file is outside the open folder."},
      {"a/../b.md", "That file is outside the open folder."},
      {"../a.md", "That file is outside the open folder."},
      {"C:/Windows/x.md", "That folder is not in the open folder."},
      {"x/D:/y.md", "That folder is not in the open folder."},
      {"sub/a.md", "That folder is not in the open folder."},
      {"out-file.md", "That file is outside the open folder."},
      {"out-dir/new.md", "That file is outside the open folder."},
      {"cased/secret.md", "That file is outside the open folder."},
      {"cased/new.md", "That file is outside the open folder."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(resolve_in_folder(root, c.relative)), std::string("error: ") + c.error)
        << ::testing::PrintToString(c.relative);
  }
}

// The rules kept for a drive-letter system: "\\" separates and a drive segment leaves the folder.
TEST_F(ResolveInFolder, DriveLetterRules) {
  const FolderRoot drive_letters{root.path, true, true};
  EXPECT_EQ(answer(resolve_in_folder(drive_letters, "a\\b.md")), dir / "Notes/a/b.md");
  for (const char* relative : {"..\\outside.md", "C:/Windows/x.md", "x/D:/y.md"}) {
    EXPECT_EQ(answer(resolve_in_folder(drive_letters, relative)), "error: That file is outside the open folder.") << relative;
  }
}

// Why confinement compares exactly here: folding letter case would let the link into
// the sibling folder pass as inside.
TEST_F(ResolveInFolder, CaseFoldingWouldLetALinkOut) {
  const FolderRoot folding{root.path, false, false};
  EXPECT_EQ(answer(resolve_in_folder(folding, "cased/secret.md")), dir / "notes/secret.md");
  EXPECT_EQ(answer(resolve_in_folder(root, "cased/secret.md")), "error: That file is outside the open folder.");
}

}  // namespace
}  // namespace lumora::folder
