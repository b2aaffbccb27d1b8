#include "documents/image_command.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "documents/base64.h"
#include "documents/document_kinds.h"
#include "documents/file_system.h"

namespace lumora::documents {

Result<std::string> read_image_data_url(const std::string& path) {
  const auto media_type = image_media_type(path);
  if (!media_type) return fail("That file is not a supported image.");
  if (holds_nul(path)) return fail(kNulInPath);

  // Non-blocking, so that a pipe named like an image cannot hold the window.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return os_error(errno);
  struct stat info;
  const std::size_t size_hint =
      ::fstat(fd.get(), &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
  std::string bytes;
  // Stops one byte past the limit: a huge file is refused without being read whole.
  if (int error_number = read_up_to(fd.get(), kImageLimit, size_hint, bytes)) return os_error(error_number);
  if (bytes.size() > kImageLimit) return fail("That image is larger than 12 MB.");

  const std::string prefix = "data:" + *media_type + ";base64,";
  std::string url;
  url.reserve(prefix.size() + base64_length(bytes.size()));
  url = prefix;
  append_base64(bytes, url);
  return url;
}

}  // namespace lumora::documents
