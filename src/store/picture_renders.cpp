/*
 * Bounds TIFF renderings. RenderGate hands out a fixed number of slots and gives a freed slot to
 * the newest waiter. PictureRenders works under its own mutex: it first looks for a fresh kept
 * answer, then joins a rendering already in flight for an equal key. Otherwise it registers a
 * flight, runs make() while holding a gate pass, keeps a 200 answer and resolves the flight's
 * future for everyone who joined.
 */
#include "store/picture_renders.h"

#include <algorithm>
#include <new>

#include "media/encode.h"

namespace zelvo {

RenderGate::Pass RenderGate::enter() {
  std::unique_lock lock(m_mutex);
  if (m_free > 0) {
    --m_free;
    return Pass(this);
  }
  Waiter me;
  m_waiting.push_back(&me);
  // `me` lives on this frame. leave() sets `admitted` and notifies while holding m_mutex, so the
  // frame is still alive when notified and cannot return before leave() releases the lock. The
  // predicate also absorbs spurious wakeups.
  me.wake.wait(lock, [&] { return me.admitted; });
  return Pass(this);
}

void RenderGate::leave() {
  std::lock_guard lock(m_mutex);
  if (m_waiting.empty()) {
    ++m_free;
    return;
  }
  // The slot passes straight to the newest waiter, so no caller arriving
  // meanwhile can take it first.
  Waiter* next = m_waiting.back();
  m_waiting.pop_back();
  // m_free is not raised here, because the slot passes from the leaving holder to this waiter
  // directly.
  next->admitted = true;
  next->wake.notify_one();
}

std::size_t RenderGate::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting.size();
}

PictureRenders::PictureRenders(RenderLimits limits, TiffToPng render, std::function<Clock::time_point()> now)
    : m_limits(limits), m_render(std::move(render)), m_now(std::move(now)), m_gate(limits.slots) {}

const PictureResponse* PictureRenders::find_kept(const RenderKey& key) {
  const auto now = m_now();
  std::erase_if(m_kept, [&](const Kept& k) {
    // Entries at least kept_for old are swept, and m_kept_bytes stays the sum of the kept bodies.
    // With 60 s, an entry made at t is gone from t+60 s on.
    bool stale = now - k.made >= m_limits.kept_for;
    if (stale) m_kept_bytes -= k.answer.body.size();
    return stale;
  });
  auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.key == key; });
  if (it == m_kept.end()) return nullptr;
  // Used again: last to be let go.
  std::rotate(it, it + 1, m_kept.end());
  // The pointer is good only while m_mutex is held and m_kept is unchanged; answer() copies it
  // before unlocking.
  return &m_kept.back().answer;
}

void PictureRenders::keep(const RenderKey& key, const PictureResponse& answer) {
  if (answer.body.size() > m_limits.kept_bytes) return;
  // An older state of the same file is of no more use.
  std::erase_if(m_kept, [&](const Kept& k) {
    bool same_file = k.key.path == key.path;
    if (same_file) m_kept_bytes -= k.answer.body.size();
    return same_file;
  });
  m_kept.push_back(Kept{key, answer, m_now()});
  m_kept_bytes += answer.body.size();
  // Least recently used goes first. With 160 MiB, three kept answers of 70 MiB total 210, so the
  // front one is dropped, leaving 140.
  while (m_kept_bytes > m_limits.kept_bytes) {
    m_kept_bytes -= m_kept.front().answer.body.size();
    m_kept.pop_front();
  }
}

PictureResponse PictureRenders::answer(const RenderKey& key, const std::function<PictureResponse()>& make) {
  std::promise<PictureResponse> made;
  std::shared_future<PictureResponse> being_made;
  {
    std::lock_guard lock(m_mutex);
    if (const PictureResponse* kept = find_kept(key)) return *kept;
    auto flight = std::find_if(m_flights.begin(), m_flights.end(), [&](const Flight& f) { return f.key == key; });
    if (flight != m_flights.end()) being_made = flight->answer;
    else m_flights.push_back(Flight{key, made.get_future().share()});
  }
  if (being_made.valid()) {
    ++m_joined;
    being_made.wait();
    --m_joined;
    return being_made.get();
  }

  PictureResponse answer{500, {}, {}};
  try {
    RenderGate::Pass pass = m_gate.enter();
    answer = make();
  } catch (const std::exception&) {
    // The requests waiting for this rendering get the same error answer.
  }
  {
    std::lock_guard lock(m_mutex);
    // Keeping and dropping the flight under one lock means a later request either finds the kept
    // answer or starts anew. A 500 is never kept, so the next request tries again.
    if (answer.status == 200) keep(key, answer);
    std::erase_if(m_flights, [&](const Flight& f) { return f.key == key; });
  }
  made.set_value(answer);
  return answer;
}

PictureRenders& picture_renders() {
  static PictureRenders renders(RenderLimits{}, media::render_tiff_as_png);
  return renders;
}

}  // namespace zelvo
