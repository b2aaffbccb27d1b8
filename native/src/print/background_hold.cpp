#include "print/background_hold.h"

namespace lumora::print {

BackgroundHold::Taken BackgroundHold::take(std::optional<BackgroundColour> current) {
  std::lock_guard lock(mutex_);
  if (count_ > 0) {
    ++count_;
    return {true, false};
  }
  if (!current) return {};
  count_ = 1;
  saved_ = true;
  colour_ = *current;
  return {true, true};
}

std::optional<BackgroundColour> BackgroundHold::give_back() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return std::nullopt;
  if (--count_ > 0) return std::nullopt;
  const bool saved = saved_;
  saved_ = false;
  if (!saved) return std::nullopt;
  return colour_;
}

uint32_t BackgroundHold::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

BackgroundHold& print_background_hold() {
  static BackgroundHold hold;
  return hold;
}

}  // namespace lumora::print
