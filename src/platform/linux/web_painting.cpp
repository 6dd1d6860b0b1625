#include "platform/linux/web_painting.h"

#include <glib.h>

#include <cstring>
#include <filesystem>

namespace zelvo::platform {

bool cpu_paints_faster(const std::string& dri_dir, const char* always_software) {
  if (always_software && *always_software && std::strcmp(always_software, "0") != 0) return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dri_dir, ec))
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
}

void choose_web_painting() {
  constexpr const char* CPU_PAINTING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  if (g_getenv(CPU_PAINTING)) return;
  if (cpu_paints_faster("/dev/dri", g_getenv("LIBGL_ALWAYS_SOFTWARE"))) g_setenv(CPU_PAINTING, "1", FALSE);
}

}  // namespace zelvo::platform
