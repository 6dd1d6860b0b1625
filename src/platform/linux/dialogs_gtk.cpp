// File dialogs through GtkFileChooserNative (the desktop portal when there is
// one). The dialog is shown from a main-thread job and answers through its
// "response" signal; the calling worker waits on a promise. No nested main
// loop: gtk_native_dialog_run would let the page's calls in while it waits.
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "core/error_text.h"
#include "core/runtime.h"
#include "platform/dialogs.h"

namespace zelvo::platform {
namespace {

constexpr const char* NOT_LOCAL = "the chosen location is not a local path";
constexpr const char* ON_MAIN_THREAD = "a file dialog was requested on the main thread";
constexpr const char* NO_DISPLAY = "file dialogs need a display";

struct Outcome {
  bool cancelled = true;
  bool not_local = false;
  bool no_display = false;
  std::vector<std::filesystem::path> paths;
  std::vector<std::string> uris;  // every chosen entry, local ones as "file:" URIs of their paths
};

struct Request {
  GtkFileChooserAction action;
  std::string title;
  std::string suggested_name;
  std::optional<FileFilter> filter;
  bool multiple = false;
  std::promise<Outcome> done;
};

// "*.[jJ][pP][gG]": GTK's patterns match letter case exactly.
std::string any_case_pattern(const std::string& ext) {
  std::string p = "*.";
  for (char c : ext) {
    char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower == upper) p += c;
    else p += std::string("[") + lower + upper + "]";
  }
  return p;
}

GtkWindow* active_window() {
  GApplication* app = g_application_get_default();
  if (!app || !GTK_IS_APPLICATION(app)) return nullptr;
  return gtk_application_get_active_window(GTK_APPLICATION(app));
}

// Whether a file dialog is open (main thread only). A call sent twice (a
// double click on Export or Add) asks while the first dialog is still open:
// that ask is answered as cancelled, so the user chooses once and the work is
// done once.
bool g_dialog_open = false;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Request> req(static_cast<Request*>(data));
  g_dialog_open = false;
  Outcome out;
  if (response == GTK_RESPONSE_ACCEPT) {
    out.cancelled = false;
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      gchar* path = g_file_get_path(G_FILE(f->data));
      gchar* uri = path ? g_filename_to_uri(path, nullptr, nullptr) : g_file_get_uri(G_FILE(f->data));
      if (path) out.paths.emplace_back(path);
      else out.not_local = true;
      if (uri) out.uris.emplace_back(uri);
      g_free(uri);
      g_free(path);
    }
    g_slist_free_full(files, g_object_unref);
    if (out.paths.empty()) out.not_local = true;
  }
  req->done.set_value(std::move(out));
  g_object_unref(dialog);  // the reference taken when it was made
}

// Runs on the main thread.
void show(std::unique_ptr<Request> req) {
  if (!gdk_display_get_default()) {
    Outcome out;
    out.no_display = true;
    req->done.set_value(std::move(out));
    return;
  }
  if (g_dialog_open) {
    req->done.set_value(Outcome{});
    return;
  }
  const bool saving = req->action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      req->title.c_str(), active_window(), req->action,
      saving ? "_Save" : req->action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Select" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, req->suggested_name.c_str());
  }
  if (req->multiple) gtk_file_chooser_set_select_multiple(chooser, TRUE);
  if (req->filter) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, req->filter->name.c_str());
    for (const auto& ext : req->filter->extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  g_signal_connect(native, "response", G_CALLBACK(on_response), req.release());
  g_dialog_open = true;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

Result<Outcome> ask(std::unique_ptr<Request> req) {
  if (Runtime::on_main_thread()) return err(shell_error_text(ON_MAIN_THREAD));
  auto answer = req->done.get_future();
  // Main-thread jobs are copyable functions: the request travels as a raw pointer.
  Runtime::post_main([raw = req.release()] { show(std::unique_ptr<Request>(raw)); });
  Outcome out = answer.get();
  if (out.no_display) return err(shell_error_text(NO_DISPLAY));
  return out;
}

class GtkDialogs final : public Dialogs {
 public:
  Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title) override {
    auto req = std::make_unique<Request>();
    req->action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    req->title = title;
    return first(ZELVO_TRY(ask(std::move(req))));
  }
  Result<std::optional<std::filesystem::path>> save_file(const std::string& title, const std::string& suggested_name,
                                                         const FileFilter& filter) override {
    auto req = std::make_unique<Request>();
    req->action = GTK_FILE_CHOOSER_ACTION_SAVE;
    req->title = title;
    req->suggested_name = suggested_name;
    req->filter = filter;
    return first(ZELVO_TRY(ask(std::move(req))));
  }
  Result<std::vector<std::string>> open_files(const std::string& title, const FileFilter& filter) override {
    auto req = std::make_unique<Request>();
    req->action = GTK_FILE_CHOOSER_ACTION_OPEN;
    req->title = title;
    req->filter = filter;
    req->multiple = true;
    Outcome out = ZELVO_TRY(ask(std::move(req)));
    if (out.cancelled) return std::vector<std::string>{};
    return std::move(out.uris);
  }

 private:
  // The one chosen location, which must have a local path.
  static Result<std::optional<std::filesystem::path>> first(const Outcome& out) {
    if (out.cancelled) return std::optional<std::filesystem::path>{};
    if (out.not_local || out.paths.empty()) return err(shell_error_text(NOT_LOCAL));
    return std::optional<std::filesystem::path>(out.paths.front());
  }
};

}  // namespace

std::unique_ptr<Dialogs> make_dialogs() { return std::make_unique<GtkDialogs>(); }

}  // namespace zelvo::platform
