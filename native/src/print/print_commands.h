#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/host_window.h"
#include "core/result.h"

namespace lumora::print {

// The printer list as compact JSON text (an array of printer records), sent to the page as is.
Result<std::string> list_printers_json();

// Printing itself runs in the platform layer, which the program installs once at start-up
// with print::install_gtk_print_layer() (print/print_layer_gtk.h); without it every
// print_document answers "Print did not start.".
// `window` is null when the call came from a web view that is not a window's own.
// `args` is null when the call carried raw bytes instead of a JSON object.
// Decodes `job` with the print-job rules and prints; failures carry the exact texts.
Status print_document(HostWindow* window, const nlohmann::json* args);

}  // namespace lumora::print
