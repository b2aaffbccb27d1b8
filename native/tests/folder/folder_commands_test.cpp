// list_markdown_files, create_markdown_file and delete_markdown_file on real folders.

#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "../documents/fs_fixture.h"
#include "folder/folder_commands.h"

namespace lumora::folder {
namespace {

using lumora::testing::bind_socket;
using lumora::testing::entries;
using lumora::testing::kNobody;
using lumora::testing::kNoGroup;
using lumora::testing::make_dirs;
using lumora::testing::make_link;
using lumora::testing::read_bytes;
using lumora::testing::run_as_nobody;
using lumora::testing::TempDir;
using lumora::testing::write_bytes;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> listing(const std::string& root) {
  auto files = list_markdown_files(root);
  if (!files) return {"error: " + files.error().message};
  return files.value();
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

template <class T>
std::string answer(const Result<T>& result) {
  if (!result) return "error: " + result.error().message;
  if constexpr (std::is_same_v<T, std::string>) return result.value();
  return "<ok>";
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

TEST(ListMarkdownFiles, EmptyOrNoMarkdown) {
  TempDir dir;
  EXPECT_THAT(listing(dir.path()), IsEmpty());
  write_bytes(dir / "notes.txt", "");
  write_bytes(dir / "plan.md.txt", "");
  make_dirs(dir / "folder.md");
  EXPECT_THAT(listing(dir.path()), IsEmpty());
}

TEST(ListMarkdownFiles, RootRefusals) {
  TempDir dir;
  write_bytes(dir / "file.md", "");
  EXPECT_THAT(listing(dir / "file.md"), ElementsAre("error: Choose a folder."));
  EXPECT_THAT(listing(dir / "missing"), ElementsAre("error: No such file or directory (os error 2)"));
}

TEST(ListMarkdownFiles, WalkRulesAndByteOrder) {
  TempDir dir;
  for (const char* name : {"B.md", "a.md", "a/b.md", "a0.md", "z.MDX", "doc.Markdown", ".hidden.md",
                           "\xC3\xA9t\xC3\xA9.md", "Node_Modules/in.md", ".GIT/in.md", "Dist/in.md",
                           "notes.txt", "sub/deeper/x.md"}) {
    write_bytes(dir / name, "");
  }
  for (const char* skipped : {".git/no.md", "dist/no.md", "node_modules/pkg/no.md"}) write_bytes(dir / skipped, "");
  // Links are never listed nor entered, even when they lead inside the folder.
  make_link("a.md", dir / "link.md");
  make_link(dir / "sub", dir / "linked-dir");
  make_link("missing.md", dir / "dangling.md");
  // A name that is not UTF-8 is listed with U+FFFD in its place.
  write_bytes(dir / "bad\xFF.md", "");
  // Only regular files are documents: a pipe, a socket or a device is not listed (opening
  // a pipe would wait for a writer), and none is opened to find that out.
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0644), 0);
  const int socket_fd = bind_socket(dir / "socket.md");
  // Root may make a device node; an ordinary user's run has the pipe and the socket.
  ::mknod((dir / "null.md").c_str(), S_IFCHR | 0666, ::makedev(1, 3));

  EXPECT_EQ(joined(listing(dir.path())),
            ".GIT/in.md,.hidden.md,B.md,Dist/in.md,Node_Modules/in.md,a.md,a/b.md,a0.md,"
            "bad\xEF\xBF\xBD.md,doc.Markdown,sub/deeper/x.md,z.MDX,\xC3\xA9t\xC3\xA9.md");
  ::close(socket_fd);
  // The root may itself be given through a link.
  make_link(dir / "a", dir / "root-link");
  EXPECT_THAT(listing(dir / "root-link"), ElementsAre("b.md"));
}

TEST(ListMarkdownFiles, DepthSixteenListedSeventeenNot) {
  TempDir dir;
  std::string path;
  for (int depth = 1; depth <= 17; ++depth) {
    path += "d" + std::to_string(depth) + "/";
    write_bytes(dir / (path + "at" + std::to_string(depth) + ".md"), "");
  }
  const auto files = listing(dir.path());
  ASSERT_EQ(files.size(), 16u);
  const std::string deepest = path.substr(0, path.rfind("d17/")) + "at16.md";
  EXPECT_NE(std::find(files.begin(), files.end(), deepest), files.end());
  EXPECT_EQ(std::count(deepest.begin(), deepest.end(), '/'), 16);  // 17 segments
}

TEST(ListMarkdownFiles, StopsAtFourThousandAndSorts) {
  TempDir dir;
  for (int i = 0; i < 5000; ++i) {
    write_bytes(dir / ("f" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".md"), "");
  }
  const auto files = listing(dir.path());
  EXPECT_EQ(files.size(), 4000u);
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
  EXPECT_EQ(std::adjacent_find(files.begin(), files.end()), files.end());
}

TEST(ListMarkdownFiles, UnreadableFoldersAreLeftOutAsUnprivilegedUser) {
  TempDir dir;
  write_bytes(dir / "open/a.md", "");
  write_bytes(dir / "open/closed/hidden.md", "");
  write_bytes(dir / "open/z/after.md", "");
  ::chmod((dir / "open/closed").c_str(), 0000);
  write_bytes(dir / "shut/x.md", "");
  ::chmod((dir / "shut").c_str(), 0311);  // may be entered, not listed
  const std::string answers = run_as_nobody([&] {
    return joined(listing(dir / "open")) + "|" + joined(listing(dir / "shut"));
  });
  EXPECT_EQ(answers, "a.md,z/after.md|");
}

class FolderFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    make_dirs(notes + "/sub");
    make_dirs(notes + "/Plan.md");
    make_dirs(notes + "/old.md");
    write_bytes(notes + "/exists.md", "keep");
    write_bytes(notes + "/notes.txt", "keep");
    write_bytes(dir / "outside.md", "outside");
    make_link(dir / "outside.md", notes + "/out-link.md");
    make_link(dir / "nowhere.md", notes + "/dangling.md");
  }

