/*
 * Tests AnswerStore, which keeps answer text under a fresh token until take hands it out once.
 * Tokens are 32 lowercase hex characters. A wrong, shortened or used token gives nothing, answers
 * older than KEEP are dropped on take, and clear empties the store.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/linux/answer_store.h"

namespace zelvo::platform {
namespace {

TEST(AnswerStore, ServesEachAnswerOnceUnderItsOwnToken) {
  AnswerStore store;
  // A three-mebibyte answer must come back whole, byte for byte.
  std::string big(3 * 1024 * 1024, 'x');
  big[0] = 'o';
  std::string first = store.put(big);
  std::string second = store.put("o\"\xC3\xA9\"");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(store.take(second), std::optional<std::string>("o\"\xC3\xA9\""));
  EXPECT_EQ(store.take(second), std::nullopt);  // served once
  EXPECT_EQ(store.take(""), std::nullopt);
  // One character short of a real token misses, so the whole token must match.
  EXPECT_EQ(store.take(first.substr(0, 31)), std::nullopt);
  EXPECT_EQ(store.take(first), big);
  EXPECT_EQ(store.size(), 0u);
}

TEST(AnswerStore, TokensDoNotRepeat) {
  AnswerStore store;
  std::set<std::string> seen;
  // Two thousand equal answers still get two thousand distinct tokens.
  for (int i = 0; i < 2000; ++i) seen.insert(store.put("o1"));
  EXPECT_EQ(seen.size(), 2000u);
}

TEST(AnswerStore, AnswersNobodyFetchesAreDroppedAfterAWhileOrWhenCleared) {
  AnswerStore store;
  auto t0 = AnswerStore::Clock::now();
  std::string old = store.put("oold", t0);
  std::string fresh = store.put("ofresh", t0 + AnswerStore::KEEP);
  // put and take accept an explicit time. The old answer is one second past KEEP at take time, and
  // the fresh one is one second old.
  EXPECT_EQ(store.take(old, t0 + AnswerStore::KEEP + std::chrono::seconds(1)), std::nullopt);
  EXPECT_EQ(store.take(fresh, t0 + AnswerStore::KEEP + std::chrono::seconds(1)), std::optional<std::string>("ofresh"));
  store.put("oa");
  store.put("ob");
  store.clear();
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace zelvo::platform
