// The general clipboard through GtkClipboard (CLIPBOARD selection), used only
// on the main thread. Reads ask the clipboard's owner asynchronously and hand
// the answer to the waiting worker through a promise; never gtk_clipboard_wait_*,
// whose nested main loop would let the page's calls in. A picture is fetched
// as the bytes of named types, never through gtk_clipboard_request_image: that
// lets gdk-pixbuf sniff and decode whatever the owner sends (XPM, SVG, ICO,
// ...), with no size limit.
#include <gtk/gtk.h>

#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <span>

#include "core/file_uri.h"
#include "core/runtime.h"
#include "platform/clipboard.h"

namespace zelvo::platform {
namespace {

constexpr const char* GNOME_COPIED_FILES = "x-special/gnome-copied-files";

ClipboardError not_supported() { return ClipboardError{ClipboardErrorKind::ClipboardNotSupported, {}}; }
ClipboardError not_available() { return ClipboardError{ClipboardErrorKind::ContentNotAvailable, {}}; }
ClipboardError conversion_failed() { return ClipboardError{ClipboardErrorKind::ConversionFailure, {}}; }
ClipboardError no_answer() { return ClipboardError{ClipboardErrorKind::ClipboardOccupied, {}}; }

GtkClipboard* general_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

// Runs fn on the main thread (at once when already there) and gives its result.
template <class T, class F>
ClipboardResult<T> on_main(F fn) {
  if (Runtime::on_main_thread()) return fn();
  return Runtime::call_on_main([fn = std::move(fn)]() mutable -> ClipboardResult<T> { return fn(); });
}

// A read in flight: the main thread fulfils it from a GTK callback.
template <class T>
struct Pending {
  std::promise<ClipboardResult<T>> done;
  std::size_t max_bytes = 0;  // a longer transfer is refused
};

// The worker waits up to `limits.owner_wait`; after that it goes on without the
// answer, which GTK still delivers (or gives up on) later into the promise.
template <class T, class State = Pending<T>, class Start>
ClipboardResult<T> read_async(const ClipboardLimits& limits, Start start) {
  if (Runtime::on_main_thread())
    return ClipboardError{ClipboardErrorKind::Unknown, "the clipboard was read on the main thread"};
  auto* pending = new State();
  pending->max_bytes = limits.max_transfer_bytes;
  auto answer = pending->done.get_future();
  Runtime::post_main([pending, start]() {
    GtkClipboard* cb = general_clipboard();
    if (!cb) {
      pending->done.set_value(not_supported());
      delete pending;
      return;
    }
    start(cb, pending);  // the callback deletes `pending`
  });
  if (answer.wait_for(limits.owner_wait) != std::future_status::ready) return no_answer();
  return answer.get();
}

// Transfer data that a read takes: none when absent, empty or over the limit
// (GTK has it whole already; a copy would double it).
std::optional<std::span<const guchar>> transfer_data(GtkSelectionData* sel, std::size_t max_bytes) {
  const guchar* bytes = sel ? gtk_selection_data_get_data(sel) : nullptr;
  const gint length = sel ? gtk_selection_data_get_length(sel) : -1;
  if (!bytes || length <= 0 || std::size_t(length) > max_bytes) return std::nullopt;
  return std::span<const guchar>(bytes, std::size_t(length));
}

// A picture read in flight: the picture types that the owner offers, in the
// order we ask for them, and how many were tried.
struct ImageRead : Pending<ClipboardImageData> {
  std::vector<const char*> offered;
  std::size_t tried = 0;
};

// Fetches the next offered type's bytes; an owner that gives none for a type
// it listed leaves the next one to try.
void fetch_next_image_type(GtkClipboard* cb, std::unique_ptr<ImageRead> read) {
  if (read->tried == read->offered.size()) {
    read->done.set_value(not_available());
    return;
  }
  const char* type = read->offered[read->tried++];
  gtk_clipboard_request_contents(
      cb, gdk_atom_intern_static_string(type),
      [](GtkClipboard* cb, GtkSelectionData* sel, gpointer data) {
        std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
        auto bytes = transfer_data(sel, read->max_bytes);
        if (!bytes) return fetch_next_image_type(cb, std::move(read));
        ClipboardImageData image{read->offered[read->tried - 1], {bytes->begin(), bytes->end()}};
        read->done.set_value(std::move(image));
      },
      read.release());
}

std::vector<std::filesystem::path> local_files(gchar** uris) {
  std::vector<std::filesystem::path> out;
  for (gchar** u = uris; u && *u; ++u)
    if (auto path = local_file_path(*u)) out.emplace_back(*path);
  return out;
}

// "copy\nfile:///a\nfile:///b" (or "cut\n...") as GNOME's file managers write it.
std::vector<std::filesystem::path> local_files_from_gnome_list(std::optional<std::span<const guchar>> data) {
  if (!data) return {};
  std::string text(reinterpret_cast<const char*>(data->data()), data->size());
  gchar** lines = g_strsplit(text.c_str(), "\n", -1);
  std::vector<gchar*> uris;
  for (gchar** l = lines; *l; ++l) {
    if (l == lines) continue;  // the action word
    g_strstrip(*l);
    if (**l) uris.push_back(*l);
  }
  uris.push_back(nullptr);
  auto out = local_files(uris.data());
  g_strfreev(lines);
  return out;
}

class GtkClipboardService final : public Clipboard {
 public:
  explicit GtkClipboardService(ClipboardLimits limits) : m_limits(limits) {}