  TempDir dir;
  const std::string notes = dir / "Notes";
};

TEST_F(FolderFileCommands, CreateMakesAnEmptyFileAndAnswersItsPath) {
  EXPECT_EQ(answer(create_markdown_file(notes, "new.md")), notes + "/new.md");
  EXPECT_EQ(answer(create_markdown_file(notes + "/", "sub/Deep.MD")), notes + "/sub/Deep.MD");
  EXPECT_EQ(read_bytes(notes + "/new.md"), "");
  EXPECT_EQ(read_bytes(notes + "/sub/Deep.MD"), "");
}

TEST_F(FolderFileCommands, CreateRefusals) {
  write_bytes(dir / "plain-file", "");
  const struct {
    std::string root;
    std::string relative;
    const char* error;
  } cases[] = {
      {dir / "missing", "a.md", "No such file or directory (os error 2)"},
      {dir / "plain-file", "a.md", "Choose a folder."},
      {notes, "a.txt", "That file is not markdown."},
      {notes, "../escape.md", "That file is outside the open folder."},
      {notes, "exists.md", "That file already exists."},
      {notes, "Plan.md", "That file already exists."},
      {notes, "missing/a.md", "That folder is not in the open folder."},
      {notes, "exists.md/a.md", "Not a directory (os error 20)"},
      {notes, "out-link.md", "That file is outside the open folder."},
      // Creating through a dangling link would make a file wherever it points.
      {notes, "dangling.md", "File exists (os error 17)"},
      {notes, "two\nlines.md", "A file name cannot contain a line break or a tab."},
      {notes, "sub/carriage\r.md", "A file name cannot contain a line break or a tab."},
      {notes, "tab\there.md", "A file name cannot contain a line break or a tab."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(create_markdown_file(c.root, c.relative)), std::string("error: ") + c.error) << c.relative;
  }
  EXPECT_EQ(read_bytes(notes + "/exists.md"), "keep");
  EXPECT_FALSE(exists(dir / "nowhere.md"));
  EXPECT_FALSE(exists(dir / "escape.md"));
  EXPECT_EQ(entries(notes), (std::set<std::string>{"sub", "Plan.md", "old.md", "exists.md", "notes.txt",
                                                   "out-link.md", "dangling.md"}));
}

