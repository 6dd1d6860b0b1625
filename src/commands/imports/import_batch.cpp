#include "commands/imports/import_batch.h"

#include <glib.h>
#include <sys/stat.h>

#include <new>

#include "commands/imports/image_files.h"
#include "commands/imports/import_image.h"
#include "commands/imports/read_ahead.h"

namespace zelvo {
namespace {

bool is_utf8(const std::string& s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

// The name a failure is reported under.
std::string display_name(const std::string& path) {
  auto name = path_file_name(path);
  if (!name || !is_utf8(*name)) return "image";
  return *name;
}

// The file's name without its last extension: the proposed title.
std::string stem_title(const std::string& path) {
  auto name = path_file_name(path);
  if (!name) return {};
  const auto dot = name->rfind('.');
  std::string stem = (dot == std::string::npos || dot == 0) ? *name : name->substr(0, dot);
  return is_utf8(stem) ? stem : std::string();
}

void emit_progress(EventSink* events, std::size_t done, std::size_t total) {
  if (events) events->emit(IMPORT_PROGRESS_EVENT, progress_payload(done, total));
}

// A named file that is no picture is worth a word; missing paths, folders and
// hidden files named directly are not.
bool is_unsupported_direct_file(const std::string& path, const std::string& name) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!name.empty() && name.front() == '.') return false;
  return !is_importable_ext(path);
}

// Imports one file already read and hashed; the failure text without the name.
Status import_one(AppState& state, const std::string& path, std::optional<std::int64_t> collection_id,
                  std::optional<std::uint64_t> generation, const ReadFile& read, ImportResult& result) {
  ZELVO_TRY(read.read);
  ImportInfo info{read.file.ext, stem_title(path), {}, collection_id, read.hash, generation};
  return import_image(state, read.file.bytes, info, result);
}

}  // namespace

std::string switched_failure(std::size_t files) {
  return std::to_string(files) + (files == 1 ? " file: " : " files: ") + WORKSPACE_SWITCHED_TEXT;
}

Json progress_payload(std::size_t done, std::size_t total) {
  Json p = Json::object();
  p["done"] = done;
  p["total"] = total;
  return p;
}

ImportResult import_files(AppState& state, EventSink* events, const std::vector<std::string>& paths,
                          std::optional<std::int64_t> collection_id, Runtime* pool,
                          std::optional<std::uint64_t> generation) {
  // After a switch the remaining pictures fail rather than land in the other
  // library (whose collection ids and Trash are unrelated).
  if (!generation) generation = library_generation(state);

  std::vector<std::string> files, not_entered;
  for (const auto& path : paths) collect_image_files(path, 0, files, not_entered);

  ImportResult result;
  for (const auto& path : paths) {
    auto name = path_file_name(path);
    std::string shown = name && is_utf8(*name) ? *name : std::string();
    if (is_unsupported_direct_file(path, shown)) result.failed.push_back(shown + ": " + UNSUPPORTED_TYPE_TEXT);
  }
  // The user may delete a source believing all of it is in.
  result.failed.insert(result.failed.end(), not_entered.begin(), not_entered.end());

  // A poisoned lock is no switch: its imports fail with their own text.
  auto switched = [&] {
    const auto now = library_generation(state);
    return now && now != generation;
  };
  const std::size_t total = files.size();
  // Files are read and hashed a few ahead on the pool; their buffers are reused.
  ReadAhead reads(files, pool);
  std::size_t done = 0;
  for (; done < total && !switched(); ++done) {
    emit_progress(events, done, total);
    if (switched()) break;  // the switch may have followed this very event
    const std::string& path = files[done];
    ReadFile read = reads.take();
    Status imported = ok_status();
    try {
      imported = import_one(state, path, collection_id, generation, read, result);
    } catch (const std::bad_alloc&) {
      // One oversized picture fails alone; the batch goes on.
      read.file = ImageFile{};
      imported = err("out of memory");
    }
    if (!imported.ok() && imported.error().text == WORKSPACE_SWITCHED_TEXT) break;
    if (!imported.ok()) result.failed.push_back(display_name(path) + ": " + imported.error().text);
    reads.give_back(std::move(read));
  }
  // The reads not started are dropped with `reads`; nothing of the batch
  // reaches the page of the library switched to.
  if (done < total) {
    result.failed.push_back(switched_failure(total - done));
    return result;
  }
  emit_progress(events, total, total);
  return result;
}

}  // namespace zelvo
