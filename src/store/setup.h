#pragma once
// The setup step: finds the application data folder, loads or repairs the
// registry, opens the current library and builds the shared state. The shell
// runs it once on the main thread after creating the window and puts the
// state in its StateSlot; an error ends the start-up. A current library that
// cannot be opened does not: another one is opened (see setup_app_in).
#include <filesystem>
#include <memory>

#include "core/result.h"
#include "store/app_state.h"

namespace zelvo {

inline constexpr const char* APP_IDENTIFIER = "app.fyx.desktop";
inline constexpr const char* LEGACY_APP_IDENTIFIER = "app.nilu.desktop";

// $XDG_DATA_HOME (when set to an absolute path) or ~/.local/share, joined with
// the application identifier.
Result<std::filesystem::path> default_data_dir();

// setup_app_in(default_data_dir()).
Result<std::shared_ptr<AppState>> setup_app();

// The setup step on a given data folder: legacy `app.nilu.desktop` sibling
// adopted when the folder does not exist, the folder created, the registry
// loaded, repaired and saved, the current library's folders made and its
// database opened. When that library cannot be opened, its files are left as
// they are and the default library is opened instead, else the registry's
// others in turn, else a new empty library added to the registry; the one
// opened becomes current, and the state's unopened_at_start names the one
// that failed and why. Only when none opens does the step fail, with the
// current library's error. A library another program holds locked is not one
// that cannot be opened: the step then fails saying so, and nothing else is
// opened or made in its place.
Result<std::shared_ptr<AppState>> setup_app_in(const std::filesystem::path& data_dir);

}  // namespace zelvo
