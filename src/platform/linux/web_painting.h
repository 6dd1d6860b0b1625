#pragma once
// How WebKit paints the page's layers: with the GPU through GL, or with the CPU.
#include <string>

namespace zelvo::platform {

// Whether the CPU paints faster here: there is no GPU render node under
// `dri_dir` (Mesa's GL is then a software one, several times slower than
// WebKit's own CPU painting), or GL is told to draw in software
// (`always_software`, LIBGL_ALWAYS_SOFTWARE, set and not "0").
bool cpu_paints_faster(const std::string& dri_dir, const char* always_software);

// Asks WebKit's web processes to paint with the CPU when that is faster here.
// A choice the user made in the environment stands. Call before any thread
// starts: it sets an environment variable the web processes inherit.
void choose_web_painting();

}  // namespace zelvo::platform
