#pragma once
// Files of a save while they are in flight, and what a killed run leaves of
// them. A save's file is written under a hidden "writing" name and takes its
// own name only once its row is committed; before its row is deleted it is
// moved to a hidden "deleting" name and removed after. So a run killed at any
// moment leaves at most hidden files, and the row tells which way each goes:
// opening the library puts a written file in place when its row exists and
// brings a deleting one back when its row is still there; every other hidden
// file of ours is removed.
#include <filesystem>

#include "core/result.h"
#include "store/sqlite.h"

namespace zelvo {

// ".<name>.tmp" beside `path`.
std::filesystem::path writing_name(const std::filesystem::path& path);
// ".<name>.gone" beside `path`.
std::filesystem::path deleting_name(const std::filesystem::path& path);

struct SweepCounts {
  int placed = 0;    // written files whose row exists, put in place
  int restored = 0;  // deleting files whose row exists, put back
  int removed = 0;   // leftovers without a row, removed
};

// Finishes or undoes, in the library's `originals` and `thumbs`, what a killed
// run left half done. Runs before the connection is shared. A folder that
// cannot be read is passed over, and one whose listing fails part-way is swept
// as far as it was listed; a database error ends the sweep with it.
Result<SweepCounts> sweep_library_leftovers(db::Connection& conn, const std::filesystem::path& library_dir);

// The registry's temporary file left by a killed save: the registry itself
// was never replaced by it, so it is only removed.
void sweep_registry_leftover(const std::filesystem::path& data_dir);

}  // namespace zelvo
