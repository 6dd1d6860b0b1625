#pragma once
// Reading and hashing a batch's files a few ahead of the import, on the
// blocking pool. A re-import is nearly all reading and hashing (duplicates are
// known by their hash before any decode), and one file's hash is a serial
// chain, so several files are hashed at once while the batch takes them in
// order. Only plain files of moderate size are read ahead; converted pictures
// and very large files are read when the batch reaches them, as before.
//
// The batch never waits on a job that has not started: it takes such a file
// over and reads it itself, so a busy pool costs speed, never a deadlock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/imports/read_image_file.h"
#include "core/result.h"
#include "core/runtime.h"

namespace zelvo {

// One file of the batch, read (or failed to read) and hashed.
struct ReadFile {
  Status read = ok_status();  // the read's failure text, or "out of memory"
  ImageFile file;
  std::string hash;  // content_hash of file.bytes; empty when the read failed
};

class ReadAhead {
 public:
  static constexpr std::size_t FILES_AHEAD = 4;
  static constexpr std::uint64_t FILE_MAX = 64ull << 20;    // larger files are read in turn
  static constexpr std::uint64_t BYTES_AHEAD = 256ull << 20;  // at most this much read ahead at once

  // pool may be null: then every file is read when taken.
  ReadAhead(const std::vector<std::string>& paths, Runtime* pool);
  ~ReadAhead();  // waits for reads still running
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next file, in the order of paths; reads it here when no job has.
  ReadFile take();
  // Hands a finished file's buffer back for the next reads.
  void give_back(ReadFile&& done);

 private:
  struct Slot;
  struct Spares;
  void schedule();

  const std::vector<std::string>& m_paths;
  Runtime* m_pool;
  std::size_t m_next = 0;       // the next index taken
  std::size_t m_scheduled = 0;  // every index below this has a slot (or was passed over)
  std::uint64_t m_bytes_ahead = 0;
  std::deque<std::shared_ptr<Slot>> m_ahead;  // slots for m_next .. m_scheduled - 1
  std::shared_ptr<Spares> m_spares;
};

// Reads and hashes one file into `out` (reusing its buffer).
void read_and_hash(const std::string& path, ReadFile& out);

}  // namespace zelvo
