/*
 * Runs a loopback HTTP server for tests. The constructor binds a kernel-chosen port and starts an
 * acceptor thread. Each accepted connection gets its own worker thread: it reads the request head,
 * parses it, records the request and looks up its handler under m_mutex, then writes the answer
 * with the configured pauses and pieces. m_stopping is shared by all threads. The destructor sets
 * it, joins the acceptor, closes the listener and joins the workers, and every poll and pause
 * checks the flag so that the joins end promptly.
 */
#include "web/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <stdexcept>

namespace zelvo::test {
namespace {

// Statuses not listed here get a generic reason phrase, since clients go by the code.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Status";
  }
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
    // test process. The loop resends whatever a partial send left over.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

HttpTestServer::HttpTestServer() {
  m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen_fd < 0) throw std::runtime_error("socket");
  int one = 1;
  ::setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose. getsockname below reads back the port it chose.
  addr.sin_port = 0;
  if (::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen_fd, 64) != 0) {
    throw std::runtime_error("bind/listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  // The acceptor starts last, once m_port and the listener are ready.
  m_acceptor = std::thread([this] { accept_loop(); });
}

HttpTestServer::~HttpTestServer() {
  m_stopping = true;
  // The acceptor is joined before m_workers is swapped out, so no worker can be added after the
  // swap.
  m_acceptor.join();
  ::close(m_listen_fd);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(m_mutex);
    workers.swap(m_workers);
  }
  for (auto& w : workers) w.join();
}

void HttpTestServer::route(std::string path, Handler handler) {
  std::lock_guard lock(m_mutex);
  m_routes[std::move(path)] = std::move(handler);
}

void HttpTestServer::route(std::string path, Response response) {
  // The Response is copied into the handler, so every request gets its own copy.
  route(std::move(path), [response](const Request&) { return response; });
}

std::string HttpTestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

HttpTestServer::Response HttpTestServer::redirect(std::string location, int status) {
  Response r;
  r.status = status;
  r.headers = {{"Location", std::move(location)}};
  return r;
}

std::string HttpTestServer::gzip(std::string_view data) {
  z_stream z{};
  // windowBits 15 + 16 makes zlib write a gzip header and trailer instead of a zlib one.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound is the largest output a single Z_FINISH call can produce, so the one deflate call
  // below finishes.
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void HttpTestServer::accept_loop() {
  while (!m_stopping) {
    pollfd p{m_listen_fd, POLLIN, 0};
    // The 50 ms poll lets the loop see m_stopping even when no client connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Every accepted connection is counted, even one that never sends a request.
    ++m_connections;
    // The lock keeps m_workers consistent with the destructor's swap.
    std::lock_guard lock(m_mutex);
    m_workers.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

HttpTestServer::Response HttpTestServer::answer(const Request& request) {
  // The query is ignored for routing: "/page?x=1" looks up "/page".
  std::string path = request.target.substr(0, request.target.find('?'));
  Handler handler;
  {
    std::lock_guard lock(m_mutex);
    // Requests are recorded even when no route matches, so requests() includes the 404s.
    m_requests.push_back(request);
    if (auto it = m_routes.find(path); it != m_routes.end()) handler = it->second;
  }
  if (!handler) {
    Response r;
    r.status = 404;
    r.body = "no such page";
    return r;
  }
  // The handler runs outside the lock, so it may take time or call route itself.
  return handler(request);
}

void HttpTestServer::serve(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in 100 ms polls lets a connection that never sends a full head end once the server
    // stops.
    if (::poll(&p, 1, 100) <= 0) {
      if (m_stopping) return;
      continue;
    }
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;  // not HTTP (or gone): nothing to answer
    head.append(buf, static_cast<std::size_t>(n));
  }

  Request request;
  std::size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  std::size_t sp1 = first.find(' ');
  // For "GET /x HTTP/1.1", sp1 is 3 and sp2 is 6, so target = substr(4, 2) = "/x".
  std::size_t sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t at = line_end + 2;
  while (true) {
    std::size_t end = head.find("\r\n", at);
    // The empty line (end == at) ends the header block.
    if (end == std::string::npos || end == at) break;
    std::string line = head.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Spaces after the colon are skipped. A repeated header name keeps its last value.
      std::size_t v = line.find_first_not_of(' ', colon + 1);
      request.headers[name] = v == std::string::npos ? "" : line.substr(v);
    }
    at = end + 2;
  }

  Response r = answer(request);
  // The pause sleeps in 5 ms steps so that stopping is noticed quickly. It returns false once the
  // server is stopping, which ends the answer.
  auto pause = [this](std::chrono::milliseconds d) {
    auto until = std::chrono::steady_clock::now() + d;
    while (!m_stopping && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !m_stopping;
  };
  if (!pause(r.delay_before_headers)) return;
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n";
  for (auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
  if (r.announce_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  // The connection is closed after each answer, which also ends a body sent without a length.
  out += "Connection: close\r\n\r\n";
  if (!send_all(fd, out)) return;
  if (!pause(r.delay_before_body)) return;
  std::string_view body = r.body;
  // A piece size of 0 sends the whole body at once.
  const std::size_t piece = r.piece ? r.piece : body.size();
  while (!body.empty()) {
    if (!pause(r.piece_delay)) return;
    std::string_view part = body.substr(0, piece);
    if (!send_all(fd, part)) return;
    body.remove_prefix(part.size());
  }
  ::shutdown(fd, SHUT_WR);
}

}  // namespace zelvo::test
