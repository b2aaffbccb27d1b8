// Placeholder bodies until the folder commands land; replaced by their own files.
#include "folder/folder_commands.h"

namespace lumora::folder {

Result<std::vector<std::string>> list_markdown_files(const std::string&) { return fail("Not implemented."); }
Result<std::string> create_markdown_file(const std::string&, const std::string&) { return fail("Not implemented."); }
Status delete_markdown_file(const std::string&, const std::string&) { return fail("Not implemented."); }

}  // namespace lumora::folder
