#include "core/dialog_text.h"

namespace lumora {

std::string dialog_text(std::string_view text) {
  std::size_t end = 0, lines = 1;
  while (end < text.size() && end < kDialogTextBytes) {
    if (text[end] == '\n' && ++lines > kDialogTextLines) break;
    ++end;
  }
  if (end == text.size()) return std::string(text);
  // Back to the first byte of the character cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "\xE2\x80\xA6";
}

}  // namespace lumora
