#pragma once
// Writing a whole file so that it is never seen half written: the bytes go to
// a hidden temporary file in the same folder, are flushed, and only then does
// that file take its name, in one step. Until then the name holds what it
// held before (an earlier file, or nothing); a write that fails removes the
// temporary file again.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zelvo {

// Writes all of `bytes` to `fd`, going on after interruptions. The error is
// the operating system's text.
Status write_all(int fd, std::string_view bytes);

// Replaces the file the user chose, under a hidden temporary name of its own
// beside it. A link in its place is followed, so the file it leads to is the
// one replaced. A file this process may not write is refused, as writing it
// in place would be. The new file keeps the permission bits of the one it
// replaces; a new one gets the usual ones under the umask.
Status replace_file(const std::filesystem::path& target, std::string_view bytes);

// The same through a fixed temporary name, which the owner of the folder
// sweeps after a run killed part-way; a file left there is written over.
Status replace_file_through(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view bytes);

// A new file that must replace nothing: filled under a hidden temporary name
// (".<name>.<random>.tmp") in a folder the caller holds open, then given a
// name that nothing holds. A run killed before that leaves only the hidden
// file, which nothing takes for a finished one.
class NewFile {
 public:
  // Makes the temporary file in `dir` (an open folder that stays open while
  // this lives), named after `name`, readable and writable by the owner only.
  static Result<NewFile> create_in(int dir, std::string_view name);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&&) = delete;
  // Removes the temporary file unless it was given its name.
  ~NewFile();

  int fd() const { return m_fd; }
  // Flushes the bytes to disk and closes the file; the error is the operating
  // system's text (a network file system may report a failed write only here).
  Status finish();
  // Gives the finished file `name` unless something holds that name by now, a
  // link included (false then; it keeps its temporary name for another try).
  Result<bool> take_name(std::string_view name);

 private:
  NewFile(int dir, int fd, std::string temp) : m_dir(dir), m_fd(fd), m_temp(std::move(temp)) {}
  int m_dir;
  int m_fd;
  std::string m_temp;  // empty once the file has its name
};

}  // namespace zelvo
