#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::print {

// One destination as the print system enumerates it.
struct PrinterRecord {
  std::optional<std::string> name;  // absent: the record has no usable name
  bool default_attribute = false;   // the system marks it as the default
};

struct PrinterEntry {
  std::string name;
  bool is_default = false;
};

// Cleans, de-duplicates, marks and orders the enumerated records.
// `default_name` is the user's default destination, when one could be read.
std::vector<PrinterEntry> build_printer_list(const std::vector<PrinterRecord>& records,
                                             const std::optional<std::string>& default_name);

// The compact JSON array the page receives.
std::string printer_list_json(const std::vector<PrinterEntry>& entries);

// A failing result code as one line: "<message> (0x<8 upper-case hex digits>)", or the
// code alone when the message is empty after trailing white space is removed.
std::string result_code_text(std::string_view message, uint32_t code);

}  // namespace lumora::print
