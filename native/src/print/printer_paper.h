#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "print/page_layout.h"

namespace lumora::print {

// A media name as printers and queues give it ("iso_a4_210x297mm", "na_letter_8.5x11in",
// "A4", "Letter", "a4"...) as portrait paper, or nothing for a name that is no known size.
std::optional<PaperPoints> media_paper(std::string_view name);

// The paper the system is set to, as paperconf finds it: the PAPERSIZE variable, then the
// file named by PAPERCONF, then /etc/papersize (`papersize_file` stands for that last one).
std::optional<std::string> paperconf_name(const std::string& papersize_file = "/etc/papersize");

// A destination's own paper and whether it can take a job at all. Asks the print server:
// run it off the main thread.
struct DestinationPaper {
  enum class State { available, unavailable, no_server } state = State::available;
  std::optional<PaperPoints> paper;  // none: neither the printer, its queue nor the system named one
};

// In this order: the printer's media-default, its media-col-default, the queue's media
// option, the system's paper (paperconf).
DestinationPaper destination_paper(const std::string& printer);

}  // namespace lumora::print
