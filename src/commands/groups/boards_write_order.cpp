#include "commands/groups/boards_write_order.h"

namespace zelvo {

bool BoardWriteOrder::admit(Target target, std::uint64_t generation, std::int64_t id, std::uint64_t seq) {
  if (seq == 0) return true;
  std::lock_guard lock(m_mutex);
  auto [it, inserted] = m_last.try_emplace(Key{target, generation, id}, seq);
  if (inserted) return true;
  // Equal numbers are one call writing the same placement twice.
  if (seq < it->second) return false;
  it->second = seq;
  return true;
}

BoardWriteOrder& BoardWriteOrder::shared() {
  static BoardWriteOrder order;
  return order;
}

}  // namespace zelvo
