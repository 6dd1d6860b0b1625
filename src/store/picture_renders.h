#pragma once
// The picture server answers a TIFF original with a PNG rendering, and each
// rendering is a full decode and encode: for a scanned page hundreds of
// megabytes and seconds. A held arrow key in the viewer asks for a new one
// about nine times a second, so renderings are bounded here:
//   - at most a few are made at once, and the file is read only then;
//   - of the requests waiting, the newest goes first: the picture on screen is
//     the one asked for last, and it must not wait behind those stepped past;
//   - requests for a file that is being rendered wait for that rendering;
//   - the last renderings are kept a short while, bounded by their total
//     bytes, keyed by the file's path, modification time and size (a file
//     changed in place is rendered anew).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/picture.h"
#include "store/picture_server.h"

namespace zelvo {

// At most `slots` holders of a pass at once. A caller finding none free waits;
// a freed slot goes to the caller that came last.
class RenderGate {
 public:
  explicit RenderGate(int slots) : m_free(slots) {}
  RenderGate(const RenderGate&) = delete;
  RenderGate& operator=(const RenderGate&) = delete;

  class Pass {
   public:
    explicit Pass(RenderGate* gate) : m_gate(gate) {}
    Pass(Pass&& other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    Pass& operator=(Pass&&) = delete;
    ~Pass() {
      if (m_gate) m_gate->leave();
    }

   private:
    RenderGate* m_gate;
  };

  // Blocks until the caller holds a slot.
  Pass enter();
  // Callers waiting for a slot.
  std::size_t waiting() const;

 private:
  struct Waiter {
    std::condition_variable wake;
    bool admitted = false;
  };
  void leave();

  mutable std::mutex m_mutex;
  int m_free;
  std::vector<Waiter*> m_waiting;  // in order of arrival; the last is let in first
};

// The file a rendering is made from, as it was when asked for.
struct RenderKey {
  std::string path;
  std::int64_t mtime_ns = 0;
  std::int64_t size = 0;
  bool operator==(const RenderKey&) const = default;
};

struct RenderLimits {
  // Renderings made at once: two of a 24-megapixel scan at once already hold
  // twice the memory of one, and take as long as two made in turn.
  int slots = 1;
  std::size_t kept_bytes = 160u << 20;         // renderings kept, in total
  std::chrono::milliseconds kept_for{60'000};  // how long one is reused
};

class PictureRenders {
 public:
  using Clock = std::chrono::steady_clock;
  // TIFF bytes to PNG bytes; the real one is media::render_tiff_as_png.
  using TiffToPng = std::function<Result<media::Bytes>(std::span<const std::uint8_t>)>;

  explicit PictureRenders(RenderLimits limits, TiffToPng render, std::function<Clock::time_point()> now = Clock::now);
  PictureRenders(const PictureRenders&) = delete;
  PictureRenders& operator=(const PictureRenders&) = delete;

  // The answer for `key`: a fresh rendering kept from before, the one being made
  // for another request, or `make()` run once a slot is free. Only 200 answers
  // are kept.
  PictureResponse answer(const RenderKey& key, const std::function<PictureResponse()>& make);

  Result<media::Bytes> render(std::span<const std::uint8_t> tiff) const { return m_render(tiff); }
  // Requests waiting for a slot or for a rendering being made for another.
  std::size_t waiting() const { return m_gate.waiting() + m_joined.load(); }

 private:
  struct Kept {
    RenderKey key;
    PictureResponse answer;
    Clock::time_point made;
  };
  struct Flight {
    RenderKey key;
    std::shared_future<PictureResponse> answer;
  };
  const PictureResponse* find_kept(const RenderKey& key);
  void keep(const RenderKey& key, const PictureResponse& answer);

  const RenderLimits m_limits;
  const TiffToPng m_render;
  const std::function<Clock::time_point()> m_now;
  RenderGate m_gate;
  std::mutex m_mutex;
  std::deque<Kept> m_kept;  // oldest use first
  std::size_t m_kept_bytes = 0;
  std::vector<Flight> m_flights;
  std::atomic<std::size_t> m_joined{0};
};

// The program's one set of renderings, used by the picture server.
PictureRenders& picture_renders();

}  // namespace zelvo
