#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace lumora::documents {

// Refusal for a save onto a pipe, socket, device or anything else that is not a plain file.
inline constexpr const char* kNotAFile = "That path is not a file.";

// Makes `contents` the whole of the file at `path`, symbolic links followed (the links stay).
//
// Where the folder lets us and the file has a single name, the text goes to a temporary file
// beside it, reaches the disk and replaces the file in one rename, so a crash leaves the whole
// old text or the whole new one. Otherwise (a folder we may not write, a file with several hard
// links, an owner or mode the replacement could not keep) the file is written in place, once
// the room for the new text has been reserved, so that a full disk refuses the save rather
// than cutting the file; a copy of the old text stays beside it until the new one is on the
// disk. A completed save removes what saves of this file that were killed left beside it (see
// side_files.h). Anything but a regular file is refused without being opened for long enough to block.
Status replace_file(const std::string& path, std::string_view contents);

}  // namespace lumora::documents
