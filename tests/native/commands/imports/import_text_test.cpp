// The small rules of an import: content hash, titles, stored extensions, the
// collection header and path names.
#include <gtest/gtest.h>

#include "core/unicode.h"

#include <string>

#include "commands/imports/content_hash.h"
#include "commands/imports/image_files.h"
#include "commands/imports/import_commands.h"
#include "commands/imports/import_image.h"
#include "commands/imports/import_title.h"

namespace zelvo {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ContentHash, IsFnv1aInHexWithTheByteCount) {
  EXPECT_EQ(content_hash(bytes_of("abc")), "e71fa2190541574b-3");
  EXPECT_EQ(content_hash(bytes_of("")), "cbf29ce484222325-0");
  EXPECT_EQ(content_hash(bytes_of("a")), "af63dc4c8601ec8c-1");
  // Leading zeros are kept: always 16 hex digits.
  EXPECT_EQ(content_hash(bytes_of("10")), "07f89207b4ba08a4-2");
  // Same length, different bytes: different hash.
  EXPECT_NE(content_hash(bytes_of("abd")), content_hash(bytes_of("abc")));
}

TEST(LooksGenerated, MachineMadeNamesAreRecognised) {
  struct Case {
    const char* title;
    bool generated;
  } cases[] = {
      {"IMG_20230815_141502", false},                // letters defeat 3 and 4, underscores defeat 5
      {"1692108902123", true},                       // 13-digit millisecond timestamp
      {"d41d8cd98f00b204e9800998ecf8427e", true},    // 32-digit hex digest
      {"Summer walk 2023", false},                   // words and a year
      {"IMG_1234", false},                           // seven characters after removing "_"
      {"20230815-141502", true},                     // 14 digits once the hyphen is gone
      {"  word  ", false},
      {"", true},
      {" \t\u00a0\u3000", true},                     // only Unicode white space
      {"d41d8cd9-8f00.b204", true},                  // 16 hex digits after removing separators
      {"1234-5678", true},                           // 8 digits
      {"1234567", false},                            // 7 digits
      {"abcdef0123456789", true},                    // 16 hex digits
      {"abcdef012345678", false},                    // 15: too short for hex, has letters
      {"abcdefghijklmnop12345", true},               // 21 letters/digits, a fifth digits, one token
      {"abcdefghij klmnop12345", false},             // the same with a blank: rule 5 needs one token
      {"abcdefghijklmnopq1234", false},              // 4 digits of 21: fewer than a fifth
      {"ghijklmnopqrstuvwxyz", false},               // 20 letters, no digit
      {"xK9fQ2mZ7pL4vN8rT3wY", true},                // a random token
      {"xK9fQ2mZ7pL4vN8rT3w", false},                // 19 characters
      {"xK9fQ2mZ7pL4vN8rT3wÿ", false},               // a letter outside ASCII
      {"１２３４５６７８", false},                    // full-width digits are not decimal ASCII digits
  };
  for (const auto& c : cases) EXPECT_EQ(looks_generated(c.title), c.generated) << '"' << c.title << '"';
}

TEST(LooksGenerated, CleanTitleTrimsUnicodeSpaceOrDropsMachineNames) {
  EXPECT_EQ(clean_import_title("  word  "), "word");
  EXPECT_EQ(clean_import_title("\u00a0\u2003Lake at dusk\u3000\n"), "Lake at dusk");
  EXPECT_EQ(clean_import_title("IMG_1234"), "IMG_1234");
  EXPECT_EQ(clean_import_title("20230815-141502"), "");
  EXPECT_EQ(clean_import_title("Pasted image"), "Pasted image");
  EXPECT_EQ(trim_white_space("\xff x \xfe"), "\xff x \xfe");  // bytes that are not UTF-8 stay as they are
}

TEST(ImportExt, ClaimedExtensionsAreNormalised) {
  struct Case {
    const char* claimed;
    const char* stored;
  } cases[] = {
      {"JPEG", "jpg"}, {"jpeg", "jpg"}, {"jpg", "jpg"},   {"TIF", "tiff"}, {"tiff", "tiff"},
      {"PNG", "png"},  {"gif", "gif"},  {"bmp", "bmp"},   {"WebP", "webp"}, {"heic", "png"},
      {"", "png"},     {"svg", "png"},  {"jpg ", "png"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_import_ext(c.claimed), c.stored) << c.claimed;
}

TEST(CollectionHeader, OnlySignedDecimalIntegersNameACollection) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> id;
  } cases[] = {
      {"12", 12},
      {"+7", 7},
      {"-3", -3},
      {"0", 0},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"12x", std::nullopt},
      {"", std::nullopt},
      {" 12", std::nullopt},
      {"+", std::nullopt},
      {"+-3", std::nullopt},
      {"--3", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_collection_header(c.text), c.id) << '"' << c.text << '"';
}

TEST(PathNames, ExtensionsAndNamesFollowTheLastPart) {
  struct Case {
    const char* path;
    const char* ext;
    bool importable;
    bool hidden;
  } cases[] = {
      {"photo.JPG", "jpg", true, false},
      {"/a/b/.png", "", false, true},
      {"archive.tar.gz", "gz", false, false},
      {"dir.d/file", "", false, false},
      {"/x/y.HEIC", "heic", true, false},
      {"/x/y.avif/", "avif", true, false},
      {"/x/.hidden.png", "png", true, true},
      {"/x/photo.", "", false, false},
      {"/x/..", "", false, false},
      {"/", "", false, false},
      {"/x/bad.\xff\xfe", "", false, false},
      {"scan.Tif", "tif", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lower_ext(c.path), c.ext) << c.path;
    EXPECT_EQ(is_importable_ext(c.path), c.importable) << c.path;
    EXPECT_EQ(is_hidden_path(c.path), c.hidden) << c.path;
  }
  EXPECT_EQ(path_file_name("/a/b.png"), "b.png");
  EXPECT_EQ(path_file_name("/a/b/"), "b");
  EXPECT_EQ(path_file_name("/a/b/."), "b");
  EXPECT_EQ(path_file_name("/a/.."), std::nullopt);
  EXPECT_EQ(path_file_name("/"), std::nullopt);
}

}  // namespace
}  // namespace zelvo
