#include "print/cups_handles.h"

namespace lumora::print {

HttpPtr connect_to_server(int timeout_ms) {
  return HttpPtr(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeout_ms, nullptr));
}

}  // namespace lumora::print
