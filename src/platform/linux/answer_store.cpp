/*
 * Keeps texts under random 32-digit hex tokens, each returned by take at most once. Both put and
 * take first sweep out entries older than KEEP, so expiry needs no timer and happens only when the
 * store is used.
 */
#include "platform/linux/answer_store.h"

#include <random>

namespace zelvo::platform {
namespace {

// 128 random bits as hex: a page that did not get the reply cannot guess one.
std::string new_token() {
  static thread_local std::random_device device;
  static const char* const HEX = "0123456789abcdef";
  std::string token;
  // Four 32-bit draws, each written as eight hex digits, lowest nibble first, make the
  // 32-character token.
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = device();
    for (int i = 0; i < 8; ++i, bits >>= 4) token += HEX[bits & 15];
  }
  return token;
}

}  // namespace

std::string AnswerStore::put(std::string text, Clock::time_point now) {
  drop_expired(now);
  std::string token = new_token();
  while (m_answers.count(token)) token = new_token();
  m_answers.emplace(token, Kept{std::move(text), now});
  return token;
}

std::optional<std::string> AnswerStore::take(const std::string& token, Clock::time_point now) {
  drop_expired(now);
  auto it = m_answers.find(token);
  if (it == m_answers.end()) return std::nullopt;
  std::string text = std::move(it->second.text);
  m_answers.erase(it);
  return text;
}

void AnswerStore::drop_expired(Clock::time_point now) {
  // An entry exactly KEEP old stays; erase returns the following iterator, so the walk goes on
  // without skipping or revisiting an entry.
  for (auto it = m_answers.begin(); it != m_answers.end();)
    it = now - it->second.at > KEEP ? m_answers.erase(it) : std::next(it);
}

}  // namespace zelvo::platform
