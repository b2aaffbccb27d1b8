#include "embedded/file_table.h"

#include <brotli/decode.h>

#include "embedded/siphash.h"

namespace lumora::embedded {

HashParts hash_path(std::string_view path, std::uint64_t seed) {
  const Hash128 h = siphash13_128(path.data(), path.size(), 0, seed);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
}

std::uint32_t slot_of(const HashParts& h, const Displacement& d, std::size_t entry_count) {
  // Unsigned 32-bit arithmetic that wraps, then the remainder.
  const std::uint32_t mixed = d.d1 * h.f1 + d.d2 + h.f2;
  return mixed % static_cast<std::uint32_t>(entry_count);
}

const EmbeddedFile* EmbeddedFileTable::find(std::string_view path) const {
  if (displacements.empty() || entries.empty()) return nullptr;
  const HashParts h = hash_path(path, seed);
  const Displacement& d = displacements[h.g % displacements.size()];
  const EmbeddedFile& candidate = entries[slot_of(h, d, entries.size())];
  return candidate.path == path ? &candidate : nullptr;
}

std::optional<std::vector<unsigned char>> EmbeddedFileTable::lookup(std::string_view path) const {
  const EmbeddedFile* file = find(path);
  if (!file) return std::nullopt;
  return brotli_decode({file->contents, file->stored_length});
}

std::vector<std::pair<std::string_view, std::span<const unsigned char>>> EmbeddedFileTable::list() const {
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> all;
  all.reserve(entries.size());
  for (const EmbeddedFile& e : entries) all.emplace_back(e.path, std::span(e.contents, e.stored_length));
  return all;
}

std::optional<std::vector<unsigned char>> brotli_decode(std::span<const unsigned char> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::vector<unsigned char> out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    const std::size_t chunk = std::max<std::size_t>(stream.size() * 4, 64 * 1024);
    const std::size_t used = out.size();
    out.resize(used + chunk);
    std::size_t available_out = chunk;
    std::uint8_t* next_out = out.data() + used;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.resize(used + chunk - available_out);
  }
  // Trailing bytes after a finished stream count as damage too.
  const bool whole = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
  BrotliDecoderDestroyInstance(state);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace lumora::embedded
