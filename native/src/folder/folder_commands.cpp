#include "folder/folder_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "documents/file_system.h"
#include "folder/folder_root.h"
#include "folder/markdown_walk.h"

namespace lumora::folder {

using documents::os_error;
using documents::UniqueFd;

namespace {

std::string display_answer(const std::string& path) { return documents::lossy_utf8(display_path(path)); }

// Legal in a Linux name, yet such a file could not be told apart in a list or a shell.
bool names_with_line_break_or_tab(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  const std::string_view name = std::string_view(relative).substr(slash == std::string::npos ? 0 : slash + 1);
  return name.find_first_of("\n\r\t") != std::string_view::npos;
}

}  // namespace

Result<std::vector<std::string>> list_markdown_files(const std::string& root) {
  auto folder = open_folder_root(root);
  if (!folder) return folder.error();
  std::vector<std::string> files = collect_markdown_files(folder.value().path);
  // Byte order of the UTF-8 text: std::string compares as unsigned bytes.
  std::sort(files.begin(), files.end());
  return files;
}

Result<std::string> create_markdown_file(const std::string& root, const std::string& relative) {
  auto folder = open_folder_root(root);
  if (!folder) return folder.error();
  auto path = resolve_in_folder(folder.value(), relative);
  if (!path) return path.error();
  if (names_with_line_break_or_tab(relative)) return fail("A file name cannot contain a line break or a tab.");

  struct stat info;
  if (::stat(path.value().c_str(), &info) == 0) return fail("That file already exists.");
  // Exclusive: an entry that appeared since the test (or a dangling link, which would
  // create its target wherever it points) is refused, never cut to length zero.
  UniqueFd fd(::open(path.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return os_error(errno);
  if (int error_number = fd.reset()) return os_error(error_number);
  return display_answer(path.value());
}

Status delete_markdown_file(const std::string& root, const std::string& relative) {
  auto folder = open_folder_root(root);
  if (!folder) return folder.error();
  auto path = resolve_in_folder(folder.value(), relative);
  if (!path) return path.error();

  struct stat info;
  if (::stat(path.value().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
    return fail("That file is not in the open folder.");
  }
  // A read-only file goes like any other: on this system the folder's rights decide.
  if (::unlink(path.value().c_str()) != 0) return os_error(errno);
  return ok_status();
}

}  // namespace lumora::folder
