/*
 * Builds the files and helpers the import tests need: a temporary folder removed with its content,
 * whole-file write and read, and encoded test pictures produced through the media fixtures. Seeds
 * shift pixel values so pictures of one size still differ in bytes, which keeps them from being
 * duplicates of each other. HEIC and AVIF pictures are made by running heif-enc in a child process
 * on a JPEG written to a temporary folder. RecordingEvents keeps every emitted event under a mutex
 * so tests can read them while handlers emit from other threads.
 */
#include "import_fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "media/fixtures.h"

namespace zelvo::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "zelvo-imports-XXXXXX").string();
  // mkdtemp replaces the Xs in place, so the template lives in a mutable string; failure throws,
  // so no TempDir exists without its folder.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders that a test made unreadable must be readable again to be removed.
  for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(m_path, ec);
}

void write_file(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  // Truncates any existing file; the stream state checked after the write catches both open and
  // write failures.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

vips::VImage rgb_image(std::uint32_t w, std::uint32_t h, int seed) {
  auto px = fixtures::gradient(w, h, 3);
  // Adds seed × 37 to the third channel of each pixel, wrapping modulo 256 through the cast: seed
  // 1 turns a value of 250 into 31, and seed 0 leaves the gradient as it is.
  for (std::size_t i = 0; i < px.size(); i += 3) px[i + 2] = static_cast<std::uint8_t>(px[i + 2] + seed * 37);
  return fixtures::image(px, w, h, 3);
}

}  // namespace

Bytes jpeg_picture(std::uint32_t w, std::uint32_t h, int seed) {
  return fixtures::save(rgb_image(w, h, seed), ".jpg[Q=90]");
}
Bytes png_picture(std::uint32_t w, std::uint32_t h, int seed) { return fixtures::save(rgb_image(w, h, seed), ".png"); }

Bytes encoded_as(const char* suffix, std::uint32_t w, std::uint32_t h, int seed) {
  return fixtures::save(rgb_image(w, h, seed), suffix);
}

Bytes png_with_alpha(std::uint32_t w, std::uint32_t h, std::uint8_t alpha, std::uint8_t lowest_alpha) {
  auto px = fixtures::gradient(w, h, 4);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = alpha;
  // Overrides the alpha of the first pixel only, so a `lowest_alpha` below `alpha` makes that one
  // pixel the most transparent.
  px[3] = lowest_alpha;
  return fixtures::save(fixtures::image(px, w, h, 4), ".png");
}

Bytes bmp_picture(std::uint32_t w, std::uint32_t h) { return fixtures::bmp24(w, h); }

Bytes jpeg_with_orientation(std::uint32_t w, std::uint32_t h, int orientation) {
  return fixtures::jpeg_with_orientation(fixtures::image(fixtures::quadrants(w, h), w, h, 3), orientation);
}

Bytes heif_picture(std::uint32_t w, std::uint32_t h, bool avif) {
  TempDir dir;
  const auto jpg = dir / "in.jpg";
  const auto out = dir / (avif ? "out.avif" : "out.heic");
  write_file(jpg, jpeg_picture(w, h, 5));
  const pid_t pid = ::fork();
  // In the child, execlp replaces the process only on success; when heif-enc cannot be started,
  // _exit(127) ends the child without running the parent's cleanup, and the parent's status check
  // below turns that into an exception.
  if (pid == 0) {
    const char* q = "-q";
    if (avif)
      ::execlp("heif-enc", "heif-enc", "-A", q, "60", "-o", out.c_str(), jpg.c_str(), static_cast<char*>(nullptr));
    else
      ::execlp("heif-enc", "heif-enc", q, "60", "-o", out.c_str(), jpg.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Any abnormal end or non-zero exit throws; the output is read while `dir` still exists, and the
  // folder is removed when the function returns.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("heif-enc failed");
  return read_file(out);
}

void RecordingEvents::emit(const std::string& event, const Json& payload) {
  std::lock_guard lock(m_mutex);
  m_events.emplace_back(event, payload);
}

// Returns a copy taken under the lock, so callers may iterate it while other threads keep
// emitting.
std::vector<std::pair<std::string, Json>> RecordingEvents::events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

}  // namespace zelvo::testing
