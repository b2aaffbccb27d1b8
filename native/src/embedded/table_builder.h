#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "embedded/file_table.h"

namespace lumora::embedded {

// A perfect-hash layout for a set of distinct paths: `slot_of_key[i]` is where path i lives.
struct TableLayout {
  std::uint64_t seed = 0;
  std::vector<Displacement> displacements;
  std::vector<std::uint32_t> slot_of_key;
};

// Searches a seed and displacements (five paths a bucket on average) so that every path
// lands on its own slot. Used by the build-time generator and by tests.
TableLayout build_layout(const std::vector<std::string>& paths);

}  // namespace lumora::embedded
