// links_bench [PREVIEW_BYTES [IMPORT_BYTES [RUNS]]]: the preview of a copied
// link and the import from a link, of pages built to make the HTML readers
// slow, each against a plain page of the same size. Sizes default to the two
// limits (1.5 MB read for a preview, 60 MiB for an import); prints the median
// time of each and its ratio to the plain page.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/links/import_url.h"
#include "commands/links/link_fixtures.h"
#include "commands/links/link_preview.h"
#include "store/setup.h"
#include "web/http_test_server.h"

namespace {

using zelvo::test::HttpTestServer;
// Every page opens with an og:image pointing at /p.png, which main serves as a real PNG, so both
// jobs find a picture.
constexpr const char* HEAD = R"(<html><head><meta property="og:image" content="/p.png">)";

// `head`, then `unit` repeated, then `tail`, padded with spaces to `size` bytes.
std::string build(const std::string& head, const std::string& unit, const std::string& tail, std::size_t size) {
  std::string page = head;
  // The space left between head and tail. It is zero when head and tail alone reach size, and then
  // the page comes out longer than size.
  const std::size_t room = size - std::min(size, head.size() + tail.size());
  page.reserve(size);
  // Only whole units go in, and spaces fill the rest. Example: size 100, head 20, tail 10 and a
  // unit of 8 bytes give 8 units (64 bytes), 6 spaces, then the tail, 100 bytes in all.
  for (std::size_t n = room / unit.size(); n > 0; --n) page += unit;
  page.append(size - std::min(size, page.size() + tail.size()), ' ');
  page += tail;
  return page;
}

struct Page {
  const char* name;
  std::string (*make)(std::size_t size);
};

// "plain" must stay first, because main takes its time as the baseline for every ratio. Each other
// page repeats one pattern meant to slow an HTML reader.
const Page PAGES[] = {
    {"plain",
     [](std::size_t n) {
       return build(std::string(HEAD) + "<title>A plain page</title></head><body>",
                    "<p>Some plain words of text, as an article has them.</p>\n", "</body></html>", n);
     }},
    {"&amp; in the title",
     [](std::size_t n) { return build(std::string(HEAD) + "<title>", "&amp;", "</title></head></html>", n); }},
    {"one tag of og:title words",
     [](std::size_t n) { return build(std::string(HEAD) + "<meta name=x ", "'og:title' ", "></head></html>", n); }},
    {"<link tags",
     [](std::size_t n) { return build(std::string(HEAD), "<link ", "rel=icon href=/i.png></head></html>", n); }},
};

// Sorts the run times and takes the middle one. With an even count that is the upper of the two
// middle times: for 4 runs, the third smallest.
double median_ms(int runs, const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

HttpTestServer::Response html(std::string body) {
  HttpTestServer::Response r;
  r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  r.body = std::move(body);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // The default sizes are the preview and download limits, so the pages sit right at what the
  // readers accept.
  const std::size_t preview_size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : zelvo::PREVIEW_PAGE_LIMIT;
  const std::size_t import_size = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : zelvo::web::DOWNLOAD_BODY_LIMIT;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

  // The folder name carries the process id, so runs at the same time don't share a library.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("zelvo-links-bench-" + std::to_string(::getpid()));
  auto state = zelvo::setup_app_in(data);
  if (!state.ok()) {
    std::fprintf(stderr, "setup failed: %s\n", state.error().text.c_str());
    return 1;
  }
  HttpTestServer server;
  HttpTestServer::Response picture;
  picture.headers = {{"Content-Type", "image/png"}};
  picture.body = zelvo::test::make_png(16, 16);
  server.route("/p.png", picture);

  struct Job {
    const char* what;
    std::size_t size;
    std::function<void(const std::string& link)> run;
  } jobs[] = {
      {"preview", preview_size,
       [](const std::string& link) {
         // A failure is printed but its time still counts in the median.
         auto got = zelvo::link_preview_task(link, std::chrono::minutes(60));
         if (!got.ok()) std::fprintf(stderr, "preview failed: %s\n", got.error().text.c_str());
       }},
      {"import", import_size,
       [&](const std::string& link) {
         zelvo::ImportResult result;
         zelvo::import_from_link(**state, link, std::nullopt, result, zelvo::ignore_progress,
                                 zelvo::web::DownloadLimits{std::chrono::minutes(60), zelvo::web::DOWNLOAD_BODY_LIMIT});
         if (!result.failed.empty()) std::fprintf(stderr, "import failed: %s\n", result.failed[0].c_str());
       }},
  };
  std::printf("%-8s %-28s %10s %10s %7s\n", "", "page", "bytes", "median ms", "ratio");
  for (const Job& job : jobs) {
    double plain_ms = 0;
    for (const Page& p : PAGES) {
      // A distinct path for each job and page index, such as "/import/2", so one route never
      // replaces another's page.
      const std::string path = std::string("/") + job.what + "/" + std::to_string(&p - PAGES);
      server.route(path, html(p.make(job.size)));
      const std::string link = server.url(path);
      const double ms = median_ms(runs, [&] { job.run(link); });
      // The plain page is timed first, so plain_ms is set before any other ratio, and its own
      // ratio is 1.0x.
      if (&p == PAGES) plain_ms = ms;
      std::printf("%-8s %-28s %10zu %10.1f %6.1fx\n", job.what, p.name, job.size, ms, ms / plain_ms);
      // Each line is flushed as it is measured, so slow pages show their progress.
      std::fflush(stdout);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
