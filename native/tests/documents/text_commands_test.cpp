// read_text_file and write_text_file against real files, folders and links.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sched.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "documents/text_commands.h"
#include "fs_fixture.h"

namespace lumora::documents {
namespace {

using lumora::testing::entries;
using lumora::testing::make_dirs;
using lumora::testing::make_link;
using lumora::testing::read_bytes;
using lumora::testing::run_as_nobody;
using lumora::testing::run_in_child;
using lumora::testing::TempDir;
using lumora::testing::write_bytes;

constexpr std::size_t kLimit = 8'388'608;
constexpr const char* kNotADocument = "Lumora opens and saves markdown and text files.";

std::string error_of(const Result<std::string>& result) { return result ? "<ok>" : result.error().message; }
std::string error_of(const Status& status) { return status ? "<ok>" : status.error().message; }

class TextCommands : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(TextCommands, ReadsTextExactlyAsStored) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.md", ""},
      {"bom.md", "\xEF\xBB\xBF# Title\n"},
      {"crlf.txt", "line one\r\nline two\r\n"},
      {"Upper.MARKDOWN", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"limit.md", std::string(kLimit, 'x')},
  };
  for (const auto& c : cases) {
    write_bytes(dir / c.name, c.bytes);
    const auto text = read_text_file(dir / c.name);
    ASSERT_TRUE(text) << c.name << ": " << error_of(text);
    EXPECT_TRUE(text.value() == c.bytes) << c.name;
  }
}

TEST_F(TextCommands, ReadRefusals) {
  write_bytes(dir / "over.md", std::string(kLimit + 1, 'x'));
  write_bytes(dir / "utf16.md", std::string("\xFF\xFE#\0 \0", 6));
  write_bytes(dir / "image.md", "\x89PNG\r\n\x1a\n\xff\xd8");
  write_bytes(dir / "nul.md", std::string("valid\0utf8", 10));
  write_bytes(dir / "notes.rtf", "text");
  make_dirs(dir / "folder.md");
  make_link(dir / "nowhere.md", dir / "dangling.md");

  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir / "notes.rtf", kNotADocument},
      {"", kNotADocument},
      {dir / "over.md", "That file is larger than 8 MB."},
      {dir / "utf16.md", "stream did not contain valid UTF-8"},
      {dir / "image.md", "stream did not contain valid UTF-8"},
      {dir / "nul.md", "That file does not look like text."},
      {dir / "folder.md", "That path is not a file."},
      {dir / "missing.md", "No such file or directory (os error 2)"},
      {dir / "dangling.md", "No such file or directory (os error 2)"},
      {dir / "notes.rtf/a.md", "Not a directory (os error 20)"},
      {std::string("/tmp/a\0b.md", 11), "A path cannot contain a NUL character."},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(read_text_file(c.path)), c.error) << c.path;
}

TEST_F(TextCommands, ReadFollowsLinksToTheFile) {
  write_bytes(dir / "real/doc.md", "through the link");
  make_link("real/doc.md", dir / "link.md");
  make_link(dir / "real", dir / "linked-folder");
  EXPECT_EQ(read_text_file(dir / "link.md").value(), "through the link");
  EXPECT_EQ(read_text_file(dir / "linked-folder/doc.md").value(), "through the link");
}

TEST_F(TextCommands, ReadRefusesPipesAndDevicesWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0644), 0);
  EXPECT_EQ(error_of(read_text_file(dir / "pipe.md")), "That path is not a file.");
  make_link("/dev/zero", dir / "zero.md");
  EXPECT_EQ(error_of(read_text_file(dir / "zero.md")), "That path is not a file.");
}

TEST_F(TextCommands, WritesTextUnchanged) {
  const struct {
    const char* name;
    std::string before;  // empty: no file yet
    std::string contents;
  } cases[] = {
      {"new.md", "", "# New\n"},
      {"bom-crlf.txt", "old", "\xEF\xBB\xBFone\r\ntwo\r\n"},
      {"shrinks.md", std::string(1000, 'o'), "short"},
      {"cut.md", "was here", ""},
      {"nul.md", "", std::string("a\0b", 3)},
      {"limit.md", "", std::string(kLimit, 'w')},
  };
  for (const auto& c : cases) {
    if (!c.before.empty()) write_bytes(dir / c.name, c.before);
    const auto status = write_text_file(dir / c.name, c.contents);
    ASSERT_TRUE(status) << c.name << ": " << error_of(status);
    EXPECT_TRUE(read_bytes(dir / c.name) == c.contents) << c.name;
  }
  // Text with NUL is stored, and reading it back says what it is.
  EXPECT_EQ(error_of(read_text_file(dir / "nul.md")), "That file does not look like text.");
  // No temporary file is left beside the documents.
  EXPECT_EQ(entries(dir.path()),
            (std::set<std::string>{"new.md", "bom-crlf.txt", "shrinks.md", "cut.md", "nul.md", "limit.md"}));
}

TEST_F(TextCommands, WriteRefusalsLeaveTheDiskAsItWas) {
  write_bytes(dir / "keep.md", "old text");
  make_dirs(dir / "folder.md");
  const struct {
    std::string path;
    std::string contents;
    const char* error;
  } cases[] = {
      {dir / "keep.rtf", "x", kNotADocument},
      {dir / "keep.md", std::string(kLimit + 1, 'x'), "That document is larger than 8 MB."},
      {dir / "missing/new.md", "x", "No such file or directory (os error 2)"},
      {dir / "folder.md", "x", "Is a directory (os error 21)"},
      {dir / "keep.md/below.md", "x", "Not a directory (os error 20)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(write_text_file(c.path, c.contents)), c.error) << c.path;
  EXPECT_EQ(read_bytes(dir / "keep.md"), "old text");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"keep.md", "folder.md"}));
  EXPECT_TRUE(entries(dir / "folder.md").empty());
}

