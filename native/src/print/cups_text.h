#pragma once

#include <string>

struct cups_dest_s;

namespace lumora::print {

// "queue" or "queue/instance", as CUPS names its destinations.
std::string destination_name(const cups_dest_s& dest);

// A failing IPP status as result-code text; an empty message falls back to the status name.
std::string cups_error_text(int status, const char* message);
std::string last_cups_error_text();

}  // namespace lumora::print
