#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::embedded {

struct Hash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};

// SipHash-1-3 with 128-bit output, keyed (k0, k1).
Hash128 siphash13_128(const void* data, std::size_t size, std::uint64_t k0, std::uint64_t k1);

}  // namespace lumora::embedded
