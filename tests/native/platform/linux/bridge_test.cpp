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

TEST(Bridge, ALargeValueIsPushedUnlessAKeyWouldSetAPrototype) {
  EXPECT_EQ(push_value(encode_answer(Json::array({1, "a"}))), std::optional<std::string>("[1,\"a\"]"));
  // A value that only mentions the name, or a key that merely contains it, is pushed.
  EXPECT_TRUE(push_value(encode_answer(Json{{"t", "\"__proto__\":"}})));
  EXPECT_TRUE(push_value(encode_answer(Json::array({"__proto__"}))));
  EXPECT_TRUE(push_value(encode_answer(Json{{"x__proto__", 1}})));
  EXPECT_FALSE(push_value(encode_answer(Json::array({Json{{"__proto__", Json{{"polluted", true}}}}}))));
}

TEST(Bridge, APushedValueIsAllAsciiWithTheSameValue) {
  // Two-, three- and four-byte characters (the last as a surrogate pair), a
  // line separator, and a repaired byte that is not UTF-8.
  const Json value = Json::array({"é", "✓ ok", "😀", "\u2028", std::string("a\xff" "b"), Json{{"ключ", "漢字"}}});
  auto pushed = push_value(encode_answer(value));
  ASSERT_TRUE(pushed);
  EXPECT_EQ(*pushed,
            "[\"\\u00e9\",\"\\u2713 ok\",\"\\ud83d\\ude00\",\"\\u2028\",\"a\\ufffdb\","
            "{\"\\u043a\\u043b\\u044e\\u0447\":\"\\u6f22\\u5b57\"}]");
  EXPECT_EQ(Json::parse(*pushed), Json::parse(encode_answer(value).substr(1)));
  // Long ASCII runs around the escapes are copied whole.
  const std::string run(1000, 'x');
  EXPECT_EQ(push_value(encode_answer(Json::array({run + "é" + run}))), "[\"" + run + "\\u00e9" + run + "\"]");
}

TEST(Bridge, ALargeArrayIsPushedInRunsOfWholeElements) {
  // Commas, brackets and escaped quotes inside strings and nested values are not cut.
  const std::string value = R"([1,"a,b",[2,3],{"x":"],{","y":[4,{"z":5}]},"q\"]",",\\",true])";
  auto pieces = push_pieces(value, 1);
  std::vector<std::string> runs;
  for (const auto& piece : pieces) {
    EXPECT_TRUE(piece.elements);
    EXPECT_EQ(piece.count, pieces.size());
    runs.push_back(value.substr(piece.from, piece.to - piece.from));
  }
  EXPECT_EQ(runs, (std::vector<std::string>{"1", R"("a,b")", "[2,3]", R"({"x":"],{","y":[4,{"z":5}]})", R"("q\"]")",
                                            R"(",\\")", "true"}));
  // Runs are at least the piece size; each script holds one run, numbered.
  pieces = push_pieces(value, 12);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(push_script("9", value, pieces[0]), R"(__zelvoAnswer(["9",[1,"a,b",[2,3]],0,4]))");
  EXPECT_EQ(push_script("9", value, pieces[2]), R"(__zelvoAnswer(["9",["q\"]",",\\"],2,4]))");
  EXPECT_EQ(push_script("9", value, pieces[3]), R"(__zelvoAnswer(["9",[true],3,4]))");
  std::string joined;
  for (const auto& piece : pieces) joined += (joined.empty() ? "" : ",") + value.substr(piece.from, piece.to - piece.from);
  EXPECT_EQ("[" + joined + "]", value);
  // Values that are small or not arrays go whole.
  for (const std::string& whole : {value, std::string(R"({"a":[1,2,3,4,5,6,7,8,9,10]})"), std::string("[]")}) {
    auto one = push_pieces(whole, whole == value ? whole.size() : 1);
    ASSERT_EQ(one.size(), 1u) << whole;
    EXPECT_FALSE(one[0].elements);
    EXPECT_EQ(push_script("2", whole, one[0]), "__zelvoAnswer([\"2\"," + whole + "])");
  }
}

// What the page's receiver is handed for one run: its text parsed.
Json run_message(const PushRun& run) {
  for (unsigned char c : run.text) EXPECT_LT(c, 0x80u) << run.text;
  return Json::array({run.key, Json::parse(run.text), run.index, run.count});
}

