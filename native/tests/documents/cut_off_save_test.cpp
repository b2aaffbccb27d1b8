// Saves cut off by a kill, and what they leave beside a document: real files, real kills.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "documents/side_files.h"
#include "documents/text_commands.h"
#include "fs_fixture.h"

namespace lumora::documents {
namespace {

using lumora::testing::entries;
using lumora::testing::read_bytes;
using lumora::testing::run_in_child;
using lumora::testing::TempDir;
using lumora::testing::write_bytes;

std::string error_of(const Result<std::string>& result) { return result ? "<ok>" : result.error().message; }

std::string hex_inode(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return "0";
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(info.st_ino));
  return hex;
}

// Lines of numbered text in three scripts, so that nearly every page boundary falls inside a
// character.
std::string text_of(const std::string& tag, std::size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    text += tag + " \xE8\xA1\x8C " + std::to_string(line) + " \xC3\xA9t\xC3\xA9 \xF0\x9F\x93\x9D\n";
  }
  return text;
}

class CutOffSave : public ::testing::Test {
 protected:
  TempDir dir;
};

// Names a save once used for its temporary files, names like them, and a copy of one of ours:
// all are the user's, and a save leaves them alone.
TEST_F(CutOffSave, SaveLeavesTheUsersFilesThatLookLikeOurs) {
  write_bytes(dir / "doc.md", "old");
  write_bytes(dir / "elsewhere.md", "another file");
  const std::string theirs[] = {
      ".lumora-backup2024.tmp",
      ".lumora-0a1b2c3d4e.tmp",
      ".lumora-doc.md~0123456789.tmp",
      ".lumora-doc.md~abc.tmp",
      // Claims the inode of another file of the folder.
      ".lumora-doc.md~" + hex_inode(dir / "elsewhere.md") + ".tmp",
      ".lumora-doc.md~" + hex_inode(dir / "elsewhere.md") + ".bak",
  };
  for (const auto& name : theirs) write_bytes(dir / name, "the user's " + name);
  for (const std::string text : {"saved once", "saved twice"}) ASSERT_TRUE(write_text_file(dir / "doc.md", text));
  for (const auto& name : theirs) EXPECT_EQ(read_bytes(dir / name), "the user's " + name) << name;

  // The same in place: a file with a second name.
  ASSERT_EQ(::link((dir / "doc.md").c_str(), (dir / "other.md").c_str()), 0);
  ASSERT_TRUE(write_text_file(dir / "doc.md", "saved in place"));
  for (const auto& name : theirs) EXPECT_EQ(read_bytes(dir / name), "the user's " + name) << name;
  EXPECT_EQ(read_bytes(dir / "other.md"), "saved in place");
}

// What a save that died left beside its document goes with the next save of that document,
// and only then: a save of another file, or a save still running, keeps it.
TEST_F(CutOffSave, NextSaveRemovesWhatAKilledSaveOfThatFileLeft) {
  write_bytes(dir / "doc.md", "old");
  write_bytes(dir / "other.md", "old");
  // A save that dies with its side files named: its lock goes with the process.
  const std::string left = run_in_child([&]() -> std::string {
    std::string names;
    UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const SideKind kind : {SideKind::Temporary, SideKind::Backup}) {
      SideFile file = create_side_file(folder.get(), "doc.md", kind, 0600);
      if (!file.fd || name_side_file(folder.get(), "doc.md", kind, file) != 0) return "cannot make side files";
      names += file.name + "\n";
      file.fd.release();
    }
    return names;
  });
  ASSERT_NE(left.find(".bak\n"), std::string::npos) << left;
  const std::size_t before = entries(dir.path()).size();
  ASSERT_EQ(before, 4u);
  ASSERT_TRUE(write_text_file(dir / "other.md", "another file saved"));
  EXPECT_EQ(entries(dir.path()).size(), before) << "a save of another file keeps them";

  // A running save holds its side file; the next save of the file leaves that one.
  UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  SideFile running = create_side_file(folder.get(), "doc.md", SideKind::Temporary, 0600);
  ASSERT_TRUE(running.fd);
  ASSERT_EQ(name_side_file(folder.get(), "doc.md", SideKind::Temporary, running), 0);
  ASSERT_TRUE(write_text_file(dir / "doc.md", "new"));
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md", "other.md", running.name}));
  discard_side_file(folder.get(), running);
  EXPECT_EQ(read_bytes(dir / "doc.md"), "new");
}

