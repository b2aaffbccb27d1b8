#include <cups/cups.h>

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

namespace {

bool server_reachable() {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

}  // namespace

Result<std::string> list_printers_json() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  if (count <= 0) {
    cupsFreeDests(count, dests);
    // A server without queues answers "not found": that is an empty list, not a failure.
    const ipp_status_t status = cupsLastError();
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
      if (!server_reachable()) return fail("No print server is reachable.");
      return fail(last_cups_error_text());
    }
    return std::string("[]");
  }
  std::vector<PrinterRecord> records;
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    PrinterRecord record;
    if (dests[i].name) record.name = destination_name(dests[i]);
    record.default_attribute = dests[i].is_default != 0;
    records.push_back(std::move(record));
  }
  cupsFreeDests(count, dests);

  // The default as CUPS resolves it for this user: LPDEST/PRINTER, lpoptions, the server's.
  std::optional<std::string> default_name;
  if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
    default_name = destination_name(*dest);
    cupsFreeDests(1, dest);
  }
  return printer_list_json(build_printer_list(records, default_name));
}

}  // namespace lumora::print
