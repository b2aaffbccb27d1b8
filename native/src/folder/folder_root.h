#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

// The open folder and the confinement of every path the folder commands touch.
namespace lumora::folder {

struct FolderRoot {
  // Canonical absolute path of an existing folder.
  std::string path;
  // Whether two names differing only in ASCII letter case name different entries.
  // On such a volume a folding comparison would let a link reach a sibling folder
  // whose name differs only in case, so confinement compares exactly there.
  bool case_sensitive = true;
  // Whether "\\" separates segments as "/" does and a leading "X:" names a drive, as on
  // drive-letter systems. On Linux both are ordinary name characters.
  bool backslash_separates = false;
};

Result<FolderRoot> open_folder_root(const std::string& root);

// The extended-length prefix dropped from a drive or share path; anything else unchanged.
std::string display_path(std::string_view path);

// Display text without trailing separators ("/", and "\\" where it separates), ASCII letters made small.
std::string folder_compare_key(std::string_view path, bool backslash_separates);
// The same without the case folding, for case-sensitive volumes.
std::string exact_compare_key(std::string_view path, bool backslash_separates);

bool is_within_folder(const FolderRoot& root, std::string_view path);

// Ends with .md, .markdown or .mdx, ASCII case ignored.
bool is_markdown_path(std::string_view path);

Result<std::string> resolve_in_folder(const FolderRoot& root, const std::string& relative);

}  // namespace lumora::folder
