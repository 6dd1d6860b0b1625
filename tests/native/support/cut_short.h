#pragma once
// A command cut short at each of its database writes in turn: run in a forked
// child that a kill ends at its first write past the library journal's end
// plus an offset, the offset growing until a run is not cut at all. The
// journal only grows between checkpoints, and each commit appends its pages to
// it, so the kills land inside and between every commit the command makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "store/library_db.h"
#include "support/child_process.h"

namespace zelvo::testing {

// Bytes the limit moves on by from one run to the next: well under a journal
// frame (a page and its header), so every frame's writes are cut.
inline constexpr rlim_t CUT_SHORT_STEP = 1024;
// Runs before giving up on a command that is never let finish.
inline constexpr int CUT_SHORT_RUNS_MAX = 400;

// `prepare()` sets the case up again (in this process) before each run;
// `step()` runs the command in the child on this thread and answers "done"
// when it ended normally, else its error; `check()` judges what each run left
// (cut or not). Expects at least one cut run and a last run that finished.
template <class Prepare, class Step, class Check>
void cut_short_at_each_write(const std::filesystem::path& library_dir, Prepare prepare, Step step, Check check) {
  const std::filesystem::path journal = library_dir / (std::string(DB_FILE) + "-wal");
  int cut = 0;
  bool finished = false;
  for (int run = 0; run < CUT_SHORT_RUNS_MAX && !finished; ++run) {
    prepare();
    std::error_code ec;
    const auto size = std::filesystem::file_size(journal, ec);
    ASSERT_FALSE(ec) << journal << ": " << ec.message();
    const rlim_t limit = static_cast<rlim_t>(size) + static_cast<rlim_t>(run) * CUT_SHORT_STEP;
    SCOPED_TRACE("writes cut at journal byte " + std::to_string(limit));
    const std::string ended = in_child({.file_size_limit = limit, .killed_at_limit = true}, step);
    if (ended == "done") {
      finished = true;
    } else {
      // SIGXFSZ ends the child; an error answered instead would be a write refused, not a kill.
      EXPECT_EQ(ended, "the child ended with status " + std::to_string(SIGXFSZ)) << "run " << run;
      ++cut;
    }
    check();
  }
  EXPECT_GT(cut, 0) << "no write was cut";
  EXPECT_TRUE(finished) << "no run finished within " << CUT_SHORT_RUNS_MAX << " runs";
}

}  // namespace zelvo::testing
