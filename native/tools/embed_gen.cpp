// Build-time generator: compresses every file of the built front end with brotli and
// writes the embedded file table (a perfect-hash index in C++ plus one binary blob that
// an assembler file pulls in with .incbin, which compiles far faster than byte arrays).
//
//   lumora_embed <dist-dir> <out-dir>
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "embedded/table_builder.h"

namespace fs = std::filesystem;
using lumora::embedded::build_layout;

namespace {

struct Input {
  std::string path;  // table path: "/" + relative path with "/" separators
  fs::path file;
  std::string compressed;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 1024, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Writes only when the text differs, so an unchanged front end recompiles nothing.
void write_if_changed(const fs::path& p, const std::string& text) {
  if (fs::exists(p) && read_file(p) == text) return;
  std::ofstream(p, std::ios::binary) << text;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lumora_embed <dist-dir> <out-dir>\n";
    return 2;
  }
  const fs::path dist = argv[1];
  const fs::path out = argv[2];
  fs::create_directories(out);

  std::vector<Input> inputs;
  if (fs::is_directory(dist)) {
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
      if (!entry.is_regular_file()) continue;
      // Appending instead of "/" + … keeps GCC 12's -Wrestrict false positive away at -O3.
      std::string path = "/";
      path += fs::relative(entry.path(), dist).generic_string();
      inputs.push_back({std::move(path), entry.path(), {}});
    }
  }
  // A window without its page only says "Not found": refuse to build one.
  if (!fs::is_regular_file(dist / "index.html")) {
    std::cerr << "lumora_embed: error: no built front end in " << dist.string()
              << " (index.html is missing). Build it first: npm ci && npm run build\n";
    return 1;
  }
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });

  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < inputs.size();) inputs[i].compressed = compress(read_file(inputs[i].file));
    });
  }
  for (auto& w : workers) w.join();

  std::vector<std::string> paths;
  for (const Input& in : inputs) paths.push_back(in.path);
  const auto layout = build_layout(paths);

  // Entries in slot order; the blob holds their streams back to back.
  std::vector<std::size_t> key_at_slot(inputs.size());
  for (std::size_t k = 0; k < inputs.size(); ++k) key_at_slot[layout.slot_of_key[k]] = k;
  std::string blob;
  std::ostringstream entries;
  for (std::size_t slot = 0; slot < inputs.size(); ++slot) {
    const Input& in = inputs[key_at_slot[slot]];
    entries << "    {" << c_string(in.path) << "sv, lumora_embedded_blob + " << blob.size() << ", "
            << in.compressed.size() << "},\n";
    blob += in.compressed;
  }
  std::ostringstream displacements;
  for (const auto& d : layout.displacements) displacements << "    {" << d.d1 << "u, " << d.d2 << "u},\n";

  std::ostringstream cpp;
  cpp << "// Generated from the built front end by lumora_embed; do not edit.\n"
      << "#include \"embedded/file_table.h\"\n\n"
      << "using namespace std::string_view_literals;\n"
      << "extern \"C\" const unsigned char lumora_embedded_blob[];\n\n"
      << "namespace lumora::embedded {\nnamespace {\n"
      << "[[maybe_unused]] constexpr Displacement kDisplacements[] = {\n"
      << displacements.str() << "    {0u, 0u}};\n"
      << "[[maybe_unused]] const EmbeddedFile kEntries[] = {\n"
      << entries.str() << "    {\"\"sv, nullptr, 0}};\n"
      << "}  // namespace\n\n"
      << "const EmbeddedFileTable& builtin_table() {\n"
      << "  static const EmbeddedFileTable table{\n"
      << "      std::span(kDisplacements, " << layout.displacements.size() << "),\n"
      << "      std::span(kEntries, " << inputs.size() << "),\n"
      << "      " << layout.seed << "ULL};\n"
      << "  return table;\n}\n\n}  // namespace lumora::embedded\n";

  const fs::path blob_path = fs::absolute(out / "embedded_blob.bin");
  std::ostringstream asm_text;
  asm_text << "    .section .rodata\n    .global lumora_embedded_blob\n    .balign 16\n"
           << "lumora_embedded_blob:\n    .incbin \"" << blob_path.generic_string() << "\"\n    .byte 0\n"
           << "    .section .note.GNU-stack,\"\",@progbits\n";

  write_if_changed(out / "embedded_blob.bin", blob);
  write_if_changed(out / "embedded_table.cpp", cpp.str());
  write_if_changed(out / "embedded_blob.S", asm_text.str());
  std::cout << "lumora_embed: " << inputs.size() << " files, " << blob.size() << " bytes stored\n";
  return 0;
}
