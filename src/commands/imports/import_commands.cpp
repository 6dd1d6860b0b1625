#include "commands/imports/import_commands.h"

#include <charconv>
#include <new>
#include <optional>
#include <string_view>

#include "commands/imports/import_batch.h"
#include "commands/imports/import_image.h"
#include "commands/imports/previews.h"
#include "core/error_text.h"
#include "core/file_uri.h"
#include "core/runtime.h"
#include "platform/dialogs.h"

namespace zelvo {
namespace {

Answer import_bytes(CommandContext& ctx) {
  if (!ctx.call.raw) return err(RAW_BODY_EXPECTED_TEXT);
  const std::string ext = ctx.header("x-ext").value_or("png");
  const std::string title = ctx.header("x-title").value_or(PASTED_IMAGE_TITLE);
  std::optional<std::int64_t> collection_id;
  if (auto c = ctx.header("x-collection")) collection_id = parse_collection_header(*c);

  auto state = ZELVO_TRY(library_state(ctx.services));
  const auto* data = reinterpret_cast<const std::uint8_t*>(ctx.call.body.data());
  ImportResult result;
  // The workspace the paste was asked in: a large paste's bytes are read
  // before it runs, and a switch may have run meanwhile.
  const auto generation = library_generation(*state, ctx.call.seq);
  Status imported = import_image(*state, std::span(data, ctx.call.body.size()),
                                 {ext, title, {}, collection_id, {}, generation}, result);
  if (!imported.ok()) result.failed.push_back(imported.error().text);
  return serialize_import_result(result);
}

// The batch of import_paths and pick_and_import, for the workspace the call
// (`seq`) was asked in; runs on the blocking pool.
Answer import_paths_task(Services& services, const std::vector<std::string>& paths,
                         std::optional<std::int64_t> collection_id, std::uint64_t seq) {
  auto state = ZELVO_TRY(library_state(services));
  return serialize_import_result(import_files(*state, services.events, paths, collection_id, services.runtime,
                                              library_generation(*state, seq)));
}

// The page's paths as they were dropped: a name that is not UTF-8 comes as its
// "file:" URI; one that names no local file is left out.
std::vector<std::string> paths_from_page(const std::vector<std::string>& sent) {
  std::vector<std::string> paths;
  for (const auto& text : sent)
    if (auto path = path_from_page(text)) paths.push_back(std::move(*path));
  return paths;
}

Answer import_paths(CommandContext& ctx) {
  auto paths = paths_from_page(ZELVO_TRY(ctx.args.strings("paths")));
  auto collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  return import_paths_task(ctx.services, paths, collection_id, ctx.call.seq);
}

// Runs the chosen files' batch on this thread (of the blocking pool).
Answer run_batch(Services& services, const std::vector<std::string>& paths,
                 std::optional<std::int64_t> collection_id, std::uint64_t seq) {
  try {
    return import_paths_task(services, paths, collection_id, seq);
  } catch (const std::bad_alloc&) {
    return err(shell_error_text("out of memory while importing"));
  } catch (const std::exception& e) {
    return err(shell_error_text(std::string("import failed: ") + e.what()));
  }
}

Answer pick_and_import(CommandContext& ctx) {
  auto collection_id = ZELVO_TRY(ctx.args.opt_integer("collectionId"));
  if (!ctx.services.dialogs) return err(shell_error_text("file dialogs are not available"));
  const platform::FileFilter filter{
      IMPORT_DIALOG_FILTER, {"jpg", "jpeg", "png", "gif", "webp", "bmp", "tif", "tiff", "heic", "heif", "avif"}};
  auto chosen = ZELVO_TRY(ctx.services.dialogs->open_files(IMPORT_DIALOG_TITLE, filter));
  // An entry that is no file on this machine is dropped; the others are imported.
  std::vector<std::string> paths;
  for (const auto& uri : chosen)
    if (auto path = local_file_path(uri)) paths.push_back(std::move(*path));
  // Cancelled, or nothing local chosen: no batch, no progress event.
  if (paths.empty()) return serialize_import_result(ImportResult{});
  return run_batch(ctx.services, paths, collection_id, ctx.call.seq);
}

Answer peek_images_command(CommandContext& ctx) {
  // Not filtered: each path keeps its place in the answer.
  std::vector<std::string> paths;
  for (const auto& text : ZELVO_TRY(ctx.args.strings("paths"))) paths.push_back(path_from_page(text).value_or(""));
  return peek_images(paths);
}

}  // namespace

Result<std::shared_ptr<AppState>> library_state(Services& services) {
  auto state = services.state ? services.state->get() : nullptr;
  if (!state) return err(shell_error_text(NO_LIBRARY_TEXT));
  return state;
}

std::optional<std::int64_t> parse_collection_header(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

void register_import_commands(CommandTable& table) {
  table.add({"import_bytes", Runs::TaskPool, NeedsState::No, import_bytes, Workspace::Own});
  table.add({"import_paths", Runs::TaskPool, NeedsState::No, import_paths, Workspace::Own});
  // The dialog and the batch after it may take minutes: never on a task worker.
  table.add({"pick_and_import", Runs::TaskPool, NeedsState::No, pick_and_import, Workspace::Own});
  table.add({"peek_images", Runs::Task, NeedsState::No, peek_images_command});
}

}  // namespace zelvo
