#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "core/result.h"
#include "documents/file_system.h"

// The files a save puts beside a document: a temporary file holding the new text until it
// replaces the document, and a copy of the old text while the document is written in place.
//
// Each is named ".lumora-<document>~<its inode number in hex>.tmp" (or ".bak") only once it is
// locked, so a name that says so and the file's own inode prove it is one of ours; a lock
// nobody holds proves its save never finished. Nothing else in a folder is ever removed.
namespace lumora::documents {

enum class SideKind { Temporary, Backup };

// The entry a write through `path` lands on: symbolic links followed to the file they name,
// which may not exist yet.
Result<std::string> final_target(const std::string& path);
std::string parent_folder(const std::string& path);
std::string base_name(const std::string& path);

// A locked side file being made. Where the volume allows, it has no name until `name_side_file`
// (so a killed save leaves nothing); elsewhere it is named at once.
struct SideFile {
  UniqueFd fd;
  std::string name;  // empty while unnamed
};

// Creates a side file of `document` in the folder with `mode`; on failure `fd` is closed and
// errno says why.
SideFile create_side_file(int folder_fd, std::string_view document, SideKind kind, mode_t mode);

// Gives an unnamed side file its name; 0 or the errno of the failure.
int name_side_file(int folder_fd, std::string_view document, SideKind kind, SideFile& file);

// Removes a side file of this save (named or not) and closes it.
void discard_side_file(int folder_fd, SideFile& file);

// Side files of `document` left by saves that never finished, removed.
void remove_abandoned_side_files(int folder_fd, std::string_view document, SideKind kind);

// Whether a save of `document` in place was cut off: its copy of the old text is still there.
bool has_abandoned_backup(int folder_fd, std::string_view document);

}  // namespace lumora::documents
