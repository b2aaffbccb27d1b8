#include "documents/text_commands.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "documents/document_kinds.h"
#include "documents/file_system.h"

namespace lumora::documents {

namespace {

constexpr const char* kNotADocument = "Lumora opens and saves markdown and text files.";

std::string parent_folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The entry a write through `path` lands on: symbolic links followed to the file
// they name, which may not exist yet.
Result<std::string> final_target(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
      if (length < 0) return os_error(errno);
      if (static_cast<std::size_t>(length) < link.size()) {
        link.resize(static_cast<std::size_t>(length));
        break;
      }
      link.resize(link.size() * 2);
    }
    current = link.starts_with('/') ? link : parent_folder(current) + "/" + link;
  }
  return os_error(ELOOP);
}

int write_all(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Plain in-place write, kept for targets that are not regular files (a device, a pipe),
// which replacing would turn into a file.
Status write_in_place(const std::string& target, const std::string& contents) {
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return os_error(errno);
  if (int error_number = write_all(fd.get(), contents)) return os_error(error_number);
  if (int error_number = fd.reset()) return os_error(error_number);
  return ok_status();
}

// Creates a fresh temporary file beside `target`; `path` receives its name.
UniqueFd create_temporary(const std::string& folder, mode_t mode, std::string& path) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[10];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      for (auto& byte : noise) byte = static_cast<unsigned char>(::rand());
    }
    std::string name = ".lumora-";
    for (unsigned char byte : noise) name.push_back(kDigits[byte % 36]);
    name += ".tmp";
    path = (folder == "/" ? "/" : folder + "/") + name;
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

void sync_folder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  if (!is_text_document_path(path)) return fail(kNotADocument);
  if (holds_nul(path)) return fail(kNulInPath);

  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return os_error(errno);
  // Only a regular file can be read as a document; a pipe or device would hold the
  // window forever or never end.
  if (!S_ISREG(info.st_mode)) return fail("That path is not a file.");
  if (static_cast<std::uint64_t>(info.st_size) > kTextLimit) return fail("That file is larger than 8 MB.");

  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return os_error(errno);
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

// The new text goes to a temporary file in the target's folder, reaches the disk, and
// then replaces the target in one rename: a failure or a crash at any point leaves either
// the whole old document or the whole new one, never a cut one.
Status write_text_file(const std::string& path, const std::string& contents) {
  if (!is_text_document_path(path)) return fail(kNotADocument);
  if (contents.size() > kTextLimit) return fail("That document is larger than 8 MB.");
  if (holds_nul(path)) return fail(kNulInPath);

  auto resolved = final_target(path);
  if (!resolved) return resolved.error();
  const std::string& target = resolved.value();

  struct stat info;
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return os_error(errno);
  if (exists) {
    if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(info.st_mode)) return write_in_place(target, contents);
    // The same refusal a plain write would meet (a read-only file, for one).
    UniqueFd probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (!probe) return os_error(errno);
  }

  const std::string folder = parent_folder(target);
  std::string temporary;
  UniqueFd fd = create_temporary(folder, exists ? 0600 : 0666, temporary);
  if (!fd) return os_error(errno);

  const auto abandon = [&](int error_number) -> Status {
    fd.reset();
    ::unlink(temporary.c_str());
    return os_error(error_number);
  };
  if (exists) {
    // The replacement keeps the document's owner and permission bits where the file
    // system allows; some (FAT on a memory stick) refuse both and have none to keep.
    if (::fchown(fd.get(), info.st_uid, info.st_gid) != 0) {
      // Not ours to give away: the file stays ours, as a fresh save would.
    }
    if (::fchmod(fd.get(), info.st_mode & 07777) != 0) {
      // As above: the text matters more than bits the volume cannot hold.
    }
  }
  if (int error_number = write_all(fd.get(), contents)) return abandon(error_number);
  if (::fsync(fd.get()) != 0) return abandon(errno);
  if (int error_number = fd.reset()) return abandon(error_number);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
  sync_folder(folder);
  return ok_status();
}

}  // namespace lumora::documents
