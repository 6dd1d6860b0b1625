#include "platform/linux/web_painting.h"

#include <glib.h>

#include <cstring>
#include <filesystem>

namespace zelvo::platform {

bool cpu_paints_faster(const std::string& dri_dir, const char* always_software) {
  if (always_software && *always_software && std::strcmp(always_software, "0") != 0) return true;
  // Advanced with the error-code form: a listing that fails part-way counts as
  // far as it got, and never ends the program before its window opens.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
}

void choose_web_painting() {
  constexpr const char* CPU_PAINTING = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  if (g_getenv(CPU_PAINTING)) return;
  if (cpu_paints_faster("/dev/dri", g_getenv("LIBGL_ALWAYS_SOFTWARE"))) g_setenv(CPU_PAINTING, "1", FALSE);
}

}  // namespace zelvo::platform
