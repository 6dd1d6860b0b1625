#pragma once
// What command handlers reach beyond their arguments: the shared state, the
// runtime, events and the platform services. The shell fills it in at start-up;
// tests fill in fakes. A service that is not there is nullptr.
#include <memory>
#include <mutex>

namespace zelvo {

struct AppState;  // src/store/app_state.h
class Runtime;
class EventSink;
namespace platform {
class Dialogs;        // open-file, choose-folder, save-file
class Clipboard;      // the general clipboard
class Opener;         // open a file, folder or link; reveal a file
class DragPasteboard; // what the last drag into the window offered
class AppIcon;        // the window icon
}  // namespace platform
class SoundPlayer;    // src/sound

// The shell's state store: holds AppState once the setup step has made it.
class StateSlot {
 public:
  std::shared_ptr<AppState> get() const {
    std::lock_guard lock(m_mutex);
    return m_state;
  }
  void set(std::shared_ptr<AppState> state) {
    std::lock_guard lock(m_mutex);
    m_state = std::move(state);
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<AppState> m_state;
};

struct Services {
  StateSlot* state = nullptr;
  Runtime* runtime = nullptr;
  EventSink* events = nullptr;
  platform::Dialogs* dialogs = nullptr;
  platform::Clipboard* clipboard = nullptr;
  platform::Opener* opener = nullptr;
  platform::DragPasteboard* drag = nullptr;
  platform::AppIcon* app_icon = nullptr;
  SoundPlayer* sounds = nullptr;
};

}  // namespace zelvo
