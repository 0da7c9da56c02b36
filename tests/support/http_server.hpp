// A small HTTP/1.1 server on 127.0.0.1 for download tests: fixed replies per
// path, and the faults a real server shows (error statuses, redirects, bodies
// cut short, endless bodies, stalls). It listens on a free port from its start
// until it is destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct HttpReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Bytes of 'x' streamed after `body`, for bodies too large to hold.
  std::uint64_t filler = 0;
  // Send no Content-Length: the body ends when the connection closes.
  bool no_length = false;
  // Announce the whole length but close after this many body bytes.
  std::int64_t cut_after = -1;
  // Accept and read the request, then send nothing until the client leaves.
  bool stall = false;
  // Send the body two bytes at a time, this long apart (0: all at once).
  std::chrono::milliseconds drip{0};
};

// A redirect to `location` (a path on this server or a full address).
HttpReply redirect(const std::string& location, int status = 302);

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Paths without a route get 404.
  void route(const std::string& path, HttpReply reply);
  // "http://127.0.0.1:PORT".
  std::string base() const;
  // How many requests asked for `path`.
  int hits(const std::string& path) const;
  // How many connections were accepted, whatever was sent on them.
  int connections() const { return connections_; }
  // The head (request line and headers) of the last request for `path`.
  std::string last_request(const std::string& path) const;

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, HttpReply> routes_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> heads_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

}  // namespace testing_support
