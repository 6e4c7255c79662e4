// Real TCP connections over loopback for the Linux binding tests.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace hedgerow::testing {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  int get() const { return fd_; }
  int release();

 private:
  int fd_ = -1;
};

struct Listener {
  Fd socket;
  std::uint32_t address = 0;  // network byte order
  std::uint16_t port = 0;     // network byte order
};

struct LoopbackConnection {
  Fd client;
  Fd server;                     // the accepted end
  std::uint16_t clientPort = 0;  // network byte order
};

// Listens on an IPv4 address (dotted text) at a port the system picks.
Listener listenOn(const std::string& address);
// Connects to the listener; with mapped, from an IPv6 socket to ::ffff:addr.
LoopbackConnection connectTo(const Listener& listener, bool mapped = false);

// What a read from fd finds without waiting long: "data", "eof", or the
// errno name ("ECONNABORTED", "ECONNRESET", "EAGAIN", ...).
std::string readOutcome(int fd);
// Sends one byte from a to b and reads it back at b: the connection works.
bool carriesData(const LoopbackConnection& connection);

}  // namespace hedgerow::testing
