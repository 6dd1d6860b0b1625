#pragma once
// Keeps board writes in the order the page sent them. The page saves a
// board's document and its pictures' geometry without waiting for the
// previous call, and tasks may reach the db lock in any order; a write that
// was sent before one already applied would bring old state back. Each write
// carries its dispatch sequence number (stamped on the main thread in call
// order); under the db lock, a write older than the last one applied to the
// same target is skipped. The table holds the targets of the library that is
// open, and is swept of placements that no longer exist (their picture was
// deleted forever, which no board command sees) each time it has doubled, so
// it grows with the library, not with the time the program runs. Letting go
// is safe because a library never gives a board or placement id again: a late
// write for a target let go of finds no row.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <utility>

namespace zelvo {

class BoardWriteOrder {
 public:
  enum class Target { BoardDoc, Placement };

  // True when the write may go ahead (and is then remembered as the latest);
  // false when a later write to the same target was applied already.
  // Sequence 0 means "not stamped": such a write always goes ahead and
  // leaves no mark. A write to another library (`generation`) than the last
  // one starts the table afresh.
  bool admit(Target target, std::uint64_t generation, std::int64_t id, std::uint64_t seq);

  // Lets go of targets that are gone: removed pictures, a deleted board.
  void forget(Target target, std::uint64_t generation, std::span<const std::int64_t> ids);

  // Whether the table has doubled since it last held only live placements:
  // the caller then lists the placements that exist and calls keep_placements.
  bool wants_sweep();
  // Lets go of every placement not in `live`.
  void keep_placements(std::uint64_t generation, std::span<const std::int64_t> live);

  // How many targets are remembered.
  std::size_t size();

  // The one instance the board commands share.
  static BoardWriteOrder& shared();

 private:
  using Key = std::pair<Target, std::int64_t>;
  std::mutex m_mutex;
  std::uint64_t m_generation = 0;
  std::map<Key, std::uint64_t> m_last;
  std::size_t m_size_after_sweep = 0;
};

}  // namespace zelvo
