/*
 * Tests download_link against a local HttpTestServer. The tests cover media type normalisation,
 * gzip decoding, the progress reports (first at 0, last with a known total), the body limit,
 * redirects and their error texts, time limits, refused and unresolvable hosts, and ignored
 * proxies. Two header helpers, parse_content_length and media_type, are tested on their own. Each
 * test gets a fresh server from the fixture.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "web/download.h"
#include "web/http_client.h"
#include "web/http_test_server.h"

namespace zelvo::web {
namespace {

using test::HttpTestServer;
using namespace std::chrono_literals;

// One progress call: bytes done, whether the total is known, and the total.
struct Report {
  std::uint64_t done;
  bool known;
  std::uint64_t total;
};

// Collects progress reports (they come from the downloading thread, which is this one).
struct Reports {
  std::vector<Report> list;
  ProgressFn fn() {
    // The lambda keeps a raw pointer to this Reports, so the Reports must outlive every call of
    // the callback.
    return [this](std::uint64_t d, bool k, std::uint64_t t) { list.push_back({d, k, t}); };
  }
};

std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A port on which nothing listens.
int closed_port() {
  // Binding to port 0 makes the kernel pick a free port. Closing the socket without listening
  // leaves that port with nothing behind it, so connecting there is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class Download : public ::testing::Test {
 protected:
  HttpTestServer server;
};

TEST_F(Download, SendsTheBrowserIdentityAndReadsTheMediaType) {
  HttpTestServer::Response page;
  // A mixed-case type with a parameter checks that only the lower-cased media type is kept.
  page.headers = {{"Content-Type", "Text/HTML; charset=UTF-8"}};
  page.body = "<html>hello</html>";
  server.route("/page", page);

  Reports reports;
  auto got = download_link(server.url("/page"), reports.fn());
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->content_type, "text/html");
  EXPECT_EQ(text_of(got->body), "<html>hello</html>");

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].headers["user-agent"],
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) zelvo/0.1");
  // This pins the length of the constant itself, as well as the header that was sent.
  EXPECT_EQ(BROWSER_USER_AGENT.size(), 98u);
  EXPECT_NE(reqs[0].headers["accept-encoding"].find("gzip"), std::string::npos);

  // "<html>hello</html>" is 6 + 5 + 7 = 18 bytes. The first report already knows the total 18 from
  // Content-Length.
  ASSERT_GE(reports.list.size(), 2u);
  EXPECT_EQ(reports.list.front().done, 0u);
  EXPECT_TRUE(reports.list.front().known);
  EXPECT_EQ(reports.list.front().total, 18u);
  EXPECT_EQ(reports.list.back().done, 18u);
  EXPECT_EQ(reports.list.back().total, 18u);
}

TEST_F(Download, WithoutContentTypeTheTypeIsTextPlain) {
  HttpTestServer::Response r;
  r.body = "x";
  server.route("/bare", r);
  // A null callback must be accepted, meaning no progress reports.
  auto got = download_link(server.url("/bare"), nullptr);
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->content_type, "text/plain");
}

TEST_F(Download, GzipBodiesComeBackDecompressed) {
  std::string plain(100000, 'a');
  // Every seventh byte is varied so the text is not a single repeated byte.
  for (std::size_t i = 0; i < plain.size(); i += 7) plain[i] = static_cast<char>('a' + i % 26);
  HttpTestServer::Response r;
  r.headers = {{"Content-Encoding", "gzip"}, {"Content-Type", "text/html"}};
  r.body = HttpTestServer::gzip(plain);
  server.route("/gz", r);
  auto got = download_link(server.url("/gz"), nullptr);
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(text_of(got->body), plain);
}

// The announced length counts the bytes on the wire; for an encoded answer
// those are not the decoded bytes that `done` counts, so the total is unknown
// until the last report, as when no length is announced.
TEST_F(Download, TheLengthOfAnEncodedAnswerIsNoTotal) {
  std::string plain(120000, 'a');
  for (std::size_t i = 0; i < plain.size(); i += 7) plain[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* encoding;  // Content-Encoding, empty for none
    bool known;            // whether the reports before the last know a total
  } cases[] = {{"", true}, {"identity", true}, {"gzip", false}, {"GZip", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    HttpTestServer::Response r;
    r.headers = {{"Content-Type", "text/html"}};
    if (*c.encoding) r.headers.push_back({"Content-Encoding", c.encoding});
    // known doubles as the choice of body: plain text for the unencoded cases, gzipped text for
    // the others.
    r.body = c.known ? plain : HttpTestServer::gzip(plain);
    // size / 3 + 1 always gives three pieces. For 120000 bytes that is 40001, 40001 and 39998.
    // With 90 ms before each piece, reports arrive in between.
    r.piece = r.body.size() / 3 + 1;
    r.piece_delay = 90ms;
    // Routing /enc again replaces the previous case's answer.
    server.route("/enc", r);
    Reports reports;
    auto got = download_link(server.url("/enc"), reports.fn());
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(text_of(got->body), plain);
    ASSERT_GE(reports.list.size(), 2u);
    // Only the reports before the last are checked here. The last one must always know the total.
    for (std::size_t i = 0; i + 1 < reports.list.size(); ++i) {
      EXPECT_EQ(reports.list[i].known, c.known) << i;
      if (c.known) {
        EXPECT_EQ(reports.list[i].total, plain.size()) << i;
      }
    }
    EXPECT_TRUE(reports.list.back().known);
    EXPECT_EQ(reports.list.back().done, plain.size());
    EXPECT_EQ(reports.list.back().total, plain.size());
  }
}

TEST_F(Download, AnswerWithoutLengthReportsUnknownUntilTheLastReport) {
  HttpTestServer::Response r;
  r.announce_length = false;
  r.body = std::string(300000, 'z');
  r.piece = 30000;
  r.piece_delay = 15ms;
  server.route("/nolen", r);
  Reports reports;
  auto got = download_link(server.url("/nolen"), reports.fn());
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->body.size(), 300000u);
  // Ten pieces of 30000 bytes with 15 ms before each take at least 150 ms.
  ASSERT_GE(reports.list.size(), 3u);  // first, at least one in between (150 ms of pieces), last
  for (std::size_t i = 0; i + 1 < reports.list.size(); ++i) EXPECT_FALSE(reports.list[i].known);
  EXPECT_EQ(reports.list.front().done, 0u);
  EXPECT_TRUE(reports.list.back().known);
  EXPECT_EQ(reports.list.back().total, 300000u);
  EXPECT_EQ(reports.list.back().done, 300000u);
  // Throttled: pieces come every 15 ms, reports at most every 80 ms besides first and last.
  EXPECT_LE(reports.list.size(), 2u + 300u / 80u + 1u);
  // done never decreases from one report to the next.
  for (std::size_t i = 1; i < reports.list.size(); ++i) EXPECT_GE(reports.list[i].done, reports.list[i - 1].done);
}

TEST_F(Download, BodyOverTheLimitIsCutWithoutError) {
  HttpTestServer::Response r;
  r.body = std::string(5000, 'q');
  server.route("/big", r);
  Reports reports;
  // The 1000-byte limit cuts the 5000-byte body. The last report still gives the announced total
  // 5000, while done stops at 1000.
  auto got = download_link(server.url("/big"), reports.fn(), DownloadLimits{5s, 1000});
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->body.size(), 1000u);
  EXPECT_EQ(reports.list.back().done, 1000u);
  EXPECT_EQ(reports.list.back().total, 5000u);
}

TEST_F(Download, TheRealLimitIsSixtyMebibytes) {
  HttpTestServer::Response r;
  // The body is 4096 bytes more than the limit, so the cut must happen.
  r.body = std::string(DOWNLOAD_BODY_LIMIT + 4096, 'm');
  server.route("/huge", r);
  auto got = download_link(server.url("/huge"), nullptr);
  ASSERT_TRUE(got.ok()) << got.error().text;
  // 60 × 1048576 = 62914560.
  EXPECT_EQ(got->body.size(), 62914560u);
}

TEST_F(Download, ErrorStatusFailsWithTheLinkAndItsStatus) {
  auto got = download_link(server.url("/missing"), nullptr);
  ASSERT_FALSE(got.ok());
  // A failed status names the link that was asked for and the status code.
  EXPECT_EQ(got.error().text, "could not download the link (" + server.url("/missing") + ": status code 404)");

  server.route("/moved", HttpTestServer::redirect("/missing"));
  auto redirected = download_link(server.url("/moved"), nullptr);
  ASSERT_FALSE(redirected.ok());
  // After a redirect, the error names the final link and then the link it was redirected from.
  EXPECT_EQ(redirected.error().text, "could not download the link (" + server.url("/missing") +
                                         ": status code 404 (redirected from " + server.url("/moved") + "))");
}

TEST_F(Download, FollowsFiveRedirectsButNotSix) {
  // /r1 to /r6 each point to the next path, and /r7 answers. From /r2 that is five redirects: r2
  // to r3, r4, r5, r6, r7. From /r1 it is six.
  for (int i = 1; i <= 6; ++i) server.route("/r" + std::to_string(i), HttpTestServer::redirect("/r" + std::to_string(i + 1)));
  HttpTestServer::Response end;
  end.body = "end";
  server.route("/r7", end);

  auto five = download_link(server.url("/r2"), nullptr);
  ASSERT_TRUE(five.ok()) << five.error().text;
  EXPECT_EQ(text_of(five->body), "end");

  auto six = download_link(server.url("/r1"), nullptr);
  ASSERT_FALSE(six.ok());
  EXPECT_EQ(six.error().text.rfind("could not download the link (", 0), 0u) << six.error().text;
}

TEST_F(Download, NeverFollowsARedirectToAnotherScheme) {
  // Any attempt to follow a redirect would show up in target's connection count.
  HttpTestServer target;  // stands where an ftp server would be asked
  for (std::string scheme : {"ftp", "file", "gopher", "dict"}) {
    server.route("/to-" + scheme, HttpTestServer::redirect(scheme + "://127.0.0.1:" + std::to_string(target.port()) + "/x"));
    auto got = download_link(server.url("/to-" + scheme), nullptr);
    ASSERT_FALSE(got.ok()) << scheme;
    EXPECT_EQ(got.error().text.rfind("could not download the link (", 0), 0u) << got.error().text;
  }
  // Zero connections shows that no redirect to another scheme was followed, not even as a plain
  // TCP connect.
  EXPECT_EQ(target.connections(), 0);

  HttpGet direct;
  direct.url = "ftp://127.0.0.1:" + std::to_string(target.port()) + "/x";
  direct.body_limit = 100;
  // http_get itself refuses an ftp link without connecting.
  EXPECT_FALSE(http_get(direct).ok());
  EXPECT_EQ(target.connections(), 0);
}

TEST_F(Download, TimeLimitBeforeTheAnswerIsARequestFailure) {
  HttpTestServer::Response r;
  r.delay_before_headers = 3s;
  server.route("/slow", r);
  // The answer's headers wait 3 s, which is well past the 300 ms limit.
  auto got = download_link(server.url("/slow"), nullptr, DownloadLimits{300ms, 1000});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text.rfind("could not download the link (", 0), 0u) << got.error().text;
  EXPECT_NE(got.error().text.find("timed out"), std::string::npos) << got.error().text;
}

TEST_F(Download, TimeLimitDuringTheBodyIsTheReadErrorItself) {
  HttpTestServer::Response r;
  r.body = std::string(1000, 'b');
  r.piece = 100;
  // The headers arrive at once, but ten 100-byte pieces with 200 ms before each take 2 s. The 300
  // ms limit therefore runs out during the body, and the error text lacks the "could not download"
  // prefix.
  r.piece_delay = 200ms;
  server.route("/trickle", r);
  auto got = download_link(server.url("/trickle"), nullptr, DownloadLimits{300ms, 100000});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text.find("could not download"), std::string::npos) << got.error().text;
  EXPECT_NE(got.error().text.find("timed out"), std::string::npos) << got.error().text;
}

TEST_F(Download, ABodyEndingBeforeItsLengthFails) {
  // The server announces more than it sends, then closes.
  HttpTestServer::Response r;
  r.announce_length = false;
  // Turning announce_length off stops the automatic length. The header written by hand then
  // promises 5000 bytes, but only 100 follow before the close.
  r.headers = {{"Content-Length", "5000"}};
  r.body = std::string(100, 'c');
  server.route("/short", r);
  auto got = download_link(server.url("/short"), nullptr);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text.find("could not download"), std::string::npos) << got.error().text;
}

TEST_F(Download, NetworkFailuresNameTheirKind) {
  // Nothing listens on this port, so the connection is refused.
  auto refused = download_link("http://127.0.0.1:" + std::to_string(closed_port()) + "/", nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().text.find("Connection Failed"), std::string::npos) << refused.error().text;

  // Names under .invalid are reserved and never resolve.
  auto dns = download_link("http://no-such-host.invalid/", nullptr, DownloadLimits{5s, 100});
  ASSERT_FALSE(dns.ok());
  EXPECT_NE(dns.error().text.find("Dns Failed"), std::string::npos) << dns.error().text;
}

TEST_F(Download, EnvironmentProxiesAreIgnored) {
  HttpTestServer::Response r;
  r.body = "direct";
  server.route("/direct", r);
  ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(closed_port())).c_str(), 1);
  ::setenv("ALL_PROXY", ("http://127.0.0.1:" + std::to_string(closed_port())).c_str(), 1);
  auto got = download_link(server.url("/direct"), nullptr);
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(text_of(got->body), "direct");
}

TEST(HttpHeaders, ContentLengthRule) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> want;
  } cases[] = {
      {"12", 12},
      {"+12", 12},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-5", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_content_length(c.value), c.want) << c.value;
}

TEST(HttpHeaders, MediaType) {
  EXPECT_EQ(media_type("IMAGE/JPEG"), "image/jpeg");
  EXPECT_EQ(media_type("Text/HTML; charset=UTF-8"), "text/html");
  // An empty value stays empty.
  EXPECT_EQ(media_type(""), "");
}

}  // namespace
}  // namespace zelvo::web
