// The debugger's loopback listener and its one client, over POSIX sockets.
// Only 127.0.0.1 is listened on; a second client while one is attached is
// told so and closed. Everything is non-blocking: the game polls once a
// frame, and while stopped, in short waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace dap_socket {

class Listener {
 public:
  // Listens on 127.0.0.1:port (0 picks a free port).
  static Result<Listener> open(std::uint16_t port);
  Listener(Listener&& o) noexcept;
  Listener& operator=(Listener&& o) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();

  std::uint16_t port() const { return port_; }
  // Accepts a waiting client when there is none; refuses further ones.
  // Answers whether a client became attached.
  bool accept_one(std::string_view refusal);
  bool attached() const { return client_ >= 0; }
  // Waits at most `ms` for bytes (or a client); the bytes read, empty when
  // none came. A closed or failed connection detaches the client.
  std::string receive(int ms);
  // Sends all of `bytes`; a client that cannot take them is detached.
  void send(std::string_view bytes);
  void drop_client();

 private:
  Listener() = default;
  int listen_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace dap_socket
