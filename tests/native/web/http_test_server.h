#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: each connection gets one
// answer and is closed. Answers can be slowed down, cut into pieces, gzipped
// or sent without a length.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zelvo::test {

class HttpTestServer {
 public:
  struct Request {
    std::string method;
    std::string target;                          // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
  };
  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool announce_length = true;                  // Content-Length; else the close ends the body
    std::chrono::milliseconds delay_before_headers{0};
    std::chrono::milliseconds delay_before_body{0};
    std::size_t piece = 0;                        // send the body in pieces of this size ...
    std::chrono::milliseconds piece_delay{0};     // ... with this pause before each
  };
  using Handler = std::function<Response(const Request&)>;

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Answers requests whose path (before any "?") is exactly `path`; others get 404.
  void route(std::string path, Handler handler);
  void route(std::string path, Response response);

  int port() const { return m_port; }
  std::string url(std::string_view path) const;
  std::vector<Request> requests() const;
  int connections() const { return m_connections.load(); }

  static Response redirect(std::string location, int status = 302);
  static std::string gzip(std::string_view data);

 private:
  void accept_loop();
  void serve(int fd);
  Response answer(const Request& request);

  int m_listen_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_connections{0};
  mutable std::mutex m_mutex;
  std::map<std::string, Handler> m_routes;
  std::vector<Request> m_requests;
  std::vector<std::thread> m_workers;
  std::thread m_acceptor;
};

}  // namespace zelvo::test
