#include "commands/groups/boards_write_order.h"

#include <algorithm>
#include <unordered_set>

namespace zelvo {
namespace {

// Below this the table is never swept: a listing of placements would cost
// more than the entries it could free.
constexpr std::size_t FEWEST_TO_SWEEP = 256;

}  // namespace

bool BoardWriteOrder::admit(Target target, std::uint64_t generation, std::int64_t id, std::uint64_t seq) {
  if (seq == 0) return true;
  std::lock_guard lock(m_mutex);
  if (generation != m_generation) {
    // Ids start again in every library: what was kept for another is of no use.
    m_last.clear();
    m_size_after_sweep = 0;
    m_generation = generation;
  }
  auto [it, inserted] = m_last.try_emplace(Key{target, id}, seq);
  if (inserted) return true;
  // Equal numbers are one call writing the same placement twice.
  if (seq < it->second) return false;
  it->second = seq;
  return true;
}

void BoardWriteOrder::forget(Target target, std::uint64_t generation, std::span<const std::int64_t> ids) {
  std::lock_guard lock(m_mutex);
  if (generation != m_generation) return;
  for (auto id : ids) m_last.erase(Key{target, id});
}

bool BoardWriteOrder::wants_sweep() {
  std::lock_guard lock(m_mutex);
  return m_last.size() > std::max(FEWEST_TO_SWEEP, 2 * m_size_after_sweep);
}

void BoardWriteOrder::keep_placements(std::uint64_t generation, std::span<const std::int64_t> live) {
  const std::unordered_set<std::int64_t> existing(live.begin(), live.end());
  std::lock_guard lock(m_mutex);
  if (generation != m_generation) return;
  std::erase_if(m_last, [&](const auto& entry) {
    return entry.first.first == Target::Placement && !existing.contains(entry.first.second);
  });
  m_size_after_sweep = m_last.size();
}

std::size_t BoardWriteOrder::size() {
  std::lock_guard lock(m_mutex);
  return m_last.size();
}

BoardWriteOrder& BoardWriteOrder::shared() {
  static BoardWriteOrder order;
  return order;
}

}  // namespace zelvo
