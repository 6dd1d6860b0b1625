#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/linux/web_painting.h"

namespace zelvo::platform {
namespace {

namespace fs = std::filesystem;

TEST(WebPainting, TheCpuPaintsWhenThereIsNoGpuToDrawWith) {
  const fs::path root = fs::temp_directory_path() / ("zelvo-dri-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "none");
  fs::create_directories(root / "card-only");
  fs::create_directories(root / "gpu");
  std::ofstream(root / "card-only" / "card0").put('x');
  std::ofstream(root / "gpu" / "card0").put('x');
  std::ofstream(root / "gpu" / "renderD128").put('x');
  struct Case {
    const char* dir;
    const char* always_software;
    bool cpu;
  };
  const Case cases[] = {
      {"missing", nullptr, true},  // no /dev/dri at all: a machine without GPU drivers
      {"none", nullptr, true},
      {"card-only", nullptr, true},  // a display node alone cannot render
      {"gpu", nullptr, false},
      {"gpu", "", false},
      {"gpu", "0", false},
      {"gpu", "1", true},  // GL is told to draw in software
      {"gpu", "true", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cpu_paints_faster((root / c.dir).string(), c.always_software), c.cpu)
        << c.dir << " " << (c.always_software ? c.always_software : "(unset)");
  fs::remove_all(root);
}

}  // namespace
}  // namespace zelvo::platform
