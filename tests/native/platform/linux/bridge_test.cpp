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

TEST(Bridge, ALargeValueIsPushedAsACallOfThePageReceiverUnlessAKeyWouldSetAPrototype) {
  EXPECT_EQ(push_script("7", encode_answer(Json::array({1, "a"}))), std::optional<std::string>("__zelvoAnswer([\"7\",[1,\"a\"]])"));
  // A value that only mentions the name, or a key that merely contains it, travels as a script.
  EXPECT_TRUE(push_script("1", encode_answer(Json{{"t", "\"__proto__\":"}})));
  EXPECT_TRUE(push_script("1", encode_answer(Json::array({"__proto__"}))));
  EXPECT_TRUE(push_script("1", encode_answer(Json{{"x__proto__", 1}})));
  EXPECT_FALSE(push_script("1", encode_answer(Json::array({Json{{"__proto__", Json{{"polluted", true}}}}}))));
}

TEST(Bridge, APushedScriptIsAllAsciiWithTheSameValue) {
  // Two-, three- and four-byte characters (the last as a surrogate pair), a
  // line separator, and a repaired byte that is not UTF-8.
  const Json value = Json::array({"é", "✓ ok", "😀", "\u2028", std::string("a\xff" "b"), Json{{"ключ", "漢字"}}});
  auto script = push_script("3", encode_answer(value));
  ASSERT_TRUE(script);
  EXPECT_EQ(*script,
            "__zelvoAnswer([\"3\",[\"\\u00e9\",\"\\u2713 ok\",\"\\ud83d\\ude00\",\"\\u2028\",\"a\\ufffdb\","
            "{\"\\u043a\\u043b\\u044e\\u0447\":\"\\u6f22\\u5b57\"}]])");
  const std::string prefix = "__zelvoAnswer([\"3\",";
  Json back = Json::parse(script->substr(prefix.size(), script->size() - prefix.size() - 2));
  EXPECT_EQ(back, Json::parse(encode_answer(value).substr(1)));
  // Long ASCII runs around the escapes are copied whole.
  const std::string run(1000, 'x');
  auto long_script = push_script("4", encode_answer(Json::array({run + "é" + run})));
  EXPECT_EQ(*long_script, "__zelvoAnswer([\"4\",[\"" + run + "\\u00e9" + run + "\"]])");
}

}  // namespace
}  // namespace zelvo::platform
