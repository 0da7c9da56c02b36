/*
 * Serves canned replies over loopback sockets. One thread accepts connections and hands each to a
 * worker, which reads a request head, looks up the reply by path and sends it with the faults it
 * asks for. Routes, hit counts and request heads are shared with the test under one mutex. A pipe
 * that every poll watches ends all the threads on destruction.
 */
#include "support/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace testing_support {

namespace {

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// send may take only part of the data, so it loops. MSG_NOSIGNAL turns a client that has left into
// a false return instead of a SIGPIPE.
bool send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

HttpReply redirect(const std::string& location, int status) {
  HttpReply r;
  r.status = status;
  r.headers.push_back({"Location", location});
  return r;
}

HttpServer::HttpServer() {
  if (pipe(stop_pipe_) != 0) throw std::runtime_error("pipe failed");
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;  // any free port
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 16) != 0)
    throw std::runtime_error("bind or listen failed");
  // Port 0 let the system choose; getsockname tells which port it took.
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The byte is never read, so the pipe stays readable and wakes every thread. The accepting thread
// is joined first because it alone adds to workers_; the descriptors are closed once no thread
// uses them.
HttpServer::~HttpServer() {
  (void)!write(stop_pipe_[1], "x", 1);
  thread_.join();
  for (auto& w : workers_) w.join();
  close(listener_);
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

void HttpServer::route(const std::string& path, HttpReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(reply);
}

std::string HttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

int HttpServer::hits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

std::string HttpServer::last_request(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = heads_.find(path);
  return it == heads_.end() ? std::string() : it->second;
}

void HttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Stop is looked at before accept, so no new worker starts once it is signalled.
    if (fds[1].revents) return;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    ++connections_;
    // One thread per connection, so a stalled reply holds up no other.
    workers_.emplace_back([this, client] {
      answer(client);
      close(client);
    });
  }
}

void HttpServer::answer(int client) {
  std::string request;
  char buf[4096];
  // A head may arrive in several pieces; a client that closes before the blank line gets no reply
  // and is not counted as a hit.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{client, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
    ssize_t n = recv(client, buf, sizeof buf, 0);
    if (n <= 0) return;
    request.append(buf, static_cast<size_t>(n));
  }
  // For "GET /a HTTP/1.1" start is 4 and the path "/a". A query string stays part of the path.
  const size_t start = request.find(' ') + 1;
  const std::string path = request.substr(start, request.find(' ', start) - start);

  HttpReply reply;
  {
    // The reply is copied under the lock, so slow sending blocks neither other workers nor
    // route(). Paths without a route are counted too.
    std::lock_guard<std::mutex> lock(mutex_);
    ++hits_[path];
    heads_[path] = request.substr(0, request.find("\r\n\r\n"));
    auto it = routes_.find(path);
    if (it == routes_.end()) reply.status = 404, reply.body = "not found";
    else reply = it->second;
  }

  if (reply.stall) {
    // Hold the connection until the client gives up or the server stops.
    for (;;) {
      pollfd fds[2] = {{client, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
      // Whatever the client still sends is discarded; zero or an error means it has gone.
      if (recv(client, buf, sizeof buf, 0) <= 0) return;
    }
  }

  const std::uint64_t length = reply.body.size() + reply.filler;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  if (!reply.no_length) head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (!send_all(client, head.data(), head.size())) return;

  // Dripping sends only the body: filler and cut_after play no part on this path.
  if (reply.drip.count() > 0) {
    for (size_t at = 0; at < reply.body.size(); at += 2) {
      if (!send_all(client, reply.body.data() + at, std::min<size_t>(2, reply.body.size() - at))) return;
      pollfd stop = {stop_pipe_[0], POLLIN, 0};
      // The poll doubles as the pause: 0 means the time passed, anything else ends the reply
      // early.
      if (poll(&stop, 1, static_cast<int>(reply.drip.count())) != 0) return;
    }
    shutdown(client, SHUT_WR);
    return;
  }

  // With a 10-byte body, 100 bytes of filler and cut_after 30, the header announces 110 but 10
  // body and 20 filler bytes are sent. A cut_after of 0 sends the head alone.
  std::uint64_t budget = reply.cut_after >= 0 ? static_cast<std::uint64_t>(reply.cut_after) : length;
  const size_t first = static_cast<size_t>(std::min<std::uint64_t>(budget, reply.body.size()));
  if (!send_all(client, reply.body.data(), first)) return;
  budget -= first;
  std::uint64_t filler = std::min(budget, reply.filler);
  // One 64 KiB block is sent repeatedly, so a huge filler costs little memory.
  const std::string chunk(1 << 16, 'x');
  while (filler > 0) {
    const size_t n = static_cast<size_t>(std::min<std::uint64_t>(filler, chunk.size()));
    if (!send_all(client, chunk.data(), n)) return;
    filler -= n;
  }
  shutdown(client, SHUT_WR);
}

}  // namespace testing_support
