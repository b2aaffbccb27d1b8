// The Windows resource script must stay compilable: MinGW's resource compiler builds it
// here, and its decompiled form must show the version block, manifest and icon group.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  status = pclose(pipe);
  return out;
}

TEST(WindowsResources, CompileWithWindresAndHoldTheProgramsResources) {
  int status = 0;
  run("command -v x86_64-w64-mingw32-windres", status);
  if (status != 0) GTEST_SKIP() << "x86_64-w64-mingw32-windres is not installed (binutils-mingw-w64-x86-64)";

  const fs::path windows = fs::path(LUMORA_SOURCE_DIR) / "windows";
  const fs::path out = fs::temp_directory_path() / ("lumora-res-" + std::to_string(::getpid()) + ".o");
  const std::string compile = "cd '" + windows.string() +
                              "' && x86_64-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-P -i lumora.rc "
                              "-O coff -o '" +
                              out.string() + "'";
  const std::string compile_log = run(compile, status);
  ASSERT_EQ(status, 0) << compile_log;

  const std::string rc = run("x86_64-w64-mingw32-windres -i '" + out.string() + "' -O rc", status);
  fs::remove(out);
  ASSERT_EQ(status, 0) << rc;
  for (const char* expected :
       {"FILEVERSION 0, 1, 0, 0", "PRODUCTVERSION 0, 1, 0, 0", "BLOCK \"000004b0\"", "VALUE \"CompanyName\", \"ondel\"",
        "VALUE \"FileDescription\", \"Lumora\"", "VALUE \"ProductName\", \"Lumora\"",
        "VALUE \"FileVersion\", \"0.1.0\"", "VALUE \"ProductVersion\", \"0.1.0\"", "VALUE \"Translation\", 0x0, 1200",
        "FILETYPE 0x1", "1 24 /* RT_MANIFEST */", "Microsoft.Windows.Common-Controls", "version=\"\"6.0.0.0\"\"",
        "publicKeyToken=\"\"6595b64144ccf1df\"\"", "32512 14 /* RT_GROUP_ICON */", "Has 6 elements"}) {
    EXPECT_NE(rc.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
