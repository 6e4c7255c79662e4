/*
 * Builds real IPv4 and IPv4-mapped IPv6 TCP connections over loopback for the tests and probes
 * their ends. Fd owns a descriptor and closes it on destruction or reassignment; Listener and
 * LoopbackConnection hold their sockets in Fd, so everything closes when they go. Any failing call
 * throws runtime_error with the errno text. connectTo accepts each connection straight after
 * making it.
 */
#include "loopback_support.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace hedgerow::testing {
namespace {

// Must run right after the failing call, before anything else can change errno.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// Without the self check, the descriptor would be closed and then kept as its own, already closed.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

int Fd::release() {
  // Leaves -1 behind so that the destructor closes nothing.
  return std::exchange(fd_, -1);
}

Listener listenOn(const std::string& address) {
  Listener listener;
  // SOCK_CLOEXEC keeps the socket out of programs the tests exec.
  listener.socket = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.socket.get() < 0) fail("socket");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) fail("address " + address);
  // sin_port stays 0, so the system picks the port.
  if (::bind(listener.socket.get(), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    fail("bind");
  }
  if (::listen(listener.socket.get(), 1024) != 0) fail("listen");
  socklen_t length = sizeof(local);
  ::getsockname(listener.socket.get(), reinterpret_cast<sockaddr*>(&local), &length);
  listener.address = local.sin_addr.s_addr;
  listener.port = local.sin_port;
  return listener;
}

LoopbackConnection connectTo(const Listener& listener, bool mapped) {
  LoopbackConnection connection;
  if (mapped) {
    connection.client = Fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.client.get() < 0) fail("socket6");
    const int off = 0;
    ::setsockopt(connection.client.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    sockaddr_in6 remote{};
    remote.sin6_family = AF_INET6;
    remote.sin6_port = listener.port;
    remote.sin6_addr.s6_addr[10] = 0xff;
    remote.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&remote.sin6_addr.s6_addr[12], &listener.address, 4);
    if (::connect(connection.client.get(), reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) !=
        0) {
      fail("connect6");
    }
    sockaddr_in6 local{};
    socklen_t length = sizeof(local);
    ::getsockname(connection.client.get(), reinterpret_cast<sockaddr*>(&local), &length);
    connection.clientPort = local.sin6_port;
  } else {
    connection.client = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.client.get() < 0) fail("socket");
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = listener.address;
    remote.sin_port = listener.port;
    if (::connect(connection.client.get(), reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) !=
        0) {
      fail("connect");
    }
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    ::getsockname(connection.client.get(), reinterpret_cast<sockaddr*>(&local), &length);
    connection.clientPort = local.sin_port;
  }
  // Accepted straight after the connect, so the one taken is this connection's server end as long
  // as no other connect to this listener is pending.
  connection.server = Fd(::accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (connection.server.get() < 0) fail("accept");
  return connection;
}

std::string readOutcome(int fd) {
  // Waits up to a second for something readable; poll's result is ignored and a timeout shows as
  // EAGAIN from the nonblocking recv.
  pollfd waiting{fd, POLLIN, 0};
  ::poll(&waiting, 1, 1000);
  char byte = 0;
  const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  if (got > 0) return "data";
  // A return of 0 means the peer closed in order.
  if (got == 0) return "eof";
  switch (errno) {
    case ECONNABORTED:
      return "ECONNABORTED";
    case ECONNRESET:
      return "ECONNRESET";
    case EAGAIN:
      return "EAGAIN";
    default:
      // Any other error comes back as its strerror text.
      return std::strerror(errno);
  }
}

bool carriesData(const LoopbackConnection& connection) {
  const char byte = 'x';
  // MSG_NOSIGNAL makes a send on a broken connection fail with an error instead of raising SIGPIPE
  // in the runner.
  if (::send(connection.client.get(), &byte, 1, MSG_NOSIGNAL) != 1) return false;
  return readOutcome(connection.server.get()) == "data";
}

}  // namespace hedgerow::testing
