#pragma once

namespace lumora::print {

// Makes print_document print through WebKitGTK, poppler and CUPS. The shell calls it once
// at start-up, on the main thread, before the first page call.
void install_gtk_print_layer();

}  // namespace lumora::print