// A file with a second name is written in place, which no kill can leave whole. A kill aimed
// at the write leaves bytes of the old and the new text only, never zero bytes, and the file
// opens; the next save makes it whole and takes the copy of the old text away.
TEST_F(CutOffSave, InPlaceSaveKilledMidwayLeavesAFileThatOpens) {
  const std::string path = dir / "doc.md";
  const std::string texts[] = {text_of("old", 2 << 20), text_of("new, longer", 3 << 20)};
  write_bytes(path, texts[0]);
  ASSERT_EQ(::link(path.c_str(), (dir / "other-name.md").c_str()), 0);
  UniqueFd watch(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::mt19937 random(7);
  int mixed = 0;
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const std::string& next = texts[round % 2 == 0 ? 1 : 0];
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) ::_exit(write_text_file(path, next) ? 0 : 1);
    // The kill falls within 0.4 ms of the first new byte on disk.
    char start[16];
    while (::pread(watch.get(), start, sizeof start, 0) == sizeof start &&
           std::string_view(start, sizeof start) != std::string_view(next).substr(0, sizeof start) &&
           ::waitpid(saver, nullptr, WNOHANG) == 0) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    const std::string bytes = read_bytes(path);
    EXPECT_EQ(bytes.find('\0'), std::string::npos) << "round " << round << ": zero bytes in the file";
    const auto opened = read_text_file(path);
    EXPECT_TRUE(opened) << "round " << round << ": " << error_of(opened);
    if (bytes != texts[0] && bytes != texts[1]) ++mixed;
    ASSERT_TRUE(write_text_file(path, texts[round % 2 == 0 ? 1 : 0]));
    EXPECT_EQ(read_bytes(dir / "other-name.md"), next);
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"doc.md", "other-name.md"})) << "round " << round;
  }
  std::printf("kills that left a mix of both texts: %d of %d\n", mixed, kRounds);
}

// What earlier cut-off saves left: the old text's copy beside the file, or zero bytes with
// which a save once reserved its room. Such files open; others stay refused.
TEST_F(CutOffSave, FilesLeftByCutOffSavesOpen) {
  const std::string split = std::string("# Title\nnew text caf\xC3\xA9 ") + "\xE8\xA1" + "old tail\n";
  const struct {
    const char* name;
    std::string bytes;
    bool with_copy;
    std::string answer;
  } cases[] = {
      {"padded.md", "# Title\nnew text" + std::string(5000, '\0'), false, "# Title\nnew text"},
      {"padded-split.md", "caf\xC3" + std::string(300, '\0'), false, "caf\xEF\xBF\xBD"},
      {"split-with-copy.md", split, true,
       std::string("# Title\nnew text caf\xC3\xA9 ") + "\xEF\xBF\xBD" + "old tail\n"},
      {"zeros.md", std::string(4096, '\0'), false, ""},
      {"split.md", split, false, "stream did not contain valid UTF-8"},
      {"inner-nul-with-copy.md", std::string("a\0b", 3), true, "That file does not look like text."},
      {"utf16.md", std::string("\xFF\xFE#\0 \0", 6), false, "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    write_bytes(dir / c.name, c.bytes);
    if (c.with_copy) {
      // A save in place that died after keeping the old text.
      const std::string made = run_in_child([&]() -> std::string {
        UniqueFd folder(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        SideFile copy = create_side_file(folder.get(), c.name, SideKind::Backup, 0600);
        if (!copy.fd || name_side_file(folder.get(), c.name, SideKind::Backup, copy) != 0) return "no copy";
        copy.fd.release();
        return "";
      });
      ASSERT_EQ(made, "");
    }
    const auto opened = read_text_file(dir / c.name);
    EXPECT_EQ(opened ? opened.value() : opened.error().message, c.answer) << c.name;
  }
}

}  // namespace
}  // namespace lumora::documents
