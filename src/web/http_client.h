#pragma once
// One HTTP GET with the program's browser identity. A fresh client per call:
// no connection, cookie or cache survives it. Only http and https are spoken,
// for the first request and for every redirect; proxy settings of the
// environment are never read.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::web {

inline constexpr std::string_view BROWSER_USER_AGENT =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) zelvo/0.1";
inline constexpr long MAX_REDIRECTS = 5;

using Bytes = std::vector<std::uint8_t>;

// Called with the body bytes read so far and, when `known`, the announced length.
using ProgressFn = std::function<void(std::uint64_t done, bool known, std::uint64_t total)>;

struct HttpGet {
  std::string url;
  std::chrono::milliseconds time_limit{25000};  // connection, redirects and the whole body
  std::uint64_t body_limit = 0;                  // a longer body is cut here without an error
  std::vector<std::string> headers;              // extra request headers, "Name: value"
  // Reports while the body is read: first with 0, then at most every
  // `progress_interval`, and last with a known total. Optional.
  ProgressFn progress;
  std::chrono::milliseconds progress_interval{80};
  // Asked once the final answer's headers are in, with its content type; false
  // leaves the body unread (the answer then has an empty body).
  std::function<bool(std::string_view content_type)> wants_body;
};

struct HttpResponse {
  std::string content_type;  // media type before any ";", ASCII lower case; "text/plain" when absent
  std::string charset;       // the content type's charset parameter, lower case; empty when absent
  std::string url;           // the address answered, after any redirects
  // When the header is a plain decimal number and the answer is not
  // content-encoded (its length would count the encoded bytes).
  std::optional<std::uint64_t> content_length;
  Bytes body;
  bool body_cut = false;  // the body went on past body_limit
};

struct HttpFailure {
  enum class Stage {
    Request,  // nothing usable came back: connection, time limit, redirects, a status of 400 or more
    Body,     // the answer came but reading its body failed
  };
  Stage stage;
  // For Request: the failing link, ": ", then the cause, holding "Dns Failed",
  // "Connection Failed" or "timed out" when that is what happened, or
  // "status code N" (+ " (redirected from FIRST)") for an error status.
  // For Body: the read error's own text.
  std::string text;
};

struct HttpOutcome {
  std::optional<HttpResponse> response;  // set on success
  HttpFailure failure{HttpFailure::Stage::Request, {}};
  bool ok() const { return response.has_value(); }
};

HttpOutcome http_get(const HttpGet& request);

// The content-length rule: only decimal digits, one leading "+" allowed, within 64 bits.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

// The media type of a Content-Type value: before the first ";", trimmed, ASCII lower case.
std::string media_type(std::string_view content_type);

}  // namespace zelvo::web
