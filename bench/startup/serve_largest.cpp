// Times serving the largest embedded file, brotli decode included, as the web view's
// request for it does: prints the file, its sizes and the median of several runs. Then every
// script and style sheet served one after another, next to the same on a pool of threads (as
// the window serves the requests the page makes together).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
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

  std::vector<std::string> scripts;
  std::size_t script_bytes = 0;
  for (const auto& [path, stream] : table.list()) {
    if (!path.ends_with(".js") && !path.ends_with(".css")) continue;
    scripts.emplace_back(path);
    script_bytes += stream.size();
  }
  // GLib's task pool, which the window's requests run on, keeps ten threads.
  const unsigned workers = std::min(10u, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<double> serial, side_by_side;
  for (int i = 0; i < 9; ++i) {
    auto start = std::chrono::steady_clock::now();
    for (const auto& path : scripts)
      if (!lumora::embedded::serve(table, path)) return 1;
    serial.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t)
      threads.emplace_back([&] {
        for (std::size_t k; (k = next++) < scripts.size();) lumora::embedded::serve(table, scripts[k]);
      });
    for (auto& thread : threads) thread.join();
    side_by_side.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(serial.begin(), serial.end());
  std::sort(side_by_side.begin(), side_by_side.end());
  const double one = serial[serial.size() / 2], all = side_by_side[side_by_side.size() / 2];
  std::printf(
      "  all %zu scripts and style sheets (%zu bytes stored): one after another median %.2f ms, on %u threads %.2f ms "
      "(%.2fx)\n",
      scripts.size(), script_bytes, one, workers, all, all / one);
  return 0;
}
