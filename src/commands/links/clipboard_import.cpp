#include "commands/links/clipboard_import.h"

#include "commands/imports/import_batch.h"
#include "commands/imports/import_commands.h"
#include "commands/imports/import_image.h"
#include "commands/links/import_url.h"
#include "core/error_text.h"
#include "core/unicode.h"
#include "media/decode.h"
#include "media/encode.h"
#include "media/sniff.h"
#include "platform/clipboard.h"
#include "web/links.h"

namespace zelvo {
namespace {

// The clipboard's picture bytes as 8-bit RGBA, or none when they do not
// decode. Only bytes that our own sniff finds to be the format their type
// names reach that format's decoder, so a mislabelled offer (XPM text as
// "image/bmp", SVG as "image/png") reaches no decoder at all; the decoder
// refuses a picture whose RGBA pixels would pass its decoded-size limit
// before making any pixel.
std::optional<media::PixelBuffer> decode_clipboard_image(const platform::ClipboardImageData& data) {
  auto format = media::sniff_format(data.bytes);
  if (!format || !media::is_decodable(*format) || media::format_mime_type(*format) != data.type) return std::nullopt;
  auto pixels = media::decode_rgba(data.bytes, *format);
  if (!pixels.ok()) return std::nullopt;
  return std::move(*pixels);
}

}  // namespace

Result<media::Bytes> pasted_picture_png(const media::PixelBuffer& pixels) {
  if (pixels.channels != 4 || pixels.data.size() < std::uint64_t(pixels.width) * pixels.height * 4)
    return err(CLIPBOARD_IMAGE_DAMAGED_TEXT);
  auto png = media::encode_png_rgba(pixels);
  if (!png.ok()) return err(image_error_text(png.error().text));
  return std::move(*png);
}

Result<ImportResult> paste_clipboard_task(Services& services, std::optional<std::int64_t> collection_id,
                                          std::uint64_t seq, std::optional<std::string> token) {
  platform::Clipboard* clipboard = services.clipboard;
  if (!clipboard) return err(clipboard_error_text({ClipboardErrorKind::ClipboardNotSupported, {}}));
  // The paste belongs to the library current as it begins: the clipboard's
  // owner may take seconds to answer, and the user may switch meanwhile.
  auto state = ZELVO_TRY(library_state(services));
  const std::optional<std::uint64_t> generation = library_generation(*state, seq);

  auto files = clipboard->read_file_uris();
  // An owner that did not answer in time will not answer the next read either.
  if (!files.ok() && files.error().kind == ClipboardErrorKind::ClipboardOccupied)
    return err(clipboard_error_text(files.error()));
  if (files.ok() && !files.value().empty()) {
    std::vector<std::string> paths;
    for (const auto& p : files.value()) paths.push_back(p.string());
    return import_files(*state, services.events, paths, collection_id, nullptr, generation);
  }

  std::optional<media::PixelBuffer> pixels;
  {
    auto data = clipboard->read_image_data();
    if (!data.ok() && data.error().kind == ClipboardErrorKind::ClipboardOccupied)
      return err(clipboard_error_text(data.error()));
    if (data.ok()) pixels = decode_clipboard_image(data.value());
  }
  if (pixels) {
    auto png = ZELVO_TRY(pasted_picture_png(*pixels));
    pixels.reset();  // import_image decodes the PNG again
    ImportResult result;
    Status imported = import_image(*state, png, {"png", PASTED_IMAGE_TITLE, "", collection_id, {}, generation}, result);
    if (!imported.ok()) result.failed.push_back(imported.error().text);
    return result;
  }

  auto text = clipboard->read_text();
  if (text.ok() && web::is_web_link(text.value())) {
    // Told at once, before the server answers: the page shows the link's
    // download from this first event on.
    auto progress = emit_link_progress(services.events, std::move(token), std::string(trim_white_space(text.value())));
    progress(0, false, 0);
    ImportResult result;
    import_from_link(*state, text.value(), collection_id, result, progress, {}, generation);
    return result;
  }
  return err(NO_IMAGE_ON_CLIPBOARD_TEXT);
}

Result<std::optional<std::string>> clipboard_link(Services& services, AppState& state) {
  std::string text;
  if (services.clipboard) {
    auto read = services.clipboard->read_text();
    if (read.ok()) text = std::string(trim_white_space(read.value()));
  }
  if (text.size() > CLIPBOARD_LINK_MAX_BYTES || !web::is_web_link(text)) return std::optional<std::string>();

  bool saved = false;
  {
    DbGuard db = ZELVO_TRY(lock_db(state));
    auto stmt = db.conn().prepare(CLIPBOARD_LINK_SQL);
    if (!stmt.ok()) return err(stmt.error().text);
    stmt->bind(1, std::string_view(text));
    auto row = stmt->step();
    if (!row.ok()) return err(row.error().text);
    saved = *row;
  }
  if (saved) return std::optional<std::string>();
  return std::optional<std::string>(text);
}

}  // namespace zelvo