TEST_F(TextCommands, WriteThroughLinkReplacesTheFileItNamesAndKeepsOwnerAndMode) {
  write_bytes(dir / "real/doc.md", "old");
  ::chmod((dir / "real/doc.md").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) ::chown((dir / "real/doc.md").c_str(), lumora::testing::kNobody, lumora::testing::kNoGroup);
  make_link("real/doc.md", dir / "link.md");
  make_link("../real/doc.md", dir / "chain/link2.md");
  make_link(dir / "chain/link2.md", dir / "link3.md");

  ASSERT_TRUE(write_text_file(dir / "link3.md", "new"));
  EXPECT_EQ(read_bytes(dir / "real/doc.md"), "new");
  struct stat info;
  ASSERT_EQ(::lstat((dir / "link.md").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
  ASSERT_EQ(::lstat((dir / "chain/link2.md").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(::stat((dir / "real/doc.md").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, lumora::testing::kNobody) << "the owner is kept";
  }
  EXPECT_EQ(entries(dir / "real"), (std::set<std::string>{"doc.md"}));

  // A dangling link: the file is created where the link points, as a plain write would.
  make_link("real/later.md", dir / "later-link.md");
  ASSERT_TRUE(write_text_file(dir / "later-link.md", "born"));
  EXPECT_EQ(read_bytes(dir / "real/later.md"), "born");

  make_link("loop-b.md", dir / "loop-a.md");
  make_link("loop-a.md", dir / "loop-b.md");
  EXPECT_EQ(error_of(write_text_file(dir / "loop-a.md", "x")), "Too many levels of symbolic links (os error 40)");
}

// Permission bits do not stop root, so these run as an unprivileged user.
TEST_F(TextCommands, PermissionRefusalsAsUnprivilegedUser) {
  const std::string work = dir / "work";
  write_bytes(work + "/secret.md", "secret");
  write_bytes(work + "/readonly.md", "read only");
  write_bytes(work + "/locked/doc.md", "in a read-only folder");
  ::chmod((work + "/secret.md").c_str(), 0000);
  ::chmod((work + "/readonly.md").c_str(), 0444);
  ::chown(work.c_str(), lumora::testing::kNobody, lumora::testing::kNoGroup);
  ::chown((work + "/locked/doc.md").c_str(), lumora::testing::kNobody, lumora::testing::kNoGroup);
  ::chmod((work + "/locked/doc.md").c_str(), 0666);
  ::chmod((work + "/locked").c_str(), 0555);

  const std::string answers = run_as_nobody([&] {
    return error_of(read_text_file(work + "/secret.md")) + "|" +
           error_of(write_text_file(work + "/readonly.md", "changed")) + "|" +
           error_of(write_text_file(work + "/locked/doc.md", "changed")) + "|" +
           error_of(write_text_file(work + "/locked/new.md", "x")) + "|" +
           error_of(write_text_file(work + "/fresh.md", "mine"));
  });
  EXPECT_EQ(answers,
            "Permission denied (os error 13)|Permission denied (os error 13)|"
            "Permission denied (os error 13)|Permission denied (os error 13)|<ok>");
  EXPECT_EQ(read_bytes(work + "/readonly.md"), "read only");
  EXPECT_EQ(read_bytes(work + "/locked/doc.md"), "in a read-only folder");
  EXPECT_EQ(entries(work + "/locked"), (std::set<std::string>{"doc.md"}));
  EXPECT_EQ(entries(work), (std::set<std::string>{"secret.md", "readonly.md", "locked", "fresh.md"}));
}

// A write that fails part-way leaves the old document byte for byte and no temporary file.
const std::string kOldText = "old document\r\n" + std::string(2000, 'o');
const std::string kNewText(1 << 20, 'n');

TEST_F(TextCommands, SaveOnAFullDiskKeepsTheOldFile) {
  // A small file system of its own, mounted in a private namespace that ends with the child.
  const std::string answer = run_in_child([&]() -> std::string {
    const std::string mount_point = dir / "small";
    make_dirs(mount_point);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
      return "skip";
    }
    write_bytes(mount_point + "/doc.md", kOldText);
    std::string text = error_of(write_text_file(mount_point + "/doc.md", kNewText));
    if (read_bytes(mount_point + "/doc.md") != kOldText) text += " | old text damaged";
    if (entries(mount_point) != std::set<std::string>{"doc.md"}) text += " | leftover entries";
    return text;
  });
  if (answer == "skip") GTEST_SKIP() << "no private mounts for this user";
  EXPECT_EQ(answer, "No space left on device (os error 28)");
}

TEST_F(TextCommands, SaveStoppedByTheFileSizeLimitKeepsTheOldFile) {
  write_bytes(dir / "doc.md", kOldText);
  const std::string answer = run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return error_of(write_text_file(dir / "doc.md", kNewText));
  });
  EXPECT_EQ(answer, "File too large (os error 27)");
  EXPECT_EQ(read_bytes(dir / "doc.md"), kOldText);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md"}));
}

// A process killed at any moment of a save leaves one whole text, never a mix or a cut.
TEST_F(TextCommands, SaveKilledMidwayLeavesOneWholeText) {
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 20, 'b');
  const std::string path = dir / "doc.md";
  write_bytes(path, a);
  for (int round = 0; round < 12; ++round) {
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      for (int i = 0;; ++i) (void)write_text_file(path, i % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 4));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    const std::string now = read_bytes(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes, mixed or cut";
  }
}

}  // namespace
}  // namespace lumora::documents
