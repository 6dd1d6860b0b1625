// Opening paths and links with the desktop's default handlers (GIO), and
// showing a file through the file manager's FileManager1 D-Bus interface.
// No shell and no command line is ever built from a path or a link.
#include <gio/gio.h>

#include "core/error_text.h"
#include "platform/opener.h"

namespace zelvo::platform {

namespace {

// Frees the GError it receives and turns its message, or a fixed text when there is none, into the
// program's I/O error status.
Status gio_failure(GError* error) {
  std::string text = error && error->message ? error->message : "the default application could not be started";
  if (error) g_error_free(error);
  return err(io_error_text(IoError::from_message(std::move(text))));
}

Status launch_uri(const char* uri) {
  GError* error = nullptr;
  // GIO picks the application registered for the URI's scheme or content type; no launch context
  // is passed.
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) return gio_failure(error);
  return ok_status();
}

Status launch_path(const std::filesystem::path& path) {
  GError* error = nullptr;
  // The path is made absolute because g_filename_to_uri rejects relative paths; a failed
  // conversion is reported like a failed launch.
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(path).c_str(), nullptr, &error);
  if (!uri) return gio_failure(error);
  Status s = launch_uri(uri);
  g_free(uri);
  return s;
}

// Asks the session bus's FileManager1 service to show the file; false when the URI, the bus or the
// call fails, so the caller can fall back.
bool show_in_file_manager(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, nullptr);
  if (!uri) return false;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus) {
    const gchar* uris[] = {uri, nullptr};
    // The call waits at most 3000 ms and sends an empty startup id.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (reply) {
      shown = true;
      g_variant_unref(reply);
    }
    g_object_unref(bus);
  }
  g_free(uri);
  return shown;
}

class GioOpener final : public Opener {
 public:
  Status open_path(const std::filesystem::path& path) override { return launch_path(path); }
  // Copied into a std::string because a string_view need not end with a NUL.
  Status open_uri(std::string_view uri) override { return launch_uri(std::string(uri).c_str()); }
  Status reveal(const std::filesystem::path& file) override {
    if (show_in_file_manager(file)) return ok_status();
    // With no file manager answering, the containing folder is opened instead: for /a/b.txt, /a is
    // opened.
    return launch_path(file.parent_path());
  }
};

}  // namespace

std::unique_ptr<Opener> make_opener() { return std::make_unique<GioOpener>(); }

}  // namespace zelvo::platform
