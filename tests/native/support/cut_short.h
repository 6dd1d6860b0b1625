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
#include <vector>

#include "store/library_db.h"
#include "store/registry.h"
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

// File-size limits for a step that adds a library to `registry`: cuts in the
// save of the list one library longer, and in the making of its database.
inline std::vector<rlim_t> limits_around_adding_a_library(const Registry& registry) {
  std::vector<rlim_t> limits{1024, 4096, 65536};
  const std::size_t list_size = registry_json_text(registry).size();
  for (rlim_t limit = list_size; limit <= list_size + 240; limit += 8) limits.push_back(limit);
  return limits;
}

// The library folders under `data_dir` that no entry of `listed` names.
inline std::vector<std::string> unlisted_library_folders(const std::filesystem::path& data_dir, const Registry& listed) {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(data_dir / "Libraries", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string id = it->path().filename().string();
    if (!listed.find(id)) out.push_back(id);
  }
  return out;
}

}  // namespace zelvo::testing
