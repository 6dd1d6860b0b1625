#include "commands/imports/read_ahead.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <new>

#include "commands/imports/content_hash.h"
#include "commands/imports/image_files.h"
#include "media/heif_convert.h"

namespace zelvo {
namespace {

// How far past the batch's place files are looked at for reading ahead.
constexpr std::size_t LOOK_AHEAD = 4 * ReadAhead::FILES_AHEAD;

}  // namespace

struct ReadAhead::Slot {
  std::string path;
  bool job = false;  // read by a pool job unless the batch takes it first
  std::uint64_t size = 0;
  std::atomic<bool> claimed{false};  // whoever sets it first reads the file
  std::mutex mutex;
  std::condition_variable ready;
  bool done = false;
  ReadFile out;
};

// Buffers of finished files, so a batch does not allocate and fault in a
// camera-size buffer for every file.
struct ReadAhead::Spares {
  std::mutex mutex;
  std::vector<ImageFile> files;
  ImageFile take() {
    std::lock_guard lock(mutex);
    if (files.empty()) return {};
    ImageFile f = std::move(files.back());
    files.pop_back();
    return f;
  }
  void put(ImageFile&& f) {
    std::lock_guard lock(mutex);
    if (files.size() <= FILES_AHEAD) files.push_back(std::move(f));
  }
};

void read_and_hash(const std::string& path, ReadFile& out) {
  out.hash.clear();
  try {
    out.read = read_image_file_into(path, ReadPurpose::Import, out.file);
    if (out.read.ok()) out.hash = content_hash(out.file.bytes);
  } catch (const std::bad_alloc&) {
    out.file = ImageFile{};
    out.read = err("out of memory");
  }
}

ReadAhead::ReadAhead(const std::vector<std::string>& paths, Runtime* pool)
    : m_paths(paths), m_pool(pool), m_spares(std::make_shared<Spares>()) {}

ReadAhead::~ReadAhead() {
  for (auto& slot : m_ahead) {
    if (!slot->job || !slot->claimed.exchange(true)) continue;  // never started: nobody will
    std::unique_lock lock(slot->mutex);
    slot->ready.wait(lock, [&] { return slot->done; });
  }
}

void ReadAhead::schedule() {
  std::size_t jobs = 0;
  for (const auto& slot : m_ahead) jobs += slot->job;
  while (m_scheduled < m_paths.size() && m_scheduled < m_next + LOOK_AHEAD) {
    auto slot = std::make_shared<Slot>();
    slot->path = m_paths[m_scheduled];
    if (m_pool && jobs < FILES_AHEAD) {
      struct stat st {};
      // Converted pictures are decoded to be hashed: too heavy to run several at once.
      const bool plain = ::stat(slot->path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                         std::uint64_t(st.st_size) <= FILE_MAX && !media::is_converted_ext(lower_ext(slot->path));
      if (plain && m_bytes_ahead + std::uint64_t(st.st_size) > BYTES_AHEAD) break;  // wait for room
      if (plain) {
        slot->job = true;
        slot->size = std::uint64_t(st.st_size);
        m_bytes_ahead += slot->size;
        ++jobs;
        m_pool->spawn_blocking([slot, spares = m_spares] {
          if (slot->claimed.exchange(true)) return;
          ReadFile read;
          read.file = spares->take();
          read_and_hash(slot->path, read);
          {
            std::lock_guard lock(slot->mutex);
            slot->out = std::move(read);
            slot->done = true;
          }
          slot->ready.notify_all();
        });
      }
    } else if (m_pool) {
      break;  // enough jobs running; this file gets one when a slot frees
    }
    m_ahead.push_back(std::move(slot));
    ++m_scheduled;
  }
}

ReadFile ReadAhead::take() {
  schedule();
  if (m_ahead.empty()) {
    // Only when taken past the end: the read then fails like a missing file.
    auto slot = std::make_shared<Slot>();
    slot->path = m_next < m_paths.size() ? m_paths[m_next] : std::string();
    m_ahead.push_back(std::move(slot));
    ++m_scheduled;
  }
  std::shared_ptr<Slot> slot = std::move(m_ahead.front());
  m_ahead.pop_front();
  ++m_next;
  ReadFile out;
  if (slot->job) m_bytes_ahead -= slot->size;
  if (!slot->job || !slot->claimed.exchange(true)) {
    // Not started yet: the next files get their jobs first, then this one is read here.
    schedule();
    out.file = m_spares->take();
    read_and_hash(slot->path, out);
    return out;
  }
  {
    std::unique_lock lock(slot->mutex);
    slot->ready.wait(lock, [&] { return slot->done; });
    out = std::move(slot->out);
  }
  schedule();
  return out;
}

void ReadAhead::give_back(ReadFile&& done) { m_spares->put(std::move(done.file)); }

}  // namespace zelvo
