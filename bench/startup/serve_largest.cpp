// Times serving the largest embedded file, brotli decode included, as the web view's
// request for it does: prints the file, its sizes and the median of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "embedded/file_table.h"
#include "embedded/serving.h"

int main() {
  const auto& table = lumora::embedded::builtin_table();
  std::string largest;
  std::size_t largest_size = 0, stored = 0;
  for (const auto& [path, stream] : table.list()) {
    const auto bytes = table.lookup(path);
    if (bytes && bytes->size() > largest_size) {
      largest_size = bytes->size();
      largest = std::string(path);
      stored = stream.size();
    }
  }
  if (largest.empty()) {
    std::printf("no embedded files\n");
    return 1;
  }
  std::vector<double> ms;
  for (int i = 0; i < 15; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto served = lumora::embedded::serve(table, largest);
    const auto end = std::chrono::steady_clock::now();
    if (!served || served->bytes.size() != largest_size) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "largest embedded file %s: %zu bytes stored, %zu bytes served; serve (decode included) median %.2f ms, "
      "min %.2f ms over %zu runs\n",
      largest.c_str(), stored, largest_size, ms[ms.size() / 2], ms.front(), ms.size());
  return 0;
}
