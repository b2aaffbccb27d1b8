#include "print/printer_list.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "print/text_rules.h"

namespace lumora::print {

std::vector<PrinterEntry> build_printer_list(const std::vector<PrinterRecord>& records,
                                             const std::optional<std::string>& default_name) {
  struct Row {
    PrinterEntry entry;
    std::string key;
  };
  // A name that is not text can be neither listed nor matched.
  const bool have_default_name = default_name && !default_name->empty() && is_utf8(*default_name);
  std::vector<Row> rows;
  std::unordered_set<std::string> seen;
  for (const auto& record : records) {
    if (!record.name || !is_utf8(*record.name) || trim_white_space(*record.name).empty()) continue;
    std::string key = unicode_lower(*record.name);
    if (!seen.insert(key).second) continue;
    const bool is_default = have_default_name ? *record.name == *default_name : record.default_attribute;
    rows.push_back({{*record.name, is_default}, std::move(key)});
  }
  // std::string compares as unsigned bytes, shorter prefix first.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.entry.is_default != b.entry.is_default) return a.entry.is_default;
    return a.key < b.key;
  });
  std::vector<PrinterEntry> out;
  out.reserve(rows.size());
  bool marked = false;
  for (auto& row : rows) {
    row.entry.is_default = row.entry.is_default && !marked;
    marked = marked || row.entry.is_default;
    out.push_back(std::move(row.entry));
  }
  return out;
}

std::string printer_list_json(const std::vector<PrinterEntry>& entries) {
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"name\":";
    append_json_string(out, entries[i].name);
    out += ",\"default\":";
    out += entries[i].is_default ? "true" : "false";
    out += '}';
  }
  out += ']';
  return out;
}

std::string result_code_text(std::string_view message, uint32_t code) {
  while (!message.empty() && std::string_view(" \t\n\v\f\r").find(message.back()) != std::string_view::npos) {
    message.remove_suffix(1);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  if (message.empty()) return hex;
  return std::string(message) + " (" + hex + ")";
}

}  // namespace lumora::print
