/*
 * Checks the table of bundled page assets: content types chosen by extension, lookup of a request
 * path, and Brotli decompression checked against each asset's recorded size.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "main/page_assets.h"

namespace zelvo {
namespace {

std::vector<unsigned char> brotli(const std::string& text) {
  // The buffer gets the encoder's worst-case size plus slack; size goes in as the capacity and
  // comes back as the bytes written, and the vector is then shrunk to it.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(PageAssets, ContentTypeFollowsTheExtension) {
  // Extensions match in any letter case, so LOGO.PNG is image/png. A dot in a directory name, a
  // missing extension or an empty path all give application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html"},
      {"app.js", "text/javascript"},
      {"styles.css", "text/css"},
      {"dev/mock.js", "text/javascript"},
      {"assets/fonts/Geist-Variable.ttf", "font/ttf"},
      {"assets/fonts/Geist-OFL.txt", "text/plain"},
      {"assets/empty-1.jpg", "image/jpeg"},
      {"assets/LOGO.PNG", "image/png"},
      {"assets/sounds/add.wav", "audio/wav"},
      {"assets/app-icons/default.png", "image/png"},
      {"assets/thing.unknown", "application/octet-stream"},
      {"assets.d/noextension", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(PageAssets, PathsFindTheirFileAndTheRootIsThePage) {
  static const unsigned char none[] = {0};
  const PageAsset assets[] = {{"index.html", none, 1, 0}, {"dev/mock.js", none, 1, 0}};
  // The root and the empty path both give the page. Other paths match a name exactly after the
  // leading slash, with no case folding and no resolving of "..".
  EXPECT_EQ(find_page_asset(assets, "/"), &assets[0]);
  EXPECT_EQ(find_page_asset(assets, ""), &assets[0]);
  EXPECT_EQ(find_page_asset(assets, "/index.html"), &assets[0]);
  EXPECT_EQ(find_page_asset(assets, "/dev/mock.js"), &assets[1]);
  EXPECT_EQ(find_page_asset(assets, "/dev/../index.html"), nullptr);
  EXPECT_EQ(find_page_asset(assets, "/DEV/mock.js"), nullptr);
  EXPECT_EQ(find_page_asset(assets, "/missing.js"), nullptr);
}

TEST(PageAssets, DecompressesWhatTheBuildCompressed) {
  const std::string text = "<!doctype html><title>zelvo</title>" + std::string(5000, 'x') + "é✓";
  auto packed = brotli(text);
  // The fourth field is the expected decompressed length; the text mixes 5000 repeated bytes with
  // multi-byte characters.
  PageAsset asset{"index.html", packed.data(), packed.size(), text.size()};
  auto out = decompress_page_asset(asset);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(*out, text);

  // A cut stream or a wrong recorded size is an error, never a short page.
  PageAsset cut{"index.html", packed.data(), packed.size() / 2, text.size()};
  EXPECT_FALSE(decompress_page_asset(cut).ok());
  // A recorded length one byte shorter than the real output must also fail, so a mismatch is
  // reported rather than the page being cut.
  PageAsset short_size{"index.html", packed.data(), packed.size(), text.size() - 1};
  EXPECT_FALSE(decompress_page_asset(short_size).ok());
}

}  // namespace
}  // namespace zelvo
