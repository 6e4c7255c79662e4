#include "platform/linux/close_helper/conntrack_watch.h"

#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/linux/close_helper/conntrack_message.h"

namespace hedgerow {
namespace {

// Room for a burst of thousands of events while the helper answers a request.
constexpr int kReceiveBuffer = 4 << 20;

}  // namespace

int openNewConnectionWatch() {
  const int watch =
      ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_NETFILTER);
  if (watch < 0) return -1;
  sockaddr_nl self{};
  self.nl_family = AF_NETLINK;
  self.nl_groups = 1u << (NFNLGRP_CONNTRACK_NEW - 1);
  if (::bind(watch, reinterpret_cast<const sockaddr*>(&self), sizeof(self)) != 0) {
    const int error = errno;
    ::close(watch);
    errno = error;
    return -1;
  }
  // SO_RCVBUFFORCE passes the system's limit (CAP_NET_ADMIN); a smaller
  // buffer still works, it only loses events sooner.
  if (::setsockopt(watch, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof(kReceiveBuffer)) !=
      0) {
    ::setsockopt(watch, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof(kReceiveBuffer));
  }
  return watch;
}

int narrowNewConnectionWatch(int watch, const std::vector<AddressRange>& ends,
                             const AnnouncementBeacon& beacon) {
  if (ends.empty()) {
    const int unused = 0;
    const bool detached =
        ::setsockopt(watch, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof(unused)) == 0;
    // ENOENT: there was no filter to remove.
    return detached || errno == ENOENT ? 0 : errno;
  }
  std::vector<sock_filter> program = conntrackFilter(ends, beacon);
  int error = E2BIG;
  if (!program.empty() && program.size() <= BPF_MAXINSNS) {
    const sock_fprog attached{static_cast<unsigned short>(program.size()), program.data()};
    if (::setsockopt(watch, SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof(attached)) == 0) {
      return 0;
    }
    error = errno;
  }
  // The filter before would hold back connections to the new ranges: with
  // none, every connection is announced.
  narrowNewConnectionWatch(watch, {}, beacon);
  return error;
}

bool readNewConnections(int watch, int maxReads, std::vector<ConnectionNotice>& notices) {
  bool complete = true;
  alignas(nlmsghdr) char buffer[16384];
  for (int reads = 0; reads < maxReads; ++reads) {
    sockaddr_nl sender{};
    socklen_t senderLength = sizeof(sender);
    // MSG_TRUNC: a datagram longer than the buffer is seen as cut, and its
    // last message fails the length check.
    const ssize_t got = ::recvfrom(watch, buffer, sizeof(buffer), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (got < 0) {
      if (errno == EINTR) continue;
      // ENOBUFS: the kernel dropped events; the socket reads on after it.
      if (errno == ENOBUFS) {
        complete = false;
        continue;
      }
      break;  // EAGAIN: nothing more waits
    }
    // Any process may send to the socket; only the kernel (port 0) is heard.
    if (senderLength != sizeof(sender) || sender.nl_family != AF_NETLINK || sender.nl_pid != 0) {
      continue;
    }
    const std::size_t length = std::min(static_cast<std::size_t>(got), sizeof(buffer));
    for (const ConnectionNotice& notice : newTcpConnections(std::string_view(buffer, length))) {
      notices.push_back(notice);
    }
  }
  return complete;
}

}  // namespace hedgerow
