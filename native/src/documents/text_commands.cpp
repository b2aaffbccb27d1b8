#include "documents/text_commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <optional>

#include "documents/document_kinds.h"
#include "documents/file_replace.h"
#include "documents/file_system.h"
#include "documents/side_files.h"

namespace lumora::documents {

namespace {

// The text of a file a save of ours left damaged when it was cut off, or nothing when the bytes
// show no such save. Writing in place once reserved room by lengthening the file with zero
// bytes, so a run of them at its end is such a save's; a copy of the old text still beside the
// file shows a save in place cut off, whose new text may end in the middle of a character.
// Either opens: bytes that make no character show as U+FFFD, the zero bytes are left out.
std::optional<std::string> text_left_by_cut_off_save(const std::string& path, std::string_view bytes) {
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  std::string_view kept = bytes.substr(0, end);
  if (holds_nul(kept)) return std::nullopt;
  if (end < bytes.size()) return lossy_utf8(kept);
  auto target = final_target(path);
  if (!target) return std::nullopt;
  UniqueFd folder(::open(parent_folder(target.value()).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder || !has_abandoned_backup(folder.get(), base_name(target.value()))) return std::nullopt;
  return lossy_utf8(kept);
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  if (!is_text_document_path(path)) return fail(kNotADocument);
  if (holds_nul(path)) return fail(kNulInPath);

  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return os_error(errno);
  // Only a regular file can be read as a document; a pipe or device would hold the
  // window forever or never end.
  if (!S_ISREG(info.st_mode)) return fail(kNotAFile);
  if (static_cast<std::uint64_t>(info.st_size) > kTextLimit) return fail("That file is larger than 8 MB.");

  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return os_error(errno);
  // A pipe put in the file's place after the test above is no document either.
  if (::fstat(fd.get(), &info) != 0) return os_error(errno);
  if (!S_ISREG(info.st_mode)) return fail(kNotAFile);
  std::string text;
  // A file that grew after the size test is still read whole.
  if (int error_number = read_up_to(fd.get(), std::numeric_limits<std::size_t>::max() / 2,
                                    static_cast<std::size_t>(info.st_size), text)) {
    return os_error(error_number);
  }
  const bool valid = is_valid_utf8(text);
  if (valid && !holds_nul(text)) return text;
  if (auto repaired = text_left_by_cut_off_save(path, text)) return std::move(*repaired);
  if (!valid) return fail("stream did not contain valid UTF-8");
  return fail("That file does not look like text.");
}

Status write_text_file(const std::string& path, const std::string& contents) {
  if (!is_text_document_path(path)) return fail(kNotADocument);
  if (contents.size() > kTextLimit) return fail("That document is larger than 8 MB.");
  if (holds_nul(path)) return fail(kNulInPath);
  return replace_file(path, contents);
}

}  // namespace lumora::documents
