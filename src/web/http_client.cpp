/*
 * Runs one GET through libcurl's easy interface and hands back either the kept answer or a failure
 * with its stage. http_get sets the options and points both callbacks at one Transfer on its own
 * stack. on_header clears the per-answer fields at each status line, so a redirect's headers never
 * leak into the next answer, and at the blank line ending the final answer's headers it asks
 * wants_body, reserves room and sends the first report. on_body appends up to body_limit and
 * throttles the reports. Both callbacks may stop the transfer on purpose; http_get tells these
 * stops apart from real failures through the cut and skip_body flags.
 */
#include "web/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "core/unicode.h"
#include "web/page_text.h"
#include "web/text.h"

namespace zelvo::web {
namespace {

using Clock = std::chrono::steady_clock;

// These deleters let unique_ptr free the easy handle and the header list on every return path of
// http_get.
struct CurlEasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

constexpr long READ_BUFFER = 65536;

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  // Held by reference; the Transfer lives inside http_get, so the request outlives it.
  const HttpGet& request;
  CURL* curl;

  // Headers of the answer being received; a redirect's answer is replaced by the next one.
  bool location_seen = false;
  std::optional<std::string> content_type;
  std::optional<std::uint64_t> content_length;
  bool encoded = false;  // a Content-Encoding other than identity

  // Set once and never cleared; it tells a failed body read (Body stage) from a failed request in
  // http_get.
  bool final_answer = false;  // the headers of the answer whose body we keep are in
  bool skip_body = false;     // the caller did not want this body
  bool cut = false;           // we stopped at body_limit
  Bytes body;
  Clock::time_point last_report;

  // Does nothing when the caller gave no progress callback.
  void report(std::uint64_t done, bool known, std::uint64_t total) const {
    if (request.progress) request.progress(done, known, total);
  }
};

// The name must be followed directly by ':' and is compared without regard to case, so
// "Content-Length: 5" matches "content-length" but "content-lengthx: 5" does not.
bool header_is(std::string_view line, std::string_view lower_name) {
  return line.size() > lower_name.size() && line[lower_name.size()] == ':' &&
         ascii_lower(line.substr(0, lower_name.size())) == lower_name;
}

std::string_view header_value(std::string_view line) {
  return trim_white_space(line.substr(line.find(':') + 1));
}

// libcurl calls this once per header line of every answer in a redirect chain, including each
// status line and the blank line that ends the headers.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (starts_with(line, "HTTP/")) {
    t.location_seen = false;
    t.content_type.reset();
    t.content_length.reset();
    t.encoded = false;
  } else if (header_is(line, "location")) {
    t.location_seen = true;
  } else if (header_is(line, "content-type")) {
    // Only the first value within one answer is kept; a repeated header cannot replace it.
    if (!t.content_type) t.content_type = std::string(header_value(line));
  } else if (header_is(line, "content-length")) {
    if (!t.content_length) t.content_length = parse_content_length(header_value(line));
  } else if (header_is(line, "content-encoding")) {
    const std::string coding = ascii_lower(header_value(line));
    if (!coding.empty() && coding != "identity") t.encoded = true;
  } else if (line.empty()) {
    long code = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    // A 3xx counts as a redirect only with a Location header, which libcurl follows; a 3xx without
    // one is kept as the final answer. Codes below 200 (interim answers) and 400 or more are
    // passed over.
    const bool redirect = code >= 300 && code < 400 && t.location_seen;
    if (code < 200 || code >= 400 || redirect) return n;  // not the answer whose body we keep
    t.final_answer = true;
    // The length of an encoded answer counts the bytes on the wire, not the
    // decoded ones that are handed back and counted: it says nothing of them.
    if (t.encoded) t.content_length.reset();
    if (t.request.wants_body && !t.request.wants_body(media_type(t.content_type.value_or("text/plain")))) {
      t.skip_body = true;
      // A count other than n makes libcurl end the transfer with CURLE_WRITE_ERROR, which http_get
      // treats as success because skip_body is set.
      return 0;  // stops the transfer here; taken as success below
    }
    // Reserves the smaller of the announced length and the limit: a 100 MB announcement under a 60
    // MiB limit reserves 60 MiB.
    if (t.content_length) t.body.reserve(static_cast<size_t>(std::min(*t.content_length, t.request.body_limit)));
    t.last_report = Clock::now();
    t.report(0, t.content_length.has_value(), t.content_length.value_or(0));
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Room left under the limit, never below zero: with a limit of 10, 8 bytes held and 5 arriving,
  // room is 2, take is 2, and the body is marked cut.
  const std::uint64_t room = t.request.body_limit - std::min<std::uint64_t>(t.body.size(), t.request.body_limit);
  const size_t take = static_cast<size_t>(std::min<std::uint64_t>(n, room));
  t.body.insert(t.body.end(), data, data + take);
  if (take > 0) {
    const auto now = Clock::now();
    if (now - t.last_report >= t.request.progress_interval) {
      t.report(t.body.size(), t.content_length.has_value(), t.content_length.value_or(0));
      t.last_report = now;
    }
  }
  if (take < n) t.cut = true;  // a short count makes libcurl stop reading
  return take;
}

