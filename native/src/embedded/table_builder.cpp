#include "embedded/table_builder.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace lumora::embedded {
namespace {

constexpr std::size_t kPathsPerBucket = 5;

bool try_seed(const std::vector<std::string>& paths, std::uint64_t seed, TableLayout& out) {
  const std::size_t n = paths.size();
  const std::size_t bucket_count = (n + kPathsPerBucket - 1) / kPathsPerBucket;
  std::vector<HashParts> hashes;
  hashes.reserve(n);
  for (const std::string& p : paths) hashes.push_back(hash_path(p, seed));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  std::vector<bool> taken(n, false);
  out.seed = seed;
  out.displacements.assign(bucket_count, Displacement{0, 0});
  out.slot_of_key.assign(n, 0);
  std::vector<std::uint32_t> slots;
  for (std::size_t b : order) {
    const auto& keys = buckets[b];
    if (keys.empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        slots.clear();
        bool clash = false;
        for (std::size_t k : keys) {
          const std::uint32_t s = slot_of(hashes[k], {d1, d2}, n);
          if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            clash = true;
            break;
          }
          slots.push_back(s);
        }
        if (clash) continue;
        for (std::size_t j = 0; j < keys.size(); ++j) {
          taken[slots[j]] = true;
          out.slot_of_key[keys[j]] = slots[j];
        }
        out.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

}  // namespace

TableLayout build_layout(const std::vector<std::string>& paths) {
  TableLayout layout;
  if (paths.empty()) return layout;
  // A fixed seed sequence keeps the build reproducible.
  std::uint64_t seed = 0x4c756d6f7261ULL;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (try_seed(paths, seed, layout)) return layout;
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  throw std::runtime_error("no perfect hash found for the embedded paths (duplicate path?)");
}

}  // namespace lumora::embedded
