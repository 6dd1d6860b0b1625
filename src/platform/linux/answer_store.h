#pragma once
// Large answers waiting to be fetched by the page. The bridge keeps here an
// answer it cannot push into the page, and replies with a token instead of the
// text; the page then fetches the bytes from our own scheme, which is far
// cheaper for WebKit than one huge string in a script-message reply. Each
// answer is served once and then freed; answers nobody fetches are dropped
// after a while, and all at once when the page loads again. Main thread only.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

namespace zelvo::platform {

class AnswerStore {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds KEEP{120};

  // Keeps the text; answers an unguessable token for it.
  std::string put(std::string text, Clock::time_point now = Clock::now());
  // The text kept under the token, removed from the store; nothing when the
  // token is unknown, already served or expired.
  std::optional<std::string> take(const std::string& token, Clock::time_point now = Clock::now());
  void clear() { m_answers.clear(); }
  std::size_t size() const { return m_answers.size(); }

 private:
  struct Kept {
    std::string text;
    Clock::time_point at;
  };
  void drop_expired(Clock::time_point now);
  std::unordered_map<std::string, Kept> m_answers;
};

}  // namespace zelvo::platform
