#include "app/painting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumora::app {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::vector<std::string> nodes;  // files below the device folder
  const char* always_software;
  bool gpu;
};

TEST(Painting, OnTheGpuOnlyWhereARenderNodeOrNvidiasDriverIs) {
  const Case cases[] = {
      {"no device nodes at all (a container, Xvfb)", {}, nullptr, false},
      {"a display-only card without a render node", {"dri/card0"}, nullptr, false},
      {"a render node", {"dri/card0", "dri/renderD128"}, nullptr, true},
      {"NVIDIA's driver without a render node", {"nvidiactl", "nvidia0"}, nullptr, true},
      {"software forced", {"dri/renderD128"}, "1", false},
      {"software forced off", {"dri/renderD128"}, "0", true},
      {"software set empty", {"dri/renderD128"}, "", true},
  };
  for (const Case& c : cases) {
    const fs::path dev = fs::temp_directory_path() /
                         ("lumora-painting-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                          std::to_string(&c - cases));
    fs::remove_all(dev);
    fs::create_directories(dev);
    for (const std::string& node : c.nodes) {
      fs::create_directories((dev / node).parent_path());
      std::ofstream(dev / node).put('\0');
    }
    EXPECT_EQ(paints_on_gpu(dev, c.always_software), c.gpu) << c.name;
    fs::remove_all(dev);
  }
}

}  // namespace
}  // namespace lumora::app
