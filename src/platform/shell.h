#pragma once
// The web-view shell: one native window with the page, named commands from the
// page, events to it, custom URI schemes and the state store. The program hands
// it its own pieces through ShellBuilder in a fixed order, then runs it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command_table.h"
#include "core/result.h"
#include "core/services.h"
#include "core/shared_bytes.h"
#include "platform/shell_config.h"

namespace zelvo::platform {

// The answer to one request of a custom URI scheme.
struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  SharedBytes body;
};

// Answers one request; runs on a short-lived thread of its own.
using SchemeHandler = std::function<SchemeResponse(const StateSlot& state, std::string_view uri)>;
// Runs once on the main thread after the window exists, before any page call.
using SetupHook = std::function<Result<std::shared_ptr<AppState>>()>;
// Starts one page call; false when the name is not a command.
using InvokeHandler = std::function<bool(Services& services, Call call, Resolver resolve)>;
// Fills in services that the program provides itself; runs once on the main
// thread after the window exists and before the setup step.
using ServiceInstaller = std::function<void(Services& services)>;

struct ShellOptions {
  bool automation = false;  // let WebKitWebDriver drive the main view (test builds only)
  bool unique = true;       // a second launch presents the running window
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the event loop until the last window closes; returns the exit status.
  virtual int run() = 0;
};

class ShellBuilder {
 public:
  // Made first, before any thread: it also prepares the process for the web view.
  explicit ShellBuilder(ShellOptions options = {});

  // The open-file, choose-folder and save-file dialogs (services.dialogs).
  ShellBuilder& file_dialogs() {
    m_file_dialogs = true;
    return *this;
  }
  ShellBuilder& install_services(ServiceInstaller installer) {
    m_installer = std::move(installer);
    return *this;
  }
  ShellBuilder& register_uri_scheme(std::string scheme, SchemeHandler handler) {
    m_schemes.emplace_back(std::move(scheme), std::move(handler));
    return *this;
  }
  ShellBuilder& setup(SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
  }
  ShellBuilder& invoke_handler(InvokeHandler handler) {
    m_invoke = std::move(handler);
    return *this;
  }

  // Makes the application from the builder and the program's configuration.
  Result<std::unique_ptr<Shell>> build(ShellConfig config);

 private:
  ShellOptions m_options;
  bool m_file_dialogs = false;
  ServiceInstaller m_installer;
  std::vector<std::pair<std::string, SchemeHandler>> m_schemes;
  SetupHook m_setup;
  InvokeHandler m_invoke;
};

}  // namespace zelvo::platform
