/*
 * Sends one GET through http_get with the caller's limits and progress callback, then moves the
 * answer's fields into a DownloadedLink.
 */
#include "web/download.h"

namespace zelvo::web {

Result<DownloadedLink> download_link(const std::string& link, const ProgressFn& progress,
                                     const DownloadLimits& limits) {
  HttpGet request;
  request.url = link;
  request.time_limit = limits.time_limit;
  request.body_limit = limits.body_limit;
  request.progress = progress;
  HttpOutcome outcome = http_get(request);
  if (!outcome.ok()) {
    // The Body stage means the kept answer's headers arrived before reading failed, so that text
    // stands alone; anything earlier gets the download prefix.
    if (outcome.failure.stage == HttpFailure::Stage::Body) return err(outcome.failure.text);
    return err("could not download the link (" + outcome.failure.text + ")");
  }
  HttpResponse& answer = *outcome.response;
  return DownloadedLink{std::move(answer.content_type), std::move(answer.body), answer.body_cut,
                        std::move(answer.charset), std::move(answer.url)};
}

}  // namespace zelvo::web
