#pragma once

#include <string>
#include <string_view>

namespace lumora {

// What a message dialog shows of a page's text: at most this many bytes and lines, cut at a
// character's start and marked with an ellipsis. Laying out megabytes of text would hold the
// window for a minute, and no screen shows it.
inline constexpr std::size_t kDialogTextBytes = 1000;
inline constexpr std::size_t kDialogTextLines = 20;

std::string dialog_text(std::string_view text);

}  // namespace lumora
