#include "platform/linux/page_scheme.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "core/runtime.h"

namespace zelvo::platform {
namespace {

constexpr const char* RAW_CALL_PREFIX = "/__zelvo__/invoke/";
constexpr const char* RAW_HEADER_PREFIX = "x-zelvo-arg-";
constexpr gsize RAW_CHUNK = 4 * 1024 * 1024;
constexpr std::size_t RAW_BODY_MAX = std::size_t(1) << 30;

// One raw call whose body is being read. The body is read on the blocking
// pool (GIO's own asynchronous read of this stream would use a thread as well),
// so a big body never stalls the window; the call starts back on the main thread.
struct RawCall {
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<GInputStream> stream;
  std::string cmd;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<std::string> read_error;
  std::uint64_t seq = 0;
  std::size_t length = 0;  // the body's announced length, when known
};

void answer_raw(WebKitURISchemeRequest* request, std::string encoded) {
  finish_request(request, 200, "text/plain; charset=utf-8", {{"Cache-Control", "no-store"}}, std::move(encoded));
}

// Reads the whole body; an error text when it cannot be read or is too large.
// The buffer grows by doubling and is cut to size at the end: growing it by a
// zero-filled chunk for each read costs more than the copy when WebKit hands
// the body over in small pieces.
std::optional<std::string> read_body(GInputStream* stream, std::string& body, std::size_t expected) {
  std::size_t used = 0;
  // One byte more than announced, so the end is seen without growing.
  body.resize(expected > 0 && expected < RAW_BODY_MAX ? expected + 1 : RAW_CHUNK);
  for (;;) {
    if (used >= RAW_BODY_MAX) {
      body.clear();
      return "the call's body is larger than 1 GiB";
    }
    if (used == body.size()) body.resize(std::min(body.size() * 2, RAW_BODY_MAX + 1));
    GError* error = nullptr;
    gssize n = g_input_stream_read(stream, body.data() + used, body.size() - used, nullptr, &error);
    if (n < 0) {
      std::string text = std::string("cannot read the call's body: ") + (error ? error->message : "");
      g_clear_error(&error);
      body.clear();
      return text;
    }
    if (n == 0) break;
    used += std::size_t(n);
  }
  body.resize(used);
  return std::nullopt;
}

std::string lower(std::string s) {
  for (char& c : s) c = g_ascii_tolower(c);
  return s;
}

}  // namespace

namespace {

// Answers with `bytes`, which the response holds until WebKit has read them.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, const char* content_type,
                       const std::vector<std::pair<std::string, std::string>>& headers, GBytes* bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  if (content_type) webkit_uri_scheme_response_set_content_type(response, content_type);
  if (!headers.empty()) {
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, h);  // takes ownership
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, const char* content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body,
                    std::size_t skip) {
  // The body is served from the string itself, which lives until WebKit has read it.
  skip = std::min(skip, body.size());
  auto* held = new std::string(std::move(body));
  finish_with_bytes(request, status, content_type, headers,
                    g_bytes_new_with_free_func(held->data() + skip, held->size() - skip,
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, held));
}

void finish_request_shared(WebKitURISchemeRequest* request, int status, const char* content_type,
                           const std::vector<std::pair<std::string, std::string>>& headers,
                           const SharedBytes& body) {
  auto* held = new std::shared_ptr<const std::string>(body.holder());
  finish_with_bytes(request, status, content_type, headers,
                    g_bytes_new_with_free_func(body.data(), body.size(), [](gpointer p) {
                      delete static_cast<std::shared_ptr<const std::string>*>(p);
                    }, held));
}

void PageScheme::register_on(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, PAGE_SCHEME, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);
}

void PageScheme::on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<PageScheme*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path) path = "/";
  if (std::strncmp(path, RAW_CALL_PREFIX, std::strlen(RAW_CALL_PREFIX)) == 0)
    return self->start_raw_call(request, path + std::strlen(RAW_CALL_PREFIX));
  if (std::strncmp(path, ANSWER_PATH, std::strlen(ANSWER_PATH)) == 0)
    return self->serve_answer(request, path + std::strlen(ANSWER_PATH));
  self->serve_asset(request, path);
}

void PageScheme::serve_asset(WebKitURISchemeRequest* request, const char* path) {
  auto file = m_files(path);
  if (!file) return finish_request(request, 500, nullptr, {}, {});
  if (!*file) return finish_request(request, 404, nullptr, {}, {});
  finish_request(request, 200, (*file)->content_type.c_str(), {}, std::move((*file)->body));
}

void PageScheme::serve_answer(WebKitURISchemeRequest* request, const char* token) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view || !is_own_page(webkit_web_view_get_uri(view))) return finish_request(request, 403, nullptr, {}, {});
  auto text = m_bridge.take_answer(token);
  if (!text) return finish_request(request, 404, nullptr, {}, {});
  // The value's JSON text: the encoded answer without its "o".
  finish_request(request, 200, "application/json; charset=utf-8", {{"Cache-Control", "no-store"}}, std::move(*text),
                 1);
}

void PageScheme::start_raw_call(WebKitURISchemeRequest* request, const char* command_path) {
  std::uint64_t seq = m_bridge.next_seq();
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view || !is_own_page(webkit_web_view_get_uri(view)))
    return answer_raw(request, encode_answer(err("calls are accepted only from zelvo's own page")));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0)
    return answer_raw(request, encode_answer(err("malformed call: a raw call is a POST")));
  char* cmd = g_uri_unescape_string(command_path, nullptr);
  if (!cmd) return answer_raw(request, encode_answer(err("malformed call: bad command name")));

  auto call = std::make_unique<RawCall>();
  call->request = ref_object(request);
  call->cmd = cmd;
  g_free(cmd);
  call->seq = seq;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
      call->length = std::size_t(soup_message_headers_get_content_length(headers));
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, headers);
    const char *name, *value;
    const std::size_t prefix = std::strlen(RAW_HEADER_PREFIX);
    while (soup_message_headers_iter_next(&it, &name, &value)) {
      std::string key = lower(name);
      if (key.size() > prefix && key.compare(0, prefix, RAW_HEADER_PREFIX) == 0)
        call->headers.emplace_back(key.substr(prefix), value ? value : "");
    }
  }
  call->stream.reset(webkit_uri_scheme_request_get_http_body(request));
  std::shared_ptr<RawCall> shared(std::move(call));
  // The call runs from here, while its body is read, to its answer.
  auto start = [this, shared, hold = m_bridge.hold_call()] {
    shared->stream.reset();  // WebKit's objects are let go on the main thread
    auto held = std::shared_ptr<WebKitURISchemeRequest>(shared->request.release(), GObjectUnref());
    if (shared->read_error) return answer_raw(held.get(), encode_answer(err(*shared->read_error)));
    m_bridge.call_raw(std::move(shared->cmd), std::move(shared->body), std::move(shared->headers), shared->seq,
                      [held](std::string encoded) { answer_raw(held.get(), std::move(encoded)); });
  };
  if (!shared->stream) return start();
  m_runtime.spawn_blocking([shared, start] {
    shared->read_error = read_body(shared->stream.get(), shared->body, shared->length);
    Runtime::post_main(start);
  });
}

}  // namespace zelvo::platform
