#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/linux/web_painting.h"
#include "support/failing_listing.h"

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

// A listing of the render nodes that fails after its last entry leaves the
// CPU painting, rather than ending the program before its window opens.
TEST(WebPainting, AListingThatFailsPartWayIsReadAsFarAsItGot) {
  const fs::path dir = fs::temp_directory_path() / ("zelvo-dri-failing-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "card0").put('x');
  // ".", ".." and card0 are listed, in whatever order; the call after them fails.
  zelvo::testing::fail_listing_after(3);
  bool cpu = false;
  EXPECT_NO_THROW(cpu = cpu_paints_faster(dir.string(), nullptr));
  EXPECT_FALSE(zelvo::testing::listing_failure_pending()) << "the listing never failed";
  EXPECT_TRUE(cpu);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelvo::platform
