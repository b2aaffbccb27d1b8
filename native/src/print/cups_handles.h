#pragma once

// Owners of what the CUPS library hands out, each freed by its own call, and the connection
// to the print server.

#include <cups/cups.h>

#include <memory>

namespace lumora::print {

struct CupsFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
  void operator()(http_t* http) const { httpClose(http); }
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

using DestPtr = std::unique_ptr<cups_dest_t, CupsFree>;
using HttpPtr = std::unique_ptr<http_t, CupsFree>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, CupsFree>;
using IppPtr = std::unique_ptr<ipp_t, CupsFree>;

// All destinations CUPS knows for this user (cupsGetDests2), freed together.
class DestList {
 public:
  DestList() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
  ~DestList() { cupsFreeDests(count_, dests_); }
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
  int count() const { return count_; }
  cups_dest_t* get() const { return dests_; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// A connection to the configured print server (a local socket included), not to the address in
// a queue's URI; null when it cannot be reached within `timeout_ms`.
HttpPtr connect_to_server(int timeout_ms);

}  // namespace lumora::print
