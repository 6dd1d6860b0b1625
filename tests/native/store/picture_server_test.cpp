/*
 * Drives the picture server through its scheme handler against a temporary library, checking
 * status, content type and body for each URI form. SetUp fills the thumbs and originals folders
 * and writes a file beside the library that no request should reach. Each test asks through get,
 * which hands the library's slot and the raw URI to media_scheme_handler. Other tests cover links,
 * special files, a missing state, resolving before serving, TIFF rendering to PNG, and the mapping
 * from extension to type.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips8>

#include <fstream>

#include "store/picture_server.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testing::TempLibrary;

// Each test builds its own fixture, so each test gets its own TempLibrary member, and SetUp runs
// before every test body.
class PictureServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.write_thumb("abc-1.jpg", "thumb jpeg");
    // The upper-case extension is answered as image/png, which shows the type is found without
    // regard to case.
    lib.write_thumb("abc-2.PNG", "thumb png");
    lib.write_original("abc-1.webp", "original webp");
    // A name with no extension and a name that starts with a dot both fall back to
    // application/octet-stream in the cases below.
    lib.write_original("noext", "plain");
    lib.write_original(".hidden", "dotfile");
    lib.write_original("x.bmp", "bmp");
    lib.write_original("x.gif", "gif");
    lib.write_original("x.jpeg", "jpeg");
    // HEIC gets no type of its own: the cases expect application/octet-stream for it.
    lib.write_original("x.heic", "heic");
    // A directory named like a picture: asking for it must give 404 rather than an attempt to read
    // a folder.
    fs::create_directories(lib.library_dir() / "thumbs" / "folder.jpg");
    // Something outside the library that no request may reach.
    std::ofstream(lib.root() / "secret.jpg") << "secret";
  }
  // Passes the whole URI, scheme and host included, so every part of the parsing is exercised
  // along with the reading.
  PictureResponse get(std::string_view uri) { return media_scheme_handler(lib.slot, uri); }
  TempLibrary lib;
};

// For every non-200 row, type and body are empty strings, and the loop compares them as well.
struct Case {
  const char* uri;
  int status;
  const char* type;
  const char* body;
};

// The host is ignored, extra slashes before the kind are dropped, the query and fragment are cut
// off, and lib/<id>/ picks a library. Names are checked before kinds: other/a_b.jpg gets 400 while
// other/abc-1.jpg gets 404. LIB/default/... gets 400 because its name holds slashes, and lib/ with
// an empty id gets 404 as an unknown library.
TEST_F(PictureServerTest, AnswersEveryPathFormWithItsStatus) {
  const Case cases[] = {
      {"jorva://localhost/thumb/abc-1.jpg", 200, "image/jpeg", "thumb jpeg"},
      {"jorva://localhost/thumb/abc-2.PNG", 200, "image/png", "thumb png"},
      {"jorva://localhost/orig/abc-1.webp", 200, "image/webp", "original webp"},
      {"jorva://localhost/orig/x.bmp", 200, "image/bmp", "bmp"},
      {"jorva://localhost/orig/x.gif", 200, "image/gif", "gif"},
      {"jorva://localhost/orig/x.jpeg", 200, "image/jpeg", "jpeg"},
      {"jorva://localhost/orig/x.heic", 200, "application/octet-stream", "heic"},
      {"jorva://localhost/orig/noext", 200, "application/octet-stream", "plain"},
      {"jorva://localhost/orig/.hidden", 200, "application/octet-stream", "dotfile"},
      {"jorva://localhost/thumb/abc-1.jpg?v=2#frag", 200, "image/jpeg", "thumb jpeg"},
      {"jorva://any-host///thumb/abc-1.jpg", 200, "image/jpeg", "thumb jpeg"},
      {"/thumb/abc-1.jpg", 200, "image/jpeg", "thumb jpeg"},
      {"jorva://localhost/lib/default/thumb/abc-1.jpg", 200, "image/jpeg", "thumb jpeg"},
      {"jorva://localhost/lib/default/orig/abc-1.webp", 200, "image/webp", "original webp"},
      // 400: no kind and name, an empty name, a name with a bad character or ".."
      {"jorva://localhost/", 400, "", ""},
      {"jorva://localhost", 400, "", ""},
      {"jorva://localhost/thumb", 400, "", ""},
      {"jorva://localhost/thumb/", 400, "", ""},
      {"jorva://localhost/thumb/a b.jpg", 400, "", ""},
      {"jorva://localhost/thumb/a_b.jpg", 400, "", ""},
      {"jorva://localhost/thumb/..", 400, "", ""},
      {"jorva://localhost/thumb/a..jpg", 400, "", ""},
      {"jorva://localhost/thumb/../../secret.jpg", 400, "", ""},
      {"jorva://localhost/thumb//etc/passwd", 400, "", ""},
      {"jorva://localhost/thumb/%2e%2e%2fsecret.jpg", 400, "", ""},
      {"jorva://localhost/other/a_b.jpg", 400, "", ""},
      {"jorva://localhost/lib/default", 400, "", ""},
      {"jorva://localhost/lib/default/thumb/../x", 400, "", ""},
      // 404: unknown kind or library, a file that cannot be read
      {"jorva://localhost/other/abc-1.jpg", 404, "", ""},
      {"jorva://localhost/THUMB/abc-1.jpg", 404, "", ""},
      {"jorva://localhost/thumb/missing.jpg", 404, "", ""},
      {"jorva://localhost/thumb/folder.jpg", 404, "", ""},
      {"jorva://localhost/orig/abc-1.jpg", 404, "", ""},
      {"jorva://localhost/lib/nope/thumb/abc-1.jpg", 404, "", ""},
      {"jorva://localhost/lib/", 404, "", ""},
      {"jorva://localhost/LIB/default/thumb/abc-1.jpg", 400, "", ""},  // not the lib/ form: "LIB" is a kind
  };
  // SCOPED_TRACE tags each failed expectation with its URI, so the failing row can be found among
  // the many.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    PictureResponse r = get(c.uri);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_type, c.type);
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(PictureServerTest, ReadsNothingThroughSymbolicLinks) {
  auto thumbs = lib.library_dir() / "thumbs";
  // The link points outside the library, and the answer must be 404, the same as for a missing
  // file.
  fs::create_symlink(lib.root() / "secret.jpg", thumbs / "link.jpg");
  EXPECT_EQ(get("jorva://localhost/thumb/link.jpg").status, 404);

  // The kind's folder itself replaced by a link to somewhere else.
  auto originals = lib.library_dir() / "originals";
  // The real originals folder is moved away first so that a link can take its name.
  fs::rename(originals, lib.root() / "moved");
  fs::create_directories(lib.root() / "elsewhere");
  std::ofstream(lib.root() / "elsewhere" / "secret.jpg") << "secret";
  fs::create_symlink(lib.root() / "elsewhere", originals);
  EXPECT_EQ(get("jorva://localhost/orig/secret.jpg").status, 404);
}

TEST_F(PictureServerTest, ASpecialFileIsNotReadAndDoesNotHang) {
  auto fifo = lib.library_dir() / "thumbs" / "pipe.jpg";
  // A FIFO opened for reading can block until a writer comes. The request returning at all, with
  // 404, shows the pipe was not read as a file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(get("jorva://localhost/thumb/pipe.jpg").status, 404);
}

TEST_F(PictureServerTest, AnswersUnavailableBeforeTheStateExists) {
  // A default-constructed slot holds no state, so the handler answers 503 with an empty body.
  StateSlot empty;
  PictureResponse r = media_scheme_handler(empty, "jorva://localhost/thumb/abc-1.jpg");
  EXPECT_EQ(r.status, 503);
  EXPECT_TRUE(r.body.empty());
}

TEST_F(PictureServerTest, TheFolderIsTakenWhenTheRequestArrives) {
  // Resolving captures the library folder at the moment the request arrives.
  MediaRequest early = resolve_media_request(lib.slot, "jorva://localhost/thumb/abc-1.jpg");
  ASSERT_TRUE(std::holds_alternative<MediaFile>(early));
  const auto& file = std::get<MediaFile>(early);
  EXPECT_EQ(file.library_dir, lib.library_dir());
  EXPECT_EQ(file.rest, "thumb/abc-1.jpg");
  // The state is pointed at another folder after resolving. The early request still reads the old
  // folder, while a fresh request resolves against the new one and finds nothing.
  ASSERT_TRUE(lib.state->library_dir.write(lib.root() / "elsewhere").ok());
  EXPECT_EQ(serve_media_file(file.library_dir, file.rest).status, 200);
  EXPECT_EQ(get("jorva://localhost/thumb/abc-1.jpg").status, 404);
}

TEST_F(PictureServerTest, ATiffOriginalIsAnsweredAsPng) {
  // libvips must be initialised before the test image is built.
  ASSERT_EQ(VIPS_INIT("picture-server-test"), 0);
  // A 4x3 three-band image of value 200 is cast to 8 bits and written as TIFF into a buffer
  // allocated by vips, which g_free releases.
  vips::VImage tiff_img = vips::VImage::black(4, 3, vips::VImage::option()->set("bands", 3)) + 200;
  void* buf = nullptr;
  size_t len = 0;
  tiff_img.cast(VIPS_FORMAT_UCHAR).write_to_buffer(".tif", &buf, &len);
  // The upper-case .TIFF extension shows that the choice to render ignores case.
  lib.write_original("pic.TIFF", std::string_view(static_cast<const char*>(buf), len));
  g_free(buf);
  // A .tif whose bytes are not TIFF exercises the fallback when rendering fails.
  lib.write_original("bad.tif", "not a tiff");

  PictureResponse png = get("jorva://localhost/orig/pic.TIFF");
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.content_type, "image/png");
  ASSERT_GE(png.body.size(), 8u);
  // The first eight bytes must be the PNG file signature.
  EXPECT_EQ(png.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Unrenderable: the stored bytes as they are.
  PictureResponse raw = get("jorva://localhost/orig/bad.tif");
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.content_type, "image/tiff");
  EXPECT_EQ(raw.body, "not a tiff");
}

TEST(PictureContentType, GoesByTheLastExtensionInAnyCase) {
  // Only the text after the last dot counts, in any case. A name that is only a leading dot plus
  // an extension, or one that ends in a dot, gets the generic type.
  EXPECT_EQ(picture_content_type("a.b.JPG"), "image/jpeg");
  EXPECT_EQ(picture_content_type("a.Tif"), "image/tiff");
  EXPECT_EQ(picture_content_type(".png"), "application/octet-stream");
  EXPECT_EQ(picture_content_type("a."), "application/octet-stream");
}

}  // namespace
}  // namespace zelvo
