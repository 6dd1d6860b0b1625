#pragma once
// Keeps board writes in the order the page sent them. The page saves a
// board's document and its pictures' geometry without waiting for the
// previous call, and tasks may reach the db lock in any order; a write that
// was sent before one already applied would bring old state back. Each write
// carries its dispatch sequence number (stamped on the main thread in call
// order); under the db lock, a write older than the last one applied to the
// same target is skipped.
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace zelvo {

class BoardWriteOrder {
 public:
  enum class Target { BoardDoc, Placement };

  // True when the write may go ahead (and is then remembered as the latest);
  // false when a later write to the same target was applied already.
  // Sequence 0 means "not stamped": such a write always goes ahead and
  // leaves no mark.
  bool admit(Target target, std::uint64_t generation, std::int64_t id, std::uint64_t seq);

  // The one instance the board commands share.
  static BoardWriteOrder& shared();

 private:
  using Key = std::tuple<Target, std::uint64_t, std::int64_t>;
  std::mutex m_mutex;
  std::map<Key, std::uint64_t> m_last;
};

}  // namespace zelvo