// Feeds EarlyRuns an array written element by element, as list_items does.
struct Written {
  std::vector<PushRun> sent;
  EarlyRuns runs;
  std::string text = "[";
  explicit Written(std::size_t run_min, std::size_t first_min = 0)
      : runs("7", [this](PushRun run) { sent.push_back(std::move(run)); }, run_min, first_min) {}
  void add(const Json& element) {
    if (text.size() > 1) text += ',';
    text += element.dump();
    runs.written(text);
  }
  std::string value() const { return text + "]"; }
};

TEST(Bridge, ALongArrayIsPushedInRunsWhileItIsWritten) {
  const Json elements = Json::array({"a,b", Json{{"x", "],{"}}, "é", 1, "q\"]", Json::array({2, 3}), "last"});
  Written w(10);
  for (const auto& e : elements) w.add(e);
  ASSERT_TRUE(w.runs.started());
  auto last = w.runs.last_run(w.value());
  ASSERT_TRUE(last);
  // Every run is numbered in turn with "more follow" (0); the last completes
  // the count; together they hold every element once, in order, in ASCII.
  Json joined = Json::array();
  std::vector<PushRun> runs = w.sent;
  runs.push_back(*last);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    Json m = run_message(runs[k]);
    EXPECT_EQ(m[0], "7");
    EXPECT_EQ(m[2], k);
    EXPECT_EQ(m[3], k + 1 == runs.size() ? runs.size() : 0u);
    for (const auto& e : m[1]) joined.push_back(e);
  }
  EXPECT_EQ(joined, elements);
  EXPECT_GE(w.sent.size(), 2u);
  // A run waits for at least run_min bytes of whole elements.
  EXPECT_EQ(run_message(w.sent[0])[1], Json::array({"a,b", Json{{"x", "],{"}}}));
  // The first run may go sooner than the others.
  Written soon(10, 1);
  for (const auto& e : elements) soon.add(e);
  ASSERT_GE(soon.sent.size(), 2u);
  EXPECT_EQ(run_message(soon.sent[0])[1], Json::array({"a,b"}));
  EXPECT_EQ(run_message(soon.sent[1])[1], Json::array({Json{{"x", "],{"}}}));
  // All sent early: the last run is empty and still completes the value.
  Written all(1);
  for (const auto& e : elements) all.add(e);
  EXPECT_EQ(all.sent.size(), elements.size());
  auto empty = all.runs.last_run(all.value());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text, "[]");
  EXPECT_EQ(run_message(*empty), Json::parse(R"(["7",[],7,8])"));
  // The whole answer handed over as written: the same last run, and the
  // text kept as it is for when it must go another way.
  auto kept = std::make_shared<const std::string>(w.value());
  w.runs.answered(*kept, kept);
  ASSERT_TRUE(w.runs.has_answer());
  ASSERT_TRUE(w.runs.answered_last());
  EXPECT_EQ(w.runs.answered_last()->text, last->text);
  EXPECT_EQ(w.runs.answered_last()->count, last->count);
  EXPECT_EQ(w.runs.encoded_answer(), "o" + w.value());
}

TEST(Bridge, RunsStopAtAPrototypeKeyAndTheRestIsNotPushed) {
  Written w(10);
  w.add("first element");
  ASSERT_EQ(w.sent.size(), 1u);
  w.add(Json{{"__proto__", Json{{"polluted", true}}}});
  w.add("a later element, long enough for a run");
  EXPECT_EQ(w.sent.size(), 1u);
  EXPECT_FALSE(w.runs.last_run(w.value()));
  EXPECT_EQ(w.runs.drop_script(), R"(__zelvoAnswer(["7"]))");
  // An answer that is not the array written, or short, gets no last run.
  Written v(10);
  v.add("first element");
  EXPECT_FALSE(v.runs.last_run("{}"));
  EXPECT_FALSE(v.runs.last_run("[]"));
  EXPECT_TRUE(v.runs.last_run(v.value()));
  // Short answers never start.
  Written small(1000);
  small.add("tiny");
  EXPECT_FALSE(small.runs.started());
}

}  // namespace
}  // namespace zelvo::platform
