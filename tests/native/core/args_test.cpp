/*
 * Tests for the Args readers, which take typed values out of a command's JSON arguments and report
 * each failure as text that begins with the key and the command name. Each test builds an Args
 * from a command name, a Json value and a flag that marks a bytes payload. It then calls one
 * reader and checks ok() and either the value or the error text. Table cases run through a loop
 * that streams the input, so a failure shows which case broke.
 */
#include "core/args.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(ArgumentReaders, MissingKeyAndNonObjectArgsNameTheKey) {
  struct Case {
    const char* args;
  } cases[] = {{R"({})"}, {R"({"other": 1})"}, {R"([1,2])"}, {R"("id")"}, {R"(null)"}};
  // Arrays, bare strings and null give the same missing-key message as an empty object, so
  // non-object args are reported as an absent key.
  for (const auto& c : cases) {
    Json j = parse(c.args);
    Args a("get_item", j, false);
    auto r = a.string("id");
    ASSERT_FALSE(r.ok()) << c.args;
    EXPECT_EQ(r.error().text, "invalid args `id` for command `get_item`: command get_item missing required key id")
        << c.args;
  }
}

TEST(ArgumentReaders, ExtraKeysAreIgnored) {
  Json j = parse(R"({"id": "abc", "extra": [1, 2]})");
  Args a("get_item", j, false);
  ASSERT_TRUE(a.string("id").ok());
  EXPECT_EQ(*a.string("id"), "abc");
}

TEST(ArgumentReaders, RawBodyCannotCarryJsonKeys) {
  Json j = nullptr;
  // With the bytes flag set, even an optional reader fails, because no JSON keys can be read from
  // a bytes payload.
  Args a("counts", j, true);
  auto r = a.opt_integer("parent");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text,
            "invalid args `parent` for command `counts`: command counts expected a value for key parent but the IPC "
            "call used a bytes payload");
}

TEST(ArgumentReaders, IntegerAcceptsOnlyWholeNumbersInSigned64BitRange) {
  struct Case {
    const char* json;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {"0", true, 0},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"1.5", false, 0},
      {"1.0", false, 0},
      {"\"1\"", false, 0},
      {"true", false, 0},
      {"null", false, 0},
  };
  // "1.0" is refused like "1.5", so only integer JSON literals pass; 9223372036854775808 is
  // INT64_MAX plus one.
  for (const auto& c : cases) {
    Json j = Json::object({{"id", parse(c.json)}});
    Args a("delete_board", j, false);
    auto r = a.integer("id");
    EXPECT_EQ(r.ok(), c.ok) << c.json;
    // The value is compared only when both sides expect success, so a result that wrongly failed
    // is never dereferenced.
    if (c.ok && r.ok()) {
      EXPECT_EQ(*r, c.value);
    }
    if (!r.ok()) {
      // rfind(prefix, 0) returns 0 only when the text starts with the prefix; the rest of the text
      // differs by failure.
      EXPECT_EQ(r.error().text.rfind("invalid args `id` for command `delete_board`: ", 0), 0u) << r.error().text;
    }
  }
}

TEST(ArgumentReaders, OptionalValuesTreatNullAndAbsenceAlike) {
  for (const char* text : {R"({})", R"({"parent": null})"}) {
    Json j = parse(text);
    Args a("create_collection", j, false);
    auto r = a.opt_integer("parent");
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_FALSE(r->has_value()) << text;
  }
  // Optional readers forgive only null or absence; a present fractional value still fails.
  Json frac = parse(R"({"parent": 2.5})");
  auto bad = Args("create_collection", frac, false).opt_integer("parent");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().text.find("invalid args `parent` for command `create_collection`: "), std::string::npos);

  Json wrong = parse(R"({"bundle": "yes"})");
  EXPECT_FALSE(Args("set_app_icon", wrong, false).opt_boolean("bundle").ok());
  Json yes = parse(R"({"bundle": true})");
  EXPECT_EQ(Args("set_app_icon", yes, false).opt_boolean("bundle")->value(), true);
}

TEST(ArgumentReaders, ArraysCheckEveryElement) {
  Json strings = parse(R"({"ids": ["a", 2]})");
  EXPECT_FALSE(Args("trash_items", strings, false).strings("ids").ok());
  Json ints = parse(R"({"ids": [1, 2.5]})");
  EXPECT_FALSE(Args("remove_board_items", ints, false).integers("ids").ok());
  Json not_array = parse(R"({"ids": "a"})");
  EXPECT_FALSE(Args("trash_items", not_array, false).strings("ids").ok());
  Json good = parse(R"({"ids": ["a", "b"]})");
  EXPECT_EQ(*Args("trash_items", good, false).strings("ids"), (std::vector<std::string>{"a", "b"}));
}

TEST(ArgumentReaders, ByteValuesMustLieBetween0And255) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {{"[0, 255, 17]", true}, {"[256]", false}, {"[-1]", false}, {"[1.5]", false}, {"[\"a\"]", false}, {"[]", true}};
  // An empty array is accepted, so bytes may return zero elements.
  for (const auto& c : cases) {
    Json j = Json::object({{"wav", parse(c.json)}});
    auto r = Args("sound_load", j, false).bytes("wav");
    EXPECT_EQ(r.ok(), c.ok) << c.json;
    if (!r.ok()) {
      EXPECT_EQ(r.error().text.rfind("invalid args `wav` for command `sound_load`: ", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace zelvo
