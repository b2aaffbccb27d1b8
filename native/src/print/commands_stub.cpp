// Placeholder bodies until printing lands; replaced by their own files.
#include "print/print_commands.h"

namespace lumora::print {

Result<std::string> list_printers_json() { return fail("Not implemented."); }
Status print_document(HostWindow*, const nlohmann::json*) { return fail("Not implemented."); }

}  // namespace lumora::print
