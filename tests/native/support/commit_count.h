#pragma once
// Counts the commits of the current library's connection while it lives: a
// command that writes a list should flush to disk once, not once per entry.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "store/app_state.h"

namespace zelvo::testing {

class CommitCount {
 public:
  explicit CommitCount(AppState& state) : m_state(state) { set_hook(&m_commits); }
  ~CommitCount() { set_hook(nullptr); }
  CommitCount(const CommitCount&) = delete;
  CommitCount& operator=(const CommitCount&) = delete;

  // Commits since the last call (or since the count began).
  int take() { return std::exchange(m_commits, 0); }

 private:
  void set_hook(int* count) {
    auto db = lock_db(m_state);
    ASSERT_TRUE(db.ok()) << db.error().text;
    using Hook = int (*)(void*);
    Hook counting = [](void* n) { return ++*static_cast<int*>(n), 0; };
    sqlite3_commit_hook(db->conn().raw(), count ? counting : nullptr, count);
  }

  AppState& m_state;
  int m_commits = 0;
};

}  // namespace zelvo::testing
