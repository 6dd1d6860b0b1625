/*
 * Checks that the hand-written JSON writers produce byte for byte what Json's own dump() gives for
 * strings and 64-bit integers, and that text wrapped by written_json can be recognised and read
 * back.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelvo {
namespace {

std::string as_string(const JsonText& t) { return std::string(t.begin(), t.end()); }

TEST(JsonText, StringsAreWrittenAsTheTreeDumpsThem) {
  std::vector<std::string> texts = {"", "plain", "quote \" and \\ back", "tab\tnew\nline\rcr\bbs\fff",
                                    "\x7f del", "é ✓ 日本 😀", std::string("nul\0byte", 8)};
  // Every ASCII byte alone.
  for (int c = 0; c < 0x80; ++c) texts.emplace_back(1, static_cast<char>(c));
  // Every single ASCII byte is among the inputs, so each control character's escape form is
  // compared, not just the common ones.
  for (const auto& text : texts) {
    JsonText out;
    append_json_string(out, text);
    EXPECT_EQ(as_string(out), Json(text).dump()) << "byte " << (text.size() == 1 ? int(text[0]) : -1);
  }
}

TEST(JsonText, IntegersAreWrittenAsTheTreeDumpsThem) {
  // Both int64 limits are included; the minimum has no positive counterpart in int64, so it cannot
  // be written by negating it first.
  for (std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{42}, std::int64_t{1'600'000'000'000},
                         std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    JsonText out;
    append_json_int(out, v);
    EXPECT_EQ(as_string(out), Json(v).dump());
  }
}

TEST(JsonText, WrittenValuesKeepTheirTextAndAreToldApart) {
  Json written = written_json(JsonText{'[', '1', ']'});
  EXPECT_TRUE(is_written_json(written));
  EXPECT_EQ(written_json_text(written), "[1]");
  // A plain tree, and bytes of another kind, are not written values.
  EXPECT_FALSE(is_written_json(Json::array({1})));
  EXPECT_FALSE(is_written_json(Json::binary({1, 2})));
  // Binary values, with or without a subtype (3 here), must not be mistaken for written text.
  EXPECT_FALSE(is_written_json(Json::binary({1, 2}, 3)));
}

}  // namespace
}  // namespace zelvo
