#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumora::folder {

inline constexpr int kMaxWalkDepth = 16;
inline constexpr std::size_t kMaxListedFiles = 4000;

// Markdown files below `root` as "/"-joined relative paths, in walk order (unsorted).
// Depth first, at most kMaxWalkDepth folders deep and kMaxListedFiles results; only regular
// files are listed: symbolic links are neither listed nor entered, pipes, sockets and devices
// not listed; ".git", "dist" and "node_modules" are not entered.
// Unreadable folders contribute nothing.
std::vector<std::string> collect_markdown_files(const std::string& root);

}  // namespace lumora::folder
