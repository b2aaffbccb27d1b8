#include "folder/markdown_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "documents/file_system.h"
#include "folder/folder_root.h"

namespace lumora::folder {

namespace {

bool is_skipped_folder(std::string_view name) { return name == ".git" || name == "dist" || name == "node_modules"; }

// Owns a DIR stream (and with it the descriptor it was opened from).
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class Walk {
 public:
  explicit Walk(std::vector<std::string>& results) : results_(results) {}

  // Reads the folder open at `fd` (taken over), `prefix` being its relative path with a
  // trailing "/" (empty for the root).
  void collect(int fd, std::string& prefix, int depth) {
    if (depth > kMaxWalkDepth || results_.size() > kMaxListedFiles - 1) {
      ::close(fd);
      return;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
      ::close(fd);
      return;
    }
    for (;;) {
      if (results_.size() > kMaxListedFiles - 1) return;
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      // A failing listing step would fail again at the same place: end this folder's
      // listing rather than hold the walk.
      if (entry == nullptr) return;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;

      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        if (is_skipped_folder(name) || depth + 1 > kMaxWalkDepth) continue;
        // O_NOFOLLOW: a folder swapped for a link since the listing is not entered.
        const int child = ::openat(::dirfd(dir.get()), entry->d_name,
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        const std::size_t length = prefix.size();
        prefix.append(name).push_back('/');
        collect(child, prefix, depth + 1);
        prefix.resize(length);
        continue;
      }
      // Links, pipes, sockets and devices are no documents (a pipe would hold a read).
      if (type != DT_REG || !is_markdown_path(name)) continue;
      std::string path = prefix;
      path.append(name);
      results_.push_back(documents::lossy_utf8(path));
    }
  }

 private:
  std::vector<std::string>& results_;
};

}  // namespace

std::vector<std::string> collect_markdown_files(const std::string& root) {
  std::vector<std::string> results;
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return results;
  std::string prefix;
  Walk(results).collect(fd, prefix, 0);
  return results;
}

}  // namespace lumora::folder
