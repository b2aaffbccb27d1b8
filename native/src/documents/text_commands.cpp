#include "documents/text_commands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "documents/document_kinds.h"
#include "documents/file_replace.h"
#include "documents/file_system.h"

namespace lumora::documents {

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
  if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return fail("That file does not look like text.");
  return text;
}

Status write_text_file(const std::string& path, const std::string& contents) {
  if (!is_text_document_path(path)) return fail(kNotADocument);
  if (contents.size() > kTextLimit) return fail("That document is larger than 8 MB.");
  if (holds_nul(path)) return fail(kNulInPath);
  return replace_file(path, contents);
}

}  // namespace lumora::documents
