#pragma once
// The desktop's switch for interface sound effects (GSettings
// org.gnome.desktop.sound event-sounds). Main thread only.
#include <memory>

namespace zelvo {

class InterfaceSoundSetting {
 public:
  InterfaceSoundSetting();
  ~InterfaceSoundSetting();
  InterfaceSoundSetting(const InterfaceSoundSetting&) = delete;
  InterfaceSoundSetting& operator=(const InterfaceSoundSetting&) = delete;

  // True when the switch is on, and also when the desktop has no such
  // setting at all (schema or key not installed).
  bool allowed();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace zelvo
