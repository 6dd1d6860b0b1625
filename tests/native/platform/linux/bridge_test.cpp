#include <gtest/gtest.h>

#include "platform/linux/bridge.h"

namespace zelvo::platform {
namespace {

TEST(Bridge, OnlyThePageOriginCountsAsOurOwnPage) {
  const std::pair<const char*, bool> cases[] = {
      {"zelvo://localhost/", true},
      {"zelvo://localhost", true},
      {"zelvo://localhost/index.html?x#y", true},
      {"zelvo://localhost.example.com/", false},
      {"zelvo://localhostx/", false},
      {"zelvo://other/", false},
      {"https://zelvo://localhost/", false},
      {"https://example.com/zelvo://localhost/", false},
      {"jorva://localhost/thumb/a.jpg", false},
      {"about:blank", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& [uri, own] : cases) EXPECT_EQ(is_own_page(uri), own) << (uri ? uri : "(null)");
}

TEST(Bridge, AnswersAreTaggedJsonOrBareErrorText) {
  EXPECT_EQ(encode_answer(Json(nullptr)), "onull");
  EXPECT_EQ(encode_answer(Json{{"b", 1}, {"a", "é"}}), "o{\"b\":1,\"a\":\"é\"}");  // key order kept
  EXPECT_EQ(encode_answer(err("Command X not found")), "eCommand X not found");
  EXPECT_EQ(encode_answer(err("")), "e");
  // Text that is not UTF-8 never makes the answer fail.
  EXPECT_EQ(encode_answer(Json(std::string("a\xff" "b"))), "o\"a\xEF\xBF\xBD" "b\"");
}

TEST(Bridge, OnlyLargeValuesAreKeptForTheFetchErrorsComeInTheReply) {
  const std::string big(LARGE_ANSWER_MIN, 'x');
  const std::string large = encode_answer(Json(big));
  EXPECT_TRUE(is_large_answer(large));
  EXPECT_EQ(large.size(), LARGE_ANSWER_MIN + 3);  // "o" and the quotes
  EXPECT_FALSE(is_large_answer(encode_answer(Json(std::string(LARGE_ANSWER_MIN - 4, 'x')))));
  EXPECT_TRUE(is_large_answer(encode_answer(Json(std::string(LARGE_ANSWER_MIN - 3, 'x')))));
  EXPECT_FALSE(is_large_answer(encode_answer(err(big))));
  EXPECT_FALSE(is_large_answer(""));
}

}  // namespace
}  // namespace zelvo::platform
