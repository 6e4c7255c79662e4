/*
 * Moves the test process into a network namespace of its own with loopback brought up, and records
 * whether that worked. Optional nft helpers add and remove a rule there that makes the kernel
 * track connections. ownNamespace is set only by enterOwnNetworkNamespace and read by the other
 * functions.
 */
#include "netns_support.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace hedgerow::testing {
namespace {

// The nft helpers do nothing while this is false.
bool ownNamespace = false;

// Reads lo's flags, adds IFF_UP and writes them back; the datagram socket serves only as a handle
// for the ioctl calls. Either ioctl failing gives false.
bool bringLoopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  ::close(fd);
  return up;
}

}  // namespace

bool enterOwnNetworkNamespace() {
  // Loopback is tried only once unshare has succeeded.
  ownNamespace = ::unshare(CLONE_NEWNET) == 0 && bringLoopbackUp();
  return ownNamespace;
}

bool inOwnNetworkNamespace() {
  return ownNamespace;
}

bool trackConnections() {
  // command -v through the shell checks that nft exists before it is run.
  if (!ownNamespace || std::system("command -v nft >/dev/null 2>&1") != 0) return false;
  return std::system(
             "nft 'add table inet hedgerow_test; "
             "add chain inet hedgerow_test out { type filter hook output priority 0; }; "
             "add rule inet hedgerow_test out ct state new accept'") == 0;
}

void stopTrackingConnections() {
  if (!ownNamespace) return;
  // The result is dropped and stderr silenced, so a table that is not there is not reported.
  [[maybe_unused]] const int ignored =
      std::system("nft delete table inet hedgerow_test 2>/dev/null");
}

}  // namespace hedgerow::testing
