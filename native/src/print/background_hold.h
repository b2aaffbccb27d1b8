#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace lumora::print {

struct BackgroundColour {
  double red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const BackgroundColour&) const = default;
};

// The web view's background while prints are in flight, shared by every print of the
// process: the first print that can read the colour saves it and paints white, later
// ones only add to the count, and the last hold given back restores the saved colour.
// The lock is held only around the record, never around a call into the web view.
class BackgroundHold {
 public:
  struct Taken {
    bool holds = false;        // this print must give a hold back when it ends
    bool paint_white = false;  // this print raised the count from 0: paint the view white
  };

  // `current` is the colour read from the view, or nothing when it could not be read.
  Taken take(std::optional<BackgroundColour> current);

  // Gives one hold back; the colour to put back when this was the last hold.
  std::optional<BackgroundColour> give_back();

  uint32_t count() const;

 private:
  mutable std::mutex mutex_;
  uint32_t count_ = 0;
  bool saved_ = false;
  BackgroundColour colour_;
};

BackgroundHold& print_background_hold();

}  // namespace lumora::print
