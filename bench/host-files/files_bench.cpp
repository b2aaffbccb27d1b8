// Figures for the host's file commands, each against a plain tool measured in the same run:
// the Markdown listing against find, the image data URL against base64, and the 8 MiB text
// read and write (called directly) against cp. Prints ratios; asserts nothing.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "documents/image_command.h"
#include "documents/text_commands.h"
#include "folder/folder_commands.h"

namespace {

double median_ms(int runs, const std::function<void()>& work) {
  work();  // warm the caches for both sides alike
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "command failed: %s\n", command.c_str());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void report(const char* what, double ours, const char* baseline_name, double baseline, double target) {
  std::printf("%-34s %9.2f ms   %-10s %9.2f ms   ratio %5.2fx  (target %.1fx)\n", what, ours, baseline_name,
              baseline, ours / baseline, target);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/lumora-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  const std::string tree = dir + "/tree";

  // 5,000 Markdown files among 20,000 others, 25 per folder over two levels.
  for (int i = 0; i < 25'000; ++i) {
    const int folder = i / 25;
    const std::string parent = tree + "/g" + std::to_string(folder / 40) + "/f" + std::to_string(folder);
    if (i % 25 == 0) std::filesystem::create_directories(parent);
    const bool markdown = i % 5 == 0;
    std::ofstream(parent + "/file" + std::to_string(i) + (markdown ? ".md" : ".js"));
  }
  std::size_t listed = 0;
  const double listing = median_ms(9, [&] { listed = lumora::folder::list_markdown_files(tree).value().size(); });
  const double find = median_ms(9, [&] { shell("find '" + tree + "' -name '*.md' >/dev/null"); });
  report(("listing (" + std::to_string(listed) + " paths)").c_str(), listing, "find", find, 1.5);

  std::mt19937 random(7);
  std::string image(12 * 1024 * 1024, '\0');
  for (char& byte : image) byte = static_cast<char>(random());
  write_file(dir + "/image.png", image);
  const double data_url = median_ms(7, [&] { (void)lumora::documents::read_image_data_url(dir + "/image.png"); });
  const double base64 = median_ms(7, [&] { shell("base64 -w0 '" + dir + "/image.png' >/dev/null"); });
  report("image data URL (12 MiB)", data_url, "base64", base64, 3.0);

  const std::string text(8 * 1024 * 1024, 'm');
  write_file(dir + "/doc.md", text);
  const double copy = median_ms(7, [&] { shell("cp '" + dir + "/doc.md' '" + dir + "/copy.md'"); });
  const double read = median_ms(7, [&] { (void)lumora::documents::read_text_file(dir + "/doc.md"); });
  const double write = median_ms(7, [&] { (void)lumora::documents::write_text_file(dir + "/out.md", text); });
  report("read_text_file (8 MiB, direct)", read, "cp", copy, 10.0);
  report("write_text_file (8 MiB, direct)", write, "cp", copy, 10.0);

  std::filesystem::remove_all(dir);
}
