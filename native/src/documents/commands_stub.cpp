// Placeholder bodies until the document commands land; replaced by their own files.
#include "documents/image_command.h"
#include "documents/text_commands.h"

namespace lumora::documents {

Result<std::string> read_text_file(const std::string&) { return fail("Not implemented."); }
Status write_text_file(const std::string&, const std::string&) { return fail("Not implemented."); }
Result<std::string> read_image_data_url(const std::string&) { return fail("Not implemented."); }

}  // namespace lumora::documents
