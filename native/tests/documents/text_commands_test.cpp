// read_text_file and write_text_file against real files, folders and links.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "documents/text_commands.h"
#include "fs_fixture.h"

namespace lumora::documents {
namespace {

using lumora::testing::bind_socket;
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

// Opening a pipe for writing waits for a reader, which would hold the window for good; a
// device or socket is no document either. Each answer comes at once and the entry stays.
TEST_F(TextCommands, WriteRefusesWhatIsNotAFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir / "read-pipe.md").c_str(), 0644), 0);
  make_link("/dev/zero", dir / "zero.md");
  make_link("pipe.md", dir / "pipe-link.md");
  const int socket_fd = bind_socket(dir / "socket.md");
  // A pipe with a reader waiting on it opens at once, and must still be refused.
  const int reader = ::open((dir / "read-pipe.md").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  const std::string answers = run_in_child([&] {
    ::alarm(10);  // a save that blocks ends the child instead of the test run
    std::string text;
    for (const char* name : {"pipe.md", "read-pipe.md", "pipe-link.md", "zero.md", "socket.md"}) {
      text += std::string(name) + ": " + error_of(write_text_file(dir / name, "text")) + "\n";
    }
    return text;
  });
  EXPECT_EQ(answers,
            "pipe.md: That path is not a file.\n"
            "read-pipe.md: That path is not a file.\n"
            "pipe-link.md: That path is not a file.\n"
            "zero.md: That path is not a file.\n"
            "socket.md: That path is not a file.\n");
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing reached the reader";
  ::close(reader);
  ::close(socket_fd);
  struct stat info;
  ASSERT_EQ(::lstat((dir / "pipe.md").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(::lstat((dir / "socket.md").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(entries(dir.path()),
            (std::set<std::string>{"pipe.md", "read-pipe.md", "pipe-link.md", "zero.md", "socket.md"}));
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
  make_dirs(work + "/locked");
  ::chmod((work + "/secret.md").c_str(), 0000);
  ::chmod((work + "/readonly.md").c_str(), 0444);
  ::chown(work.c_str(), lumora::testing::kNobody, lumora::testing::kNoGroup);
  ::chmod((work + "/locked").c_str(), 0555);

  const std::string answers = run_as_nobody([&] {
    return error_of(read_text_file(work + "/secret.md")) + "|" +
           error_of(write_text_file(work + "/readonly.md", "changed")) + "|" +
           error_of(write_text_file(work + "/locked/new.md", "x")) + "|" +
           error_of(write_text_file(work + "/fresh.md", "mine"));
  });
  EXPECT_EQ(answers,
            "Permission denied (os error 13)|Permission denied (os error 13)|"
            "Permission denied (os error 13)|<ok>");
  EXPECT_EQ(read_bytes(work + "/readonly.md"), "read only");
  EXPECT_TRUE(entries(work + "/locked").empty());
  EXPECT_EQ(entries(work), (std::set<std::string>{"secret.md", "readonly.md", "locked", "fresh.md"}));
}

// A save the file's permissions allow goes through even where the folder forbids a replacement
// or a replacement would take the file from its owner; it is then written in place, keeping
// owner and mode. Where nothing stands in the way, the file is replaced (a new inode), which is
// what keeps a killed save from cutting it. Run as an unprivileged user.
TEST_F(TextCommands, SaveWritesInPlaceWhereTheFileCannotBeReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  using lumora::testing::kNobody;
  using lumora::testing::kNoGroup;
  const struct {
    const char* folder;
    mode_t folder_mode;
    uid_t folder_owner;
    uid_t file_owner;
    gid_t file_group;
    mode_t file_mode;
    bool replaced;
  } cases[] = {
      {"own-folder", 0755, kNobody, kNobody, kNoGroup, 0640, true},
      {"read-only-folder", 0555, kNobody, kNobody, kNoGroup, 0664, false},
      {"sticky-folder", 01777, 0, 0, 0, 0666, false},
      {"shared-folder", 0777, 0, 0, kNoGroup, 0664, false},
  };
  struct stat before[std::size(cases)];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string doc = dir / (std::string(c.folder) + "/doc.md");
    write_bytes(doc, "old text, longer than the new one");
    ASSERT_EQ(::chown(doc.c_str(), c.file_owner, c.file_group), 0);
    ASSERT_EQ(::chmod(doc.c_str(), c.file_mode), 0);
    ASSERT_EQ(::stat(doc.c_str(), &before[i]), 0);
    ASSERT_EQ(::chown((dir / c.folder).c_str(), c.folder_owner, kNoGroup), 0);
    ASSERT_EQ(::chmod((dir / c.folder).c_str(), c.folder_mode), 0);
  }

  const std::string answers = run_as_nobody([&] {
    std::string text;
    for (const auto& c : cases) {
      text += std::string(c.folder) + ": " + error_of(write_text_file(dir / c.folder + "/doc.md", c.folder)) + "\n";
    }
    return text;
  });
  EXPECT_EQ(answers, "own-folder: <ok>\nread-only-folder: <ok>\nsticky-folder: <ok>\nshared-folder: <ok>\n");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string doc = dir / (std::string(c.folder) + "/doc.md");
    EXPECT_EQ(read_bytes(doc), c.folder);
    struct stat after;
    ASSERT_EQ(::stat(doc.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.file_owner) << c.folder;
    EXPECT_EQ(after.st_gid, c.file_group) << c.folder;
    EXPECT_EQ(after.st_mode & 07777, c.file_mode) << c.folder;
    EXPECT_EQ(after.st_ino != before[i].st_ino, c.replaced) << c.folder;
    EXPECT_EQ(entries(dir / c.folder), (std::set<std::string>{"doc.md"})) << c.folder;
  }
}

// Replacing one name of a file with several would leave the others with the old text.
TEST_F(TextCommands, SaveKeepsHardLinkedNamesTogether) {
  write_bytes(dir / "doc.md", "old");
  ::chmod((dir / "doc.md").c_str(), 0640);
  ASSERT_EQ(::link((dir / "doc.md").c_str(), (dir / "other-name.md").c_str()), 0);
  make_link("doc.md", dir / "symlink.md");
  struct stat before;
  ASSERT_EQ(::stat((dir / "doc.md").c_str(), &before), 0);

  for (const std::string text : {"a new text, longer than the old", "short", ""}) {
    ASSERT_TRUE(write_text_file(dir / "symlink.md", text));
    EXPECT_EQ(read_bytes(dir / "doc.md"), text);
    EXPECT_EQ(read_bytes(dir / "other-name.md"), text);
  }
  struct stat after;
  ASSERT_EQ(::stat((dir / "doc.md").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md", "other-name.md", "symlink.md"}));
}

// A write that fails part-way leaves the old document byte for byte and no temporary file.
const std::string kOldText = "old document\r\n" + std::string(2000, 'o');
const std::string kNewText(1 << 20, 'n');

// A file with a second name is written in place, so the room for the new text is checked
// before the first byte: the disk fills up with the old text whole, in every name.
TEST_F(TextCommands, SaveOnAFullDiskKeepsTheOldFile) {
  const std::string fits_old(150 * 1024, 'o');
  const std::string fits_new(160 * 1024, 'n');
  const struct {
    const char* name;
    bool linked;
    const std::string& before;
    const std::string& contents;
    const char* answer;
  } cases[] = {
      {"single", false, kOldText, kNewText, "No space left on device (os error 28)"},
      {"linked", true, kOldText, kNewText, "No space left on device (os error 28)"},
      // Replacing needs room for both texts at once; writing in place only for the growth.
      {"single-near-full", false, fits_old, fits_new, "No space left on device (os error 28)"},
      {"linked-near-full", true, fits_old, fits_new, "<ok>"},
  };
  // A small file system of its own, mounted in a private namespace that ends with the child.
  const std::string answer = run_in_child([&]() -> std::string {
    const std::string mount_point = dir / "small";
    make_dirs(mount_point);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) {
      return "skip";
    }
    std::string text;
    for (const auto& c : cases) {
      const std::string doc = mount_point + "/doc.md";
      const std::string other = mount_point + "/other.md";
      write_bytes(doc, c.before);
      if (c.linked && ::link(doc.c_str(), other.c_str()) != 0) return "cannot link";
      const std::string answered = error_of(write_text_file(doc, c.contents));
      text += std::string(c.name) + ": " + answered;
      const std::string& expected = answered == "<ok>" ? c.contents : c.before;
      if (read_bytes(doc) != expected || (c.linked && read_bytes(other) != expected)) text += " | text damaged";
      const std::set<std::string> names =
          c.linked ? std::set<std::string>{"doc.md", "other.md"} : std::set<std::string>{"doc.md"};
      if (entries(mount_point) != names) text += " | leftover entries";
      text += "\n";
      ::unlink(doc.c_str());
      ::unlink(other.c_str());
    }
    return text;
  });
  if (answer == "skip") GTEST_SKIP() << "no private mounts for this user";
  std::string expected;
  for (const auto& c : cases) expected += std::string(c.name) + ": " + c.answer + "\n";
  EXPECT_EQ(answer, expected);
}

TEST_F(TextCommands, SaveStoppedByTheFileSizeLimitKeepsTheOldFile) {
  write_bytes(dir / "doc.md", kOldText);
  write_bytes(dir / "linked.md", kOldText);
  ASSERT_EQ(::link((dir / "linked.md").c_str(), (dir / "other.md").c_str()), 0);
  const std::string answer = run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return error_of(write_text_file(dir / "doc.md", kNewText)) + "|" +
           error_of(write_text_file(dir / "linked.md", kNewText));
  });
  EXPECT_EQ(answer, "File too large (os error 27)|File too large (os error 27)");
  for (const char* name : {"doc.md", "linked.md", "other.md"}) EXPECT_EQ(read_bytes(dir / name), kOldText) << name;
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md", "linked.md", "other.md"}));
}

// A process killed at any moment of a save leaves one whole text, never a mix or a cut; the
// temporary file such a save leaves is gone after the next save of that file.
TEST_F(TextCommands, SaveKilledMidwayLeavesOneWholeTextAndNoLeftoverAfterTheNextSave) {
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 20, 'b');
  const std::string path = dir / "doc.md";
  write_bytes(path, a);
  // Named as an earlier version named its temporary files, which nothing proves ours: it stays.
  write_bytes(dir / ".lumora-0a1b2c3d4e.tmp", b);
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
    ASSERT_TRUE(write_text_file(path, a));
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md", ".lumora-0a1b2c3d4e.tmp"})) << "round " << round;
  }
}

// Two programs saving one file at once: neither takes the other's temporary file for an
// abandoned one, so every save of both succeeds.
TEST_F(TextCommands, ConcurrentSavesOfOneFileAllSucceed) {
  const std::string path = dir / "doc.md";
  const std::string texts[] = {std::string(256 * 1024, 'a'), std::string(256 * 1024, 'b')};
  write_bytes(path, texts[0]);
  pid_t savers[2];
  for (int k = 0; k < 2; ++k) {
    savers[k] = ::fork();
    ASSERT_GE(savers[k], 0);
    if (savers[k] == 0) {
      int failures = 0;
      for (int i = 0; i < 40; ++i) failures += !write_text_file(path, texts[k]);
      ::_exit(failures);
    }
  }
  for (pid_t saver : savers) {
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed saves: " << WEXITSTATUS(status);
  }
  const std::string now = read_bytes(path);
  EXPECT_TRUE(now == texts[0] || now == texts[1]);
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md"}));
}

}  // namespace
}  // namespace lumora::documents
