#include "documents/base64.h"

namespace lumora::documents {

void append_base64(std::string_view bytes, std::string& out) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  out.resize(start + base64_length(bytes.size()));
  char* dest = out.data() + start;
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned group = (unsigned{src[i]} << 16) | (unsigned{src[i + 1]} << 8) | src[i + 2];
    *dest++ = kAlphabet[(group >> 18) & 63];
    *dest++ = kAlphabet[(group >> 12) & 63];
    *dest++ = kAlphabet[(group >> 6) & 63];
    *dest++ = kAlphabet[group & 63];
  }
  if (n - i == 1) {
    const unsigned group = unsigned{src[i]} << 16;
    *dest++ = kAlphabet[(group >> 18) & 63];
    *dest++ = kAlphabet[(group >> 12) & 63];
    *dest++ = '=';
    *dest++ = '=';
  } else if (n - i == 2) {
    const unsigned group = (unsigned{src[i]} << 16) | (unsigned{src[i + 1]} << 8);
    *dest++ = kAlphabet[(group >> 18) & 63];
    *dest++ = kAlphabet[(group >> 12) & 63];
    *dest++ = kAlphabet[(group >> 6) & 63];
    *dest++ = '=';
  }
}

}  // namespace lumora::documents
