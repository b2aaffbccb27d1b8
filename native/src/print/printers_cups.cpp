#include <cups/cups.h>

#include <span>

#include "print/cups_handles.h"
#include "print/cups_text.h"
#include "print/print_commands.h"
#include "print/printer_list.h"

namespace lumora::print {

std::string destination_name(const cups_dest_t& dest) {
  std::string name = dest.name ? dest.name : "";
  if (dest.instance && *dest.instance) name += std::string("/") + dest.instance;
  return name;
}

std::string cups_error_text(int status, const char* message) {
  std::string text = message ? message : "";
  if (text.empty()) text = ippErrorString(static_cast<ipp_status_t>(status));
  return result_code_text(text, static_cast<uint32_t>(status));
}

std::string last_cups_error_text() { return cups_error_text(cupsLastError(), cupsLastErrorString()); }

Result<std::string> list_printers_json() {
  std::vector<PrinterRecord> records;
  {
    const DestList dests;
    const int count = dests.count();
    if (count <= 0) {
      // A server without queues answers "not found": that is an empty list, not a failure.
      const ipp_status_t status = cupsLastError();
      if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
        if (!connect_to_server(10000)) return fail("No print server is reachable.");
        return fail(last_cups_error_text());
      }
      return std::string("[]");
    }
    records.reserve(static_cast<size_t>(count));
    for (const cups_dest_t& dest : std::span(dests.get(), static_cast<size_t>(count))) {
      PrinterRecord record;
      if (dest.name) record.name = destination_name(dest);
      record.default_attribute = dest.is_default != 0;
      records.push_back(std::move(record));
    }
  }

  // The default as CUPS resolves it for this user: LPDEST/PRINTER, lpoptions, the server's.
  std::optional<std::string> default_name;
  if (const DestPtr dest{cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)}) default_name = destination_name(*dest);
  return printer_list_json(build_printer_list(records, default_name));
}

}  // namespace lumora::print
