#include "documents/file_replace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "documents/file_system.h"
#include "documents/side_files.h"

namespace lumora::documents {

namespace {

int write_at(int fd, std::string_view bytes, off_t offset) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(fd, data, left, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    offset += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Copies the first `size` bytes of one file over the start of another.
int copy_start(int from_fd, int to_fd, off_t size) {
  std::vector<char> buffer(256 * 1024);
  for (off_t at = 0; at < size;) {
    const ssize_t got =
        ::pread(from_fd, buffer.data(), static_cast<std::size_t>(std::min<off_t>(size - at, buffer.size())), at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    if (int error_number = write_at(to_fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)), at)) {
      return error_number;
    }
    at += got;
  }
  return 0;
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
// disk or a size limit refuses the save with the old text whole. The file keeps its length
// meanwhile: a save cut off later leaves no run of zero bytes that was never in either text.
Status reserve_room(int fd, off_t old_size, off_t new_size) {
  if (new_size <= old_size) return ok_status();
  // A reservation beyond the length does not meet the process's file size limit; the write would.
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(new_size) > limit.rlim_cur) {
    return os_error(EFBIG);
  }
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, new_size) == 0) return ok_status();
  const int error_number = errno;
  // A volume that cannot reserve room is written as a plain write would.
  if (error_number == EOPNOTSUPP || error_number == ENOSYS || error_number == EINVAL) return ok_status();
  return os_error(error_number);
}

// A synced copy of the file's old text beside it, the way back should the write in place be cut
// off; none where the folder or the file does not allow one.
SideFile keep_old_text(int folder_fd, const std::string& name, const struct stat& info) {
  UniqueFd source(::openat(folder_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now;
  if (!source || ::fstat(source.get(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino) {
    return SideFile();
  }
  SideFile backup = create_side_file(folder_fd, name, SideKind::Backup, 0600);
  if (!backup.fd) return backup;
  if (copy_start(source.get(), backup.fd.get(), info.st_size) != 0 || ::fsync(backup.fd.get()) != 0 ||
      name_side_file(folder_fd, name, SideKind::Backup, backup) != 0) {
    discard_side_file(folder_fd, backup);
    return backup;
  }
  sync_folder(folder_fd);
  return backup;
}

// Writes the new text over the old one in the same file. A write that fails part-way puts
// the old text back from its copy.
Status write_in_place(int folder_fd, const std::string& name, int fd, const struct stat* original,
                      std::string_view contents) {
  const off_t old_size = original ? original->st_size : 0;
  const off_t new_size = static_cast<off_t>(contents.size());
  if (Status reserved = reserve_room(fd, old_size, new_size); !reserved) return reserved;
  SideFile backup;
  if (original && old_size > 0) backup = keep_old_text(folder_fd, name, *original);
  int error_number = write_at(fd, contents, 0);
  if (error_number == 0 && ::ftruncate(fd, new_size) != 0) error_number = errno;
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  if (error_number != 0) {
    // Kept when the old text cannot be put back: it is then the only whole copy.
    if (!backup.fd || copy_start(backup.fd.get(), fd, old_size) != 0 || ::ftruncate(fd, old_size) != 0 ||
        ::fsync(fd) != 0) {
      return os_error(error_number);
    }
  }
  discard_side_file(folder_fd, backup);
  return error_number == 0 ? ok_status() : os_error(error_number);
}

void remove_abandoned(int folder_fd, const std::string& name) {
  remove_abandoned_side_files(folder_fd, name, SideKind::Temporary);
  remove_abandoned_side_files(folder_fd, name, SideKind::Backup);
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

  // A second hard link would keep the old text if the file were replaced.
  if (!exists || info.st_nlink == 1) {
    SideFile temporary = create_side_file(folder.get(), name, SideKind::Temporary, exists ? 0600 : 0666);
    if (temporary.fd) {
      if (exists && !take_owner_and_mode(temporary.fd.get(), info)) {
        discard_side_file(folder.get(), temporary);
      } else {
        int error_number = write_at(temporary.fd.get(), contents, 0);
        if (error_number == 0 && ::fsync(temporary.fd.get()) != 0) error_number = errno;
        if (error_number != 0) {
          discard_side_file(folder.get(), temporary);
          return os_error(error_number);
        }
        // Still locked here: no other save may take it for an abandoned one before the rename.
        const int naming_error = name_side_file(folder.get(), name, SideKind::Temporary, temporary);
        if (naming_error == 0 && ::renameat(folder.get(), temporary.name.c_str(), folder.get(), name.c_str()) == 0) {
          temporary.fd.reset();
          sync_folder(folder.get());
          remove_abandoned(folder.get(), name);
          return ok_status();
        }
        error_number = naming_error != 0 ? naming_error : errno;
        discard_side_file(folder.get(), temporary);
        // A volume that cannot name the file refuses only the replacement; so do a sticky
        // folder and a file mounted in its place, with the rename, where a write succeeds.
        if (naming_error == 0 && (!exists || (error_number != EPERM && error_number != EACCES &&
                                              error_number != EBUSY && error_number != EXDEV))) {
          return os_error(error_number);
        }
      }
    }
  }

  if (!exists) {
    file = UniqueFd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file) return os_error(errno);
  }
  Status written = write_in_place(folder.get(), name, file.get(), exists ? &info : nullptr, contents);
  if (written) {
    if (int error_number = file.reset()) written = os_error(error_number);
  }
  if (written) remove_abandoned(folder.get(), name);
  // A refused save of a new document leaves no empty file behind.
  if (!written && !exists) ::unlinkat(folder.get(), name.c_str(), 0);
  return written;
}

}  // namespace lumora::documents
