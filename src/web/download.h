#pragma once
// The one download that every import from a link goes through.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/result.h"
#include "web/http_client.h"

namespace zelvo::web {

inline constexpr std::uint64_t DOWNLOAD_BODY_LIMIT = 62'914'560;  // 60 MiB
inline constexpr std::chrono::milliseconds DOWNLOAD_TIME_LIMIT{25'000};

struct DownloadedLink {
  std::string content_type;  // lower-cased media type; "text/plain" without the header
  Bytes body;                // at most the limit; a longer body is cut there
  bool cut = false;          // the body went on past the limit
  std::string charset;       // the content type's charset, lower case; empty without one
  std::string url;           // the address reached after redirects: relative links on the page are to it
};

// The limits of a download; tests shorten them.
struct DownloadLimits {
  std::chrono::milliseconds time_limit = DOWNLOAD_TIME_LIMIT;
  std::uint64_t body_limit = DOWNLOAD_BODY_LIMIT;
};

// GETs a link that the caller has trimmed and tested with is_web_link. A failed
// request answers "could not download the link (" + cause + ")"; a failing read
// of the body answers the read error's own text.
Result<DownloadedLink> download_link(const std::string& link, const ProgressFn& progress,
                                     const DownloadLimits& limits = {});

}  // namespace zelvo::web