  ClipboardResult<Unit> write_text(std::string_view text) override {
    std::string copy(text);
    return on_main<Unit>([copy]() -> ClipboardResult<Unit> {
      GtkClipboard* cb = general_clipboard();
      if (!cb) return not_supported();
      gtk_clipboard_set_text(cb, copy.data(), static_cast<gint>(copy.size()));
      gtk_clipboard_set_can_store(cb, nullptr, 0);  // a clipboard manager may keep it after we exit
      return Unit{};
    });
  }

  ClipboardResult<Unit> write_image(const RgbaImage& image) override {
    if (image.width == 0 || image.height == 0 || image.width > G_MAXINT / 4 || image.height > G_MAXINT ||
        image.pixels.size() < std::size_t{image.width} * image.height * 4)
      return conversion_failed();
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                       static_cast<int>(image.height));
    if (!pixbuf) return conversion_failed();
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
    const std::size_t row = std::size_t{image.width} * 4;
    for (std::uint32_t y = 0; y < image.height; ++y)
      std::memcpy(dst + std::size_t(y) * stride, image.pixels.data() + y * row, row);
    auto result = on_main<Unit>([pixbuf]() -> ClipboardResult<Unit> {
      GtkClipboard* cb = general_clipboard();
      if (!cb) return not_supported();
      gtk_clipboard_set_image(cb, pixbuf);
      gtk_clipboard_set_can_store(cb, nullptr, 0);
      return Unit{};
    });
    g_object_unref(pixbuf);
    return result;
  }

  ClipboardResult<std::string> read_text() override {
    return read_async<std::string>(m_limits, [](GtkClipboard* cb, Pending<std::string>* pending) {
      gtk_clipboard_request_text(
          cb,
          [](GtkClipboard*, const gchar* text, gpointer data) {
            std::unique_ptr<Pending<std::string>> p(static_cast<Pending<std::string>*>(data));
            const std::size_t length = text ? std::strlen(text) : 0;
            if (text && length <= p->max_bytes) p->done.set_value(std::string(text, length));
            else p->done.set_value(not_available());
          },
          pending);
    });
  }

  ClipboardResult<std::vector<std::filesystem::path>> read_file_uris() override {
    using Paths = std::vector<std::filesystem::path>;
    return read_async<Paths>(m_limits, [](GtkClipboard* cb, Pending<Paths>* pending) {
      gtk_clipboard_request_uris(
          cb,
          [](GtkClipboard* cb, gchar** uris, gpointer data) {
            auto files = local_files(uris);
            if (!files.empty() || (uris && *uris)) {
              std::unique_ptr<Pending<Paths>> p(static_cast<Pending<Paths>*>(data));
              p->done.set_value(std::move(files));
              return;
            }
            // File managers that offer only their own list of copied files.
            gtk_clipboard_request_contents(
                cb, gdk_atom_intern_static_string(GNOME_COPIED_FILES),
                [](GtkClipboard*, GtkSelectionData* sel, gpointer data) {
                  std::unique_ptr<Pending<Paths>> p(static_cast<Pending<Paths>*>(data));
                  p->done.set_value(local_files_from_gnome_list(transfer_data(sel, p->max_bytes)));
                },
                data);
          },
          pending);
    });
  }

  ClipboardResult<ClipboardImageData> read_image_data() override {
    return read_async<ClipboardImageData, ImageRead>(m_limits, [](GtkClipboard* cb, ImageRead* read) {
      gtk_clipboard_request_targets(
          cb,
          [](GtkClipboard* cb, GdkAtom* atoms, gint n_atoms, gpointer data) {
            std::unique_ptr<ImageRead> read(static_cast<ImageRead*>(data));
            for (const char* type : CLIPBOARD_IMAGE_TYPES) {
              GdkAtom atom = gdk_atom_intern_static_string(type);
              for (gint i = 0; i < n_atoms; ++i)
                if (atoms[i] == atom) {
                  read->offered.push_back(type);
                  break;
                }
            }
            fetch_next_image_type(cb, std::move(read));
          },
          read);
    });
  }

 private:
  ClipboardLimits m_limits;
};

}  // namespace

std::unique_ptr<Clipboard> make_clipboard(ClipboardLimits limits) {
  return std::make_unique<GtkClipboardService>(limits);
}

}  // namespace zelvo::platform
