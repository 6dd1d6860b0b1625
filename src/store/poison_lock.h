#pragma once
// Locks that remember a failure. When a task unwinds (an exception passes
// through) while it holds one of these locks, the lock is marked poisoned and
// stays so for the life of the process: every later attempt to take it fails
// with POISONED_LOCK_TEXT, and the caller holds nothing.
#include <atomic>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "core/result.h"

namespace zelvo {

inline constexpr const char* POISONED_LOCK_TEXT = "poisoned lock: another task failed inside";

// A value under a mutual-exclusion lock.
template <class T>
class PoisonMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& o) noexcept : m_owner(std::exchange(o.m_owner, nullptr)), m_uncaught(o.m_uncaught) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (!m_owner) return;
      if (std::uncaught_exceptions() > m_uncaught) m_owner->m_poisoned.store(true);
      m_owner->m_mutex.unlock();
    }
    T& operator*() const { return m_owner->m_value; }
    T* operator->() const { return &m_owner->m_value; }

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex* owner) : m_owner(owner), m_uncaught(std::uncaught_exceptions()) {}
    PoisonMutex* m_owner;
    int m_uncaught;
  };

  explicit PoisonMutex(T value) : m_value(std::move(value)) {}

  Result<Guard> lock() {
    m_mutex.lock();
    if (m_poisoned.load()) {
      m_mutex.unlock();
      return err(POISONED_LOCK_TEXT);
    }
    return Guard(this);
  }
  bool poisoned() const { return m_poisoned.load(); }

 private:
  std::mutex m_mutex;
  std::atomic<bool> m_poisoned{false};
  T m_value;
};

// A value under a read-write lock (many readers or one writer).
template <class T>
class PoisonRwLock {
 public:
  explicit PoisonRwLock(T value) : m_value(std::move(value)) {}

  // A copy of the value, taken under the read lock; the error text when poisoned.
  Result<T> read_copy() const {
    std::shared_lock lock(m_mutex);
    if (m_poisoned.load()) return err(POISONED_LOCK_TEXT);
    return m_value;
  }
  // Replaces the value under the write lock. The only thing done while the
  // lock is held is a move, so a writer that unwinds inside poisons it.
  Status write(T value) {
    std::unique_lock lock(m_mutex);
    if (m_poisoned.load()) return err(POISONED_LOCK_TEXT);
    try {
      m_value = std::move(value);
    } catch (...) {
      m_poisoned.store(true);
      throw;
    }
    return ok_status();
  }
  bool poisoned() const { return m_poisoned.load(); }

 private:
  mutable std::shared_mutex m_mutex;
  std::atomic<bool> m_poisoned{false};
  T m_value;
};

}  // namespace zelvo