// Falls back to the requested link when libcurl reports no address or an empty one.
std::string effective_url(CURL* curl, const std::string& fallback) {
  char* url = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
  return url && *url ? std::string(url) : fallback;
}

// Example: a 404 reached after a redirect gives the final address, ": status code 404", then "
// (redirected from " and the requested link. A time-out keeps libcurl's detail only when that
// detail already says "timed out", so the phrase is always there.
std::string request_failure_text(CURL* curl, CURLcode code, const HttpGet& request, const std::string& detail) {
  const std::string url = effective_url(curl, request.url);
  switch (code) {
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      long redirects = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
      std::string text = url + ": status code " + std::to_string(status);
      if (redirects > 0) text += " (redirected from " + request.url + ")";
      return text;
    }
    case CURLE_COULDNT_RESOLVE_HOST:
      return url + ": Dns Failed: " + detail;
    case CURLE_COULDNT_CONNECT:
      return url + ": Connection Failed: " + detail;
    case CURLE_OPERATION_TIMEDOUT:
      return url + ": " + (detail.find("timed out") != std::string::npos ? detail : "timed out");
    default:
      return url + ": " + detail;
  }
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  if (starts_with(value, "+")) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Stops before n * 10 + digit would pass 64 bits, so "18446744073709551616" (2^64) gives none
    // instead of wrapping.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// Without ';', find gives npos and the whole value is used: " Text/HTML; charset=UTF-8" gives
// "text/html".
std::string media_type(std::string_view content_type) {
  return ascii_lower(trim_white_space(content_type.substr(0, content_type.find(';'))));
}

HttpOutcome http_get(const HttpGet& request) {
  static std::once_flag init;
  // curl_global_init runs once per process, before the first easy handle is made.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  HttpOutcome outcome;
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    outcome.failure = {HttpFailure::Stage::Request, request.url + ": could not start the HTTP client"};
    return outcome;
  }
  CURL* c = curl.get();
  Transfer t{request, c};
  char errbuf[CURL_ERROR_SIZE] = {};

  CurlList headers;
  for (const std::string& h : request.headers) {
    // curl_slist_append hands back the list head, new on the first call and the same one later; on
    // failure it gives null and the list built so far is kept.
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (grown) {
      (void)headers.release();
      headers.reset(grown);
    }
  }

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  curl_easy_setopt(c, CURLOPT_USERAGENT, std::string(BROWSER_USER_AGENT).c_str());
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  // Any status of 400 or more ends the transfer as CURLE_HTTP_RETURNED_ERROR, which
  // request_failure_text reports with its status code.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, READ_BUFFER);
  // errbuf must stay alive until curl_easy_perform returns; it lives on this frame for that
  // reason.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(c);
  // A cut body (a short count from on_body) and a refused body (0 from on_header) both surface as
  // CURLE_WRITE_ERROR.
  const bool stopped_by_us = code == CURLE_WRITE_ERROR && (t.cut || t.skip_body);
  if (code == CURLE_OK || stopped_by_us) {
    const std::uint64_t done = t.body.size();
    // The last report always claims a known total; without an announced length the total is the
    // bytes held, so a cut body reports done == total.
    if (t.final_answer && !t.skip_body) t.report(done, true, t.content_length.value_or(done));
    HttpResponse response;
    response.content_type = media_type(t.content_type.value_or("text/plain"));
    response.charset = content_type_charset(t.content_type.value_or(""));
    response.url = effective_url(c, request.url);
    response.content_length = t.content_length;
    response.body = std::move(t.body);
    response.body_cut = t.cut;
    outcome.response = std::move(response);
    return outcome;
  }

  // Uses libcurl's own message when it filled the buffer, else the generic text for the code.
  const std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  if (t.final_answer && code != CURLE_HTTP_RETURNED_ERROR) {
    outcome.failure = {HttpFailure::Stage::Body, detail};
  } else {
    outcome.failure = {HttpFailure::Stage::Request, request_failure_text(c, code, request, detail)};
  }
  return outcome;
}

}  // namespace zelvo::web
