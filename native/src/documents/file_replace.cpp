#include "documents/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "documents/file_system.h"

namespace lumora::documents {

namespace {

constexpr std::string_view kTemporaryPrefix = ".lumora-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kNoiseLength = 10;
// Keeps a temporary file's name within the 255 bytes a name may take.
constexpr std::size_t kStemLimit = 200;

std::string parent_folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

int write_all(int fd, std::string_view bytes) {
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

std::string temporary_stem(std::string_view name) {
  return std::string(kTemporaryPrefix) + std::string(name.substr(0, kStemLimit)) + "~";
}

bool is_noise(std::string_view text) {
  if (text.size() != kNoiseLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// A temporary file of a save of `name`; earlier versions did not put the name in, and theirs
// are taken as well, as nothing else can claim them.
bool is_temporary_of(std::string_view entry, std::string_view name) {
  if (!entry.starts_with(kTemporaryPrefix) || !ends_with(entry, kTemporarySuffix)) return false;
  const std::string_view rest = entry.substr(0, entry.size() - kTemporarySuffix.size());
  if (is_noise(rest.substr(kTemporaryPrefix.size()))) return true;
  const std::string stem = temporary_stem(name);
  return rest.starts_with(stem) && is_noise(rest.substr(stem.size()));
}

// A save holds a lock on its temporary file until the rename, so one that nobody holds was
// left by a save that never finished (a killed program).
void remove_abandoned_temporaries(int folder_fd, std::string_view name) {
  std::vector<std::string> candidates;
  {
    const int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* listing = ::fdopendir(list_fd);
    if (listing == nullptr) {
      ::close(list_fd);
      return;
    }
    while (const dirent* entry = ::readdir(listing)) {
      if (is_temporary_of(entry->d_name, name)) candidates.emplace_back(entry->d_name);
    }
    ::closedir(listing);
  }
  for (const std::string& candidate : candidates) {
    UniqueFd fd(::openat(folder_fd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) continue;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlinkat(folder_fd, candidate.c_str(), 0);
  }
}

// Creates and locks a fresh temporary file beside `name`; `temporary` receives its name.
UniqueFd create_temporary(int folder_fd, std::string_view name, mode_t mode, std::string& temporary) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[kNoiseLength];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      for (auto& byte : noise) byte = static_cast<unsigned char>(::rand());
    }
    temporary = temporary_stem(name);
    for (unsigned char byte : noise) temporary.push_back(kDigits[byte % 36]);
    temporary += kTemporarySuffix;
    UniqueFd fd(::openat(folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
      if (errno != EEXIST) return fd;
      continue;
    }
    // Another save may take the file for an abandoned one before it is locked; it then waits
    // for that save's removal and starts again. A volume without locks only keeps leftovers.
    int locked;
    while ((locked = ::flock(fd.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat info;
    if (locked == 0 && ::fstat(fd.get(), &info) == 0 && info.st_nlink == 0) continue;
    return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

// Gives the replacement the file's owner, group and permission bits; false when the result
// differs from the file (another user's file, a group we are not in, a bit we may not set),
// where only a write in place keeps them.
bool take_owner_and_mode(int fd, const struct stat& original) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != original.st_uid || now.st_gid != original.st_gid) &&
      ::fchown(fd, original.st_uid, original.st_gid) != 0) {
    return false;
  }
  (void)::fchmod(fd, original.st_mode & 07777);
  if (::fstat(fd, &now) != 0) return false;
  return now.st_uid == original.st_uid && now.st_gid == original.st_gid &&
         (now.st_mode & 07777) == (original.st_mode & 07777);
}

void sync_folder(int folder_fd) {
  UniqueFd fd(::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// The room for the new text is reserved before its first byte is written, so that a full
// disk or a size limit refuses the save with the old text whole.
Status write_in_place(int fd, off_t old_size, std::string_view contents) {
  const off_t new_size = static_cast<off_t>(contents.size());
  if (new_size > old_size) {
    const int error_number = ::posix_fallocate(fd, 0, new_size);
    // A volume that cannot reserve room is written as a plain write would.
    if (error_number != 0 && error_number != EOPNOTSUPP && error_number != EINVAL) {
      // A reservation that failed part-way may have lengthened the file.
      (void)::ftruncate(fd, old_size);
      return os_error(error_number);
    }
  }
  if (int error_number = write_all(fd, contents)) return os_error(error_number);
  if (::ftruncate(fd, new_size) != 0 || ::fsync(fd) != 0) return os_error(errno);
  return ok_status();
}

}  // namespace

Status replace_file(const std::string& path, std::string_view contents) {
  auto resolved = final_target(path);
  if (!resolved) return resolved.error();
  const std::string& target = resolved.value();
  const std::string name = base_name(target);

  // Every step below works relative to this folder, wherever its path leads meanwhile.
  UniqueFd folder(::open(parent_folder(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return os_error(errno);

  struct stat info;
  const bool exists = ::fstatat(folder.get(), name.c_str(), &info, 0) == 0;
  if (!exists && errno != ENOENT) return os_error(errno);
  UniqueFd file;
  if (exists) {
    if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(info.st_mode)) return fail(kNotAFile);
    // The refusal a plain write would meet (a read-only or immutable file) comes first. A
    // pipe put in the file's place meanwhile neither holds the open nor passes the check after it.
    file = UniqueFd(::openat(folder.get(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return errno == ENXIO ? fail(kNotAFile) : os_error(errno);
    if (::fstat(file.get(), &info) != 0) return os_error(errno);
    if (!S_ISREG(info.st_mode)) return fail(kNotAFile);
  }

  remove_abandoned_temporaries(folder.get(), name);

  // A second hard link would keep the old text if the file were replaced.
  if (!exists || info.st_nlink == 1) {
    std::string temporary;
    UniqueFd fd = create_temporary(folder.get(), name, exists ? 0600 : 0666, temporary);
    if (fd) {
      const auto discard = [&] {
        fd.reset();
        ::unlinkat(folder.get(), temporary.c_str(), 0);
      };
      if (exists && !take_owner_and_mode(fd.get(), info)) {
        discard();
      } else {
        if (int error_number = write_all(fd.get(), contents)) {
          discard();
          return os_error(error_number);
        }
        if (::fsync(fd.get()) != 0) {
          const int error_number = errno;
          discard();
          return os_error(error_number);
        }
        // Still locked here: no other save may take it for an abandoned one before the rename.
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) == 0) {
          fd.reset();
          sync_folder(folder.get());
          return ok_status();
        }
        const int error_number = errno;
        discard();
        // A sticky folder or a file mounted in its place refuses the rename, not a write.
        if (!exists ||
            (error_number != EPERM && error_number != EACCES && error_number != EBUSY && error_number != EXDEV)) {
          return os_error(error_number);
        }
      }
    }
  }

  off_t old_size = 0;
  if (exists) {
    old_size = info.st_size;
  } else {
    file = UniqueFd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file) return os_error(errno);
  }
  Status written = write_in_place(file.get(), old_size, contents);
  if (written) {
    if (int error_number = file.reset()) written = os_error(error_number);
  }
  // A refused save of a new document leaves no empty file behind.
  if (!written && !exists) ::unlinkat(folder.get(), name.c_str(), 0);
  return written;
}

}  // namespace lumora::documents
