#pragma once
// WebKit features the program's web views get beyond WebKit's own defaults.
#include <webkit2/webkit2.h>

namespace zelvo::platform {

// Whether WebKit's compositor redraws only the parts of the window that
// changed ("UseDamagingInformationForCompositing"). Yes unless `full_redraw`
// (ZELVO_FULL_REDRAW) is set and not "0": the whole window is then composited
// each frame, as WebKit does by default, for comparison.
bool composite_damage_only(const char* full_redraw);

// Turns those features on in `settings`, reading the environment.
void choose_web_features(WebKitSettings* settings);

}  // namespace zelvo::platform
