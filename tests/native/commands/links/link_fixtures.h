#pragma once
// Pictures made by the tests themselves, and an event sink that records.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/events.h"

namespace zelvo::test {

// A PNG or JPEG of w × h pixels in a colour pattern seeded by `seed`.
std::string make_png(std::uint32_t w, std::uint32_t h, int seed = 0);
std::string make_jpeg(std::uint32_t w, std::uint32_t h, int seed = 0);

class RecordingEvents : public EventSink {
 public:
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(m_mutex);
    m_events.emplace_back(event, payload);
  }
  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, Json>> m_events;
};

}  // namespace zelvo::test
