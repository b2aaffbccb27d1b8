#include "documents/side_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <vector>

namespace lumora::documents {

namespace {

constexpr std::string_view kPrefix = ".lumora-";
// Keeps a side file's name within the 255 bytes a name may take.
constexpr std::size_t kStemLimit = 200;

std::string_view suffix_of(SideKind kind) { return kind == SideKind::Temporary ? ".tmp" : ".bak"; }

std::string stem_of(std::string_view document) {
  return std::string(kPrefix) + std::string(document.substr(0, kStemLimit)) + "~";
}

std::string proof_name(std::string_view document, SideKind kind, ino_t inode) {
  char hex[32];
  const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned long long>(inode), 16).ptr;
  return stem_of(document) + std::string(hex, end) + std::string(suffix_of(kind));
}

// The inode a side file's name claims, or 0 when the entry is not named as one of `document`.
ino_t claimed_inode(std::string_view entry, std::string_view document, SideKind kind) {
  const std::string stem = stem_of(document);
  const std::string_view suffix = suffix_of(kind);
  if (entry.size() <= stem.size() + suffix.size() || !entry.starts_with(stem) || !ends_with(entry, suffix)) return 0;
  const std::string_view hex = entry.substr(stem.size(), entry.size() - stem.size() - suffix.size());
  if (hex.size() > 16 || hex.starts_with('0')) return 0;
  for (char c : hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
  }
  unsigned long long inode = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), inode, 16);
  return static_cast<ino_t>(inode);
}

void lock(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// An unnamed file can be given a name only through its entry under /proc.
bool unnamed_files_can_be_named() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Calls `found` with the name and the locked descriptor of each side file of `document` that
// this program made and no save holds; stops when it answers false.
void for_each_abandoned(int folder_fd, std::string_view document, SideKind kind,
                        const std::function<bool(const std::string&, int)>& found) {
  std::vector<std::pair<std::string, ino_t>> candidates;
  {
    const int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (list_fd < 0) return;
    DIR* listing = ::fdopendir(list_fd);
    if (listing == nullptr) {
      ::close(list_fd);
      return;
    }
    while (const dirent* entry = ::readdir(listing)) {
      if (const ino_t inode = claimed_inode(entry->d_name, document, kind))
        candidates.emplace_back(entry->d_name, inode);
    }
    ::closedir(listing);
  }
  for (const auto& [candidate, inode] : candidates) {
    UniqueFd fd(::openat(folder_fd, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) continue;
    struct stat info;
    // A copy or a second name of the file is the user's, not ours.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino != inode || info.st_nlink != 1) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (!found(candidate, fd.get())) return;
  }
}

}  // namespace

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

SideFile create_side_file(int folder_fd, std::string_view document, SideKind kind, mode_t mode) {
  SideFile file;
  if (unnamed_files_can_be_named()) {
    file.fd = UniqueFd(::openat(folder_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (file.fd) {
      lock(file.fd.get());
      return file;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return file;
  }
  // Named under a passing name, then under its proof as soon as it is locked; a kill in
  // between leaves an empty file nothing will take for ours.
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[10];
    if (::getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
      for (auto& byte : noise) byte = static_cast<unsigned char>(::rand());
    }
    std::string passing = stem_of(document);
    for (unsigned char byte : noise) passing.push_back(kDigits[byte % 36]);
    passing += ".new";
    file.fd = UniqueFd(::openat(folder_fd, passing.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.fd) {
      if (errno == EEXIST) continue;
      return file;
    }
    lock(file.fd.get());
    struct stat info;
    file.name = passing;
    if (::fstat(file.fd.get(), &info) == 0) {
      const std::string proof = proof_name(document, kind, info.st_ino);
      if (::renameat2(folder_fd, passing.c_str(), folder_fd, proof.c_str(), RENAME_NOREPLACE) == 0) file.name = proof;
    }
    return file;
  }
  errno = EEXIST;
  return file;
}

int name_side_file(int folder_fd, std::string_view document, SideKind kind, SideFile& file) {
  if (!file.name.empty()) return 0;
  struct stat info;
  if (::fstat(file.fd.get(), &info) != 0) return errno;
  const std::string proof = proof_name(document, kind, info.st_ino);
  if (::linkat(AT_FDCWD, fd_path(file.fd.get()).c_str(), folder_fd, proof.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return errno;
  file.name = proof;
  return 0;
}

void discard_side_file(int folder_fd, SideFile& file) {
  if (!file.name.empty()) ::unlinkat(folder_fd, file.name.c_str(), 0);
  file.name.clear();
  file.fd.reset();
}

void remove_abandoned_side_files(int folder_fd, std::string_view document, SideKind kind) {
  for_each_abandoned(folder_fd, document, kind, [&](const std::string& name, int) {
    ::unlinkat(folder_fd, name.c_str(), 0);
    return true;
  });
}

bool has_abandoned_backup(int folder_fd, std::string_view document) {
  bool found = false;
  for_each_abandoned(folder_fd, document, SideKind::Backup, [&](const std::string&, int) {
    found = true;
    return false;
  });
  return found;
}

}  // namespace lumora::documents
