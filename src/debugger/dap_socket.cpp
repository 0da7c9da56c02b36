/*
 * Owns a listening socket and at most one client socket, with -1 standing for none. accept_one()
 * fills the client slot, receive() and send() use it, and both empty it through drop_client() when
 * the connection fails, so callers check attached() after either call.
 */
#include "debugger/dap_socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace dap_socket {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  // Marking the descriptor as closed makes a second call harmless and is what attached() reads.
  fd = -1;
}

bool non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

Result<Listener> Listener::open(std::uint16_t port) {
  Listener l;
  l.listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (l.listen_ < 0) return Error::message(std::string("debugger: socket: ") + std::strerror(errno));
  // Lets the port be bound again soon after an earlier run, while old connections are still in
  // TIME_WAIT.
  const int yes = 1;
  (void)setsockopt(l.listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(l.listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(l.listen_, 4) != 0 ||
      !non_blocking(l.listen_))
    return Error::message("debugger: listening on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  socklen_t len = sizeof addr;
  // Port 0 lets the system choose, so the real number is read back for port().
  if (getsockname(l.listen_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) l.port_ = ntohs(addr.sin_port);
  return l;
}

// The source is left with -1 in both slots, so its destructor does not close the descriptors that
// moved here.
Listener::Listener(Listener&& o) noexcept
    : listen_(std::exchange(o.listen_, -1)), client_(std::exchange(o.client_, -1)), port_(o.port_) {}

Listener& Listener::operator=(Listener&& o) noexcept {
  if (this != &o) {
    close_fd(client_);
    close_fd(listen_);
    listen_ = std::exchange(o.listen_, -1);
    client_ = std::exchange(o.client_, -1);
    port_ = o.port_;
  }
  return *this;
}

Listener::~Listener() {
  close_fd(client_);
  close_fd(listen_);
}

// Loops until accept4 has nothing more to give, so one call clears the whole queue of waiting
// clients.
bool Listener::accept_one(std::string_view refusal) {
  bool attached_now = false;
  for (;;) {
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return attached_now;
    if (client_ >= 0) {
      // One client at a time: a second one hears why and is closed.
      (void)::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    client_ = fd;
    attached_now = true;
  }
}

std::string Listener::receive(int ms) {
  // Without a client, only the second entry is polled; a new connection then ends the wait early,
  // and the result is empty.
  pollfd fds[2] = {{client_, POLLIN, 0}, {listen_, POLLIN, 0}};
  const int n = client_ >= 0 ? 2 : 1;
  pollfd* first = client_ >= 0 ? fds : fds + 1;
  if (::poll(first, static_cast<nfds_t>(n), ms) <= 0 || client_ < 0) return {};
  std::string out;
  char buf[16384];
  for (;;) {
    const ssize_t got = ::recv(client_, buf, sizeof buf, 0);
    if (got > 0) {
      out.append(buf, static_cast<std::size_t>(got));
      // Past 4 MiB the loop stops, so a client that keeps sending cannot hold the game here.
      if (out.size() > (4u << 20)) break;  // the reader's limits decide what comes of it
      continue;
    }
    // A result of 0 means the peer closed; EAGAIN only means that everything has been read. Bytes
    // already gathered are still returned.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop_client();
    break;
  }
  return out;
}

void Listener::send(std::string_view bytes) {
  while (client_ >= 0 && !bytes.empty()) {
    const ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      pollfd p{client_, POLLOUT, 0};
      // A client that reads nothing for two seconds is gone as far as the game is concerned.
      if (::poll(&p, 1, 2000) > 0) continue;
    }
    drop_client();
  }
}

void Listener::drop_client() { close_fd(client_); }

}  // namespace dap_socket
