// The picture server behind a real WebKit page: a thumbnail drawn into a
// canvas and read back (the eyedropper and the whiteboard export need that),
// and fetch() of an original. Needs a display (run under xvfb-run); skipped
// without one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <vips/vips8>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <thread>

#include "core/json.h"
#include "media/encode.h"
#include "media/picture.h"
#include "store/picture_server.h"
#include "support/temp_library.h"

namespace zelvo {
namespace {

using testing::TempLibrary;

// The page served for the zelvo scheme. Its script then requests jorva URLs, which are of another
// scheme and so count as cross-origin.
constexpr const char* PAGE = "<!doctype html><html><body>page</body></html>";

// What the shell does: resolve on the main thread, read on a thread of its
// own, finish on the main thread (WebKit's requests are not thread-safe).
void answer(WebKitURISchemeRequest* request, PictureResponse r) {
  // g_bytes_new copies the body, so the stream does not depend on r, which is destroyed when this
  // function returns.
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The body length is given up front, so WebKit knows the size of the stream.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  // Every answer gets its status, but only a 200 gets a type and headers.
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  if (r.status == 200) {
    webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Once headers are set, fetch() sees only these: the type goes in them too.
    soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", PICTURE_CACHE_CONTROL);
    // The allow-origin header lets a page that loads the image with crossOrigin set read its
    // pixels from a canvas instead of getting a tainted canvas.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", PICTURE_ALLOW_ORIGIN);
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  // Each object created above is released once, after the request has been finished.
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Resolves on the main thread. An answer known at once, such as an error or unavailable, is sent
// straight away. Otherwise the file is read on a detached thread and the answer is finished back
// on the main loop.
void on_picture(WebKitURISchemeRequest* request, gpointer data) {
  auto* slot = static_cast<StateSlot*>(data);
  MediaRequest resolved = resolve_media_request(*slot, webkit_uri_scheme_request_get_uri(request));
  if (auto* done = std::get_if<PictureResponse>(&resolved)) return answer(request, std::move(*done));
  // The extra reference keeps the request valid after this callback returns, until the main-thread
  // callback drops it.
  g_object_ref(request);
  // The MediaFile is copied into the thread's capture, so it does not depend on resolved, which
  // goes out of scope.
  std::thread([request, file = std::get<MediaFile>(resolved)] {
    auto* result = new std::pair(request, serve_media_file(file.library_dir, file.rest));
    // With a null context the callback runs on the default main context, where answer must run.
    // The pair is heap-allocated so it outlives the worker thread, and the callback deletes it.
    g_main_context_invoke(nullptr, [](gpointer p) -> gboolean {
      auto* r = static_cast<std::pair<WebKitURISchemeRequest*, PictureResponse>*>(p);
      answer(r->first, std::move(r->second));
      g_object_unref(r->first);
      delete r;
      return G_SOURCE_REMOVE;
    }, result);
  }).detach();
}

// Answers every zelvo request with the same page, whatever its path.
void on_page(WebKitURISchemeRequest* request, gpointer) {
  answer(request, PictureResponse{200, "text/html", PAGE});
}

// Shared by the script callback and the timeout. Whichever quits the loop first leaves the result
// that the test parses.
struct PageRun {
  GMainLoop* loop;
  std::string result;
};

TEST(PictureServerInWebKit, ACanvasReadsAThumbnailAndFetchGetsAnOriginal) {
  ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  // gtk_init_check fails without a display, and then the test is skipped rather than failed.
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  ASSERT_EQ(VIPS_INIT("webkit-test"), 0);

  TempLibrary lib;
  std::vector<std::uint8_t> px;
  // An 8x6 picture with every pixel at 250, 20, 10, 255, so the canvas's first pixel must read
  // back those four values.
  for (int i = 0; i < 8 * 6; ++i) px.insert(px.end(), {250, 20, 10, 255});
  auto png = media::encode_png(media::Picture::from_rgba(8, 6, px));
  ASSERT_TRUE(png.ok());
  lib.write_thumb("red.png", std::string(png->begin(), png->end()));
  void* buf = nullptr;
  size_t len = 0;
  (vips::VImage::black(5, 4, vips::VImage::option()->set("bands", 3)) + 90)
      .cast(VIPS_FORMAT_UCHAR)
      .write_to_buffer(".tif", &buf, &len);
  lib.write_original("pic.tiff", std::string_view(static_cast<const char*>(buf), len));
  g_free(buf);

  WebKitWebContext* context = webkit_web_context_new();
  // The slot goes in as user data, so on_picture resolves against this library. lib is declared
  // before the view and so outlives it.
  webkit_web_context_register_uri_scheme(context, "jorva", on_picture, &lib.slot, nullptr);
  webkit_web_context_register_uri_scheme(context, "zelvo", on_page, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Registered as CORS-enabled and secure, so the zelvo page may fetch jorva URLs and load them as
  // cross-origin images.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "jorva");
  webkit_security_manager_register_uri_scheme_as_secure(security, "jorva");
  webkit_security_manager_register_uri_scheme_as_secure(security, "zelvo");

  // An offscreen window gives the view somewhere to render without showing anything.
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);

  PageRun run{g_main_loop_new(nullptr, FALSE), {}};
  // The leading + turns the capture-free lambda into a plain function pointer, which G_CALLBACK
  // needs.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer data) {
    // Several load events fire, and the script runs only once, on the finished event.
    if (e != WEBKIT_LOAD_FINISHED) return;
    const char* script = R"JS(
      const img = new Image();
      img.crossOrigin = 'anonymous';
      await new Promise((ok, bad) => { img.onload = ok; img.onerror = () => bad(new Error('img')); img.src = 'jorva://localhost/thumb/red.png'; });
      const c = document.createElement('canvas');
      c.width = img.naturalWidth; c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const px = Array.from(g.getImageData(0, 0, 1, 1).data);
      const r = await fetch('jorva://localhost/orig/pic.tiff');
      const body = new Uint8Array(await r.arrayBuffer());
      const missing = await fetch('jorva://localhost/thumb/none.png').then(x => x.status, () => 'refused');
      return JSON.stringify({w: img.naturalWidth, h: img.naturalHeight, px, status: r.status,
                             type: r.headers.get('content-type'), magic: Array.from(body.slice(1, 4)), missing});
    )JS";
    // The script is run as the body of an async function, so its awaits work and its returned
    // string becomes the value.
    webkit_web_view_call_async_javascript_function(
        v, script, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer data) {
          auto* r = static_cast<PageRun*>(data);
          GError* error = nullptr;
          // A thrown error, such as the image failing to load, arrives as an error here, and its
          // message becomes the result.
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
          if (value) {
            char* s = jsc_value_to_string(value);
            r->result = s;
            g_free(s);
            g_object_unref(value);
          } else {
            r->result = std::string("error: ") + (error ? error->message : "?");
            if (error) g_error_free(error);
          }
          g_main_loop_quit(r->loop);
        },
        data);
  }), &run);
  // A 60-second guard: a page that never answers ends the run with timed out instead of hanging
  // the test.
  g_timeout_add_seconds(60, +[](gpointer data) -> gboolean {
    auto* r = static_cast<PageRun*>(data);
    r->result = "timed out";
    g_main_loop_quit(r->loop);
    return G_SOURCE_REMOVE;
  }, &run);
  // Loading starts only after the handlers and the timeout are in place. The loop then runs until
  // one of them quits it.
  webkit_web_view_load_uri(view, "zelvo://localhost/index.html");
  g_main_loop_run(run.loop);

  Json got = Json::parse(run.result, nullptr, false);
  // A timeout or error text does not parse as an object, and the assertion prints the raw result.
  ASSERT_TRUE(got.is_object()) << run.result;
  EXPECT_EQ(got["w"], 8);
  EXPECT_EQ(got["h"], 6);
  // The red pixel read back unchanged shows the canvas was not tainted by the cross-origin image.
  EXPECT_EQ(got["px"], Json::parse("[250, 20, 10, 255]"));
  EXPECT_EQ(got["status"], 200);
  EXPECT_EQ(got["type"], "image/png");
  EXPECT_EQ(got["magic"], Json::parse("[80, 78, 71]"));  // "PNG": the TIFF arrives rendered
  EXPECT_EQ(got["missing"], "refused");  // an error answer carries no CORS header

  // The window is destroyed before the context it uses is unreferenced.
  gtk_widget_destroy(window);
  g_object_unref(context);
  g_main_loop_unref(run.loop);
}

}  // namespace
}  // namespace zelvo
