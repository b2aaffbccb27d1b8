#include "folder/folder_root.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "documents/file_system.h"

namespace lumora::folder {

using documents::ascii_lower;
using documents::ends_with;
using documents::os_error;

namespace {

constexpr const char* kOutside = "That file is outside the open folder.";

Result<std::string> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return os_error(errno);
  return std::string(resolved.get());
}

std::string join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool names_drive(std::string_view segment) {
  return segment.size() >= 2 && ((segment[0] >= 'A' && segment[0] <= 'Z') || (segment[0] >= 'a' && segment[0] <= 'z')) &&
         segment[1] == ':';
}

bool is_separator(char c, bool backslash_separates) { return c == '/' || (backslash_separates && c == '\\'); }

std::string strip_trailing_separators(std::string text, bool backslash_separates) {
  while (!text.empty() && is_separator(text.back(), backslash_separates)) text.pop_back();
  return text;
}

}  // namespace

Result<FolderRoot> open_folder_root(const std::string& root) {
  if (documents::holds_nul(root)) return fail(documents::kNulInPath);
  struct stat info;
  if (::stat(root.c_str(), &info) != 0) return os_error(errno);
  if (!S_ISDIR(info.st_mode)) return fail("Choose a folder.");
  auto path = canonical(root);
  if (!path) return path.error();
  return FolderRoot{std::move(path.value()), true, false};
}

std::string display_path(std::string_view path) {
  if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
  if (path.size() >= 7 && path.starts_with("\\\\?\\") && names_drive(path.substr(4)) && path[6] == '\\') {
    return std::string(path.substr(4));
  }
  return std::string(path);
}

std::string exact_compare_key(std::string_view path, bool backslash_separates) {
  return strip_trailing_separators(display_path(path), backslash_separates);
}

std::string folder_compare_key(std::string_view path, bool backslash_separates) {
  return ascii_lower(exact_compare_key(path, backslash_separates));
}

bool is_within_folder(const FolderRoot& root, std::string_view path) {
  const bool bs = root.backslash_separates;
  const std::string r = root.case_sensitive ? exact_compare_key(root.path, bs) : folder_compare_key(root.path, bs);
  const std::string p = root.case_sensitive ? exact_compare_key(path, bs) : folder_compare_key(path, bs);
  if (p == r) return true;
  return p.size() > r.size() && p.starts_with(r) && is_separator(p[r.size()], bs);
}

bool is_markdown_path(std::string_view path) {
  const std::string lowered = ascii_lower(path);
  return ends_with(lowered, ".md") || ends_with(lowered, ".markdown") || ends_with(lowered, ".mdx");
}

Result<std::string> resolve_in_folder(const FolderRoot& root, const std::string& relative) {
  if (!is_markdown_path(relative)) return fail("That file is not markdown.");
  if (documents::holds_nul(relative)) return fail("That file name is not valid.");

  std::string candidate = root.path;
  std::string parent;
  std::string name;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = relative.find_first_of(root.backslash_separates ? "/\\" : "/", start);
    const std::string_view segment =
        std::string_view(relative).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (segment.empty() || segment == "." || segment == "..") return fail(kOutside);
    // A drive-qualified segment would replace the whole path on a drive-letter system;
    // here it can only be an attempt to leave the folder.
    if (root.backslash_separates && names_drive(segment)) return fail(kOutside);
    parent = candidate;
    name = segment;
    candidate = join(candidate, segment);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!is_within_folder(root, candidate)) return fail(kOutside);

  struct stat info;
  if (::stat(candidate.c_str(), &info) == 0) {
    auto resolved = canonical(candidate);
    if (!resolved) return resolved.error();
    if (!is_within_folder(root, resolved.value())) return fail(kOutside);
    return resolved;
  }

  // Not there (or not readable): a new entry in an existing folder inside the root.
  auto folder = canonical(parent);
  if (!folder) return fail("That folder is not in the open folder.");
  if (!is_within_folder(root, folder.value())) return fail(kOutside);
  if (name.empty()) return fail("That file name is not valid.");
  std::string result = join(folder.value(), name);
  if (!is_within_folder(root, result)) return fail(kOutside);
  return result;
}

}  // namespace lumora::folder
