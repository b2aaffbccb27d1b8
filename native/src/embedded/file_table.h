#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::embedded {

// One built front-end file, stored as a single brotli stream.
struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/x.js": byte-exact, case counts
  const unsigned char* contents;
  std::size_t stored_length;
};

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

// A read-only map from path to file: a perfect hash (hash, displace and compress) over
// SipHash-1-3 keyed with (0, seed). Lookups decode afresh every time; nothing is cached.
struct EmbeddedFileTable {
  std::span<const Displacement> displacements;
  std::span<const EmbeddedFile> entries;
  std::uint64_t seed = 0;

  // The entry whose path is exactly `path`, or null.
  const EmbeddedFile* find(std::string_view path) const;
  // The decoded bytes of `path`; nothing when absent or when its stream does not decode.
  std::optional<std::vector<unsigned char>> lookup(std::string_view path) const;
  // Every record as (path, stored stream).
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> list() const;
};

// The slot index the table's hash gives `path` for a seed and a displacement table.
struct HashParts {
  std::uint32_t g, f1, f2;
};
HashParts hash_path(std::string_view path, std::uint64_t seed);
std::uint32_t slot_of(const HashParts& h, const Displacement& d, std::size_t entry_count);

// A whole brotli stream decoded; nothing when damaged or truncated.
std::optional<std::vector<unsigned char>> brotli_decode(std::span<const unsigned char> stream);

// The table compiled into the executable (generated from dist/ at build time).
const EmbeddedFileTable& builtin_table();

}  // namespace lumora::embedded