// On Linux "\\" and ":" are ordinary name characters: such files are listed, made and removed
// like any other, and a folder named with a "\\" is a folder.
TEST_F(FolderFileCommands, BackslashAndColonAreNameCharacters) {
  make_dirs(notes + "/we\\ird");
  write_bytes(notes + "/we\\ird/c.md", "");
  EXPECT_EQ(answer(create_markdown_file(notes, "a\\b.md")), notes + "/a\\b.md");
  EXPECT_EQ(answer(create_markdown_file(notes, "x:y.md")), notes + "/x:y.md");
  EXPECT_EQ(answer(create_markdown_file(notes, "we\\ird/C:d.md")), notes + "/we\\ird/C:d.md");
  EXPECT_EQ(joined(listing(notes)), "a\\b.md,exists.md,we\\ird/C:d.md,we\\ird/c.md,x:y.md");
  for (const char* relative : {"a\\b.md", "x:y.md", "we\\ird/C:d.md"}) {
    EXPECT_EQ(answer(delete_markdown_file(notes, relative)), "<ok>") << relative;
  }
  EXPECT_EQ(joined(listing(notes)), "exists.md,we\\ird/c.md");
  EXPECT_EQ(entries(notes + "/we\\ird"), (std::set<std::string>{"c.md"}));
}

TEST_F(FolderFileCommands, DeleteRemovesTheFileALinkLeadsTo) {
  write_bytes(notes + "/sub/gone.md", "x");
  EXPECT_EQ(answer(delete_markdown_file(notes, "sub/gone.md")), "<ok>");
  EXPECT_FALSE(exists(notes + "/sub/gone.md"));

  write_bytes(notes + "/target.md", "x");
  make_link("target.md", notes + "/alias.md");
  EXPECT_EQ(answer(delete_markdown_file(notes, "alias.md")), "<ok>");
  EXPECT_FALSE(exists(notes + "/target.md"));
  EXPECT_TRUE(exists(notes + "/alias.md"));
}

TEST_F(FolderFileCommands, DeleteRefusals) {
  const struct {
    std::string relative;
    const char* error;
  } cases[] = {
      {"missing.md", "That file is not in the open folder."},
      {"old.md", "That file is not in the open folder."},
      {"dangling.md", "That file is not in the open folder."},
      {"notes.txt", "That file is not markdown."},
      {"out-link.md", "That file is outside the open folder."},
      {"../outside.md", "That file is outside the open folder."},
      {"missing/a.md", "That folder is not in the open folder."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(delete_markdown_file(notes, c.relative)), std::string("error: ") + c.error) << c.relative;
  }
  EXPECT_EQ(read_bytes(notes + "/notes.txt"), "keep");
  EXPECT_EQ(read_bytes(dir / "outside.md"), "outside");
  EXPECT_TRUE(exists(notes + "/old.md"));
}

// The folder's rights decide, and they bind only an unprivileged user.
TEST_F(FolderFileCommands, RightsOfTheFolderAsUnprivilegedUser) {
  make_dirs(notes + "/mine");
  write_bytes(notes + "/mine/read-only.md", "x");
  ::chmod((notes + "/mine/read-only.md").c_str(), 0444);
  ::chown((notes + "/mine").c_str(), kNobody, kNoGroup);
  write_bytes(notes + "/locked/kept.md", "x");
  ::chmod((notes + "/locked").c_str(), 0555);

  const std::string answers = run_as_nobody([&] {
    return answer(delete_markdown_file(notes, "mine/read-only.md")) + "|" +
           answer(delete_markdown_file(notes, "locked/kept.md")) + "|" +
           answer(create_markdown_file(notes, "locked/new.md")) + "|" +
           answer(create_markdown_file(notes, "mine/new.md"));
  });
  EXPECT_EQ(answers, "<ok>|error: Permission denied (os error 13)|error: Permission denied (os error 13)|" +
                         notes + "/mine/new.md");
  EXPECT_EQ(entries(notes + "/mine"), (std::set<std::string>{"new.md"}));
  EXPECT_EQ(entries(notes + "/locked"), (std::set<std::string>{"kept.md"}));
}

}  // namespace
}  // namespace lumora::folder
