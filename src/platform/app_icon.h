#pragma once
// The application's icon as the desktop shows it: one of the alternate
// pictures carried in the executable, or the application's own. Main thread only.
#include <array>
#include <memory>
#include <string_view>

namespace zelvo::platform {

// The ids of the alternate icons; any other id means the application's own icon.
inline constexpr std::array<std::string_view, 5> APP_ICON_VARIANTS = {"blur", "flower-light", "flower-dark",
                                                                      "text-light", "text-dark"};

class AppIcon {
 public:
  virtual ~AppIcon() = default;
  // Shows the alternate picture with this id (exact, case-sensitive match), or
  // the application's own icon for any other id.
  virtual void set(std::string_view id) = 0;
  // The id of the picture shown now ("default" for the application's own).
  virtual std::string_view current() const = 0;
};

// The icon of the application's windows (GTK).
std::unique_ptr<AppIcon> make_app_icon();

}  // namespace zelvo::platform
