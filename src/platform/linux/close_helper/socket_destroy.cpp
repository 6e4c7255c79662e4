/*
 * Destroys one TCP socket by sending the kernel a SOCK_DESTROY request over NETLINK_SOCK_DIAG,
 * then reading replies until the NLMSG_ERROR message with the same sequence number arrives; that
 * message's error field, negated, is the result. openSockDiagSocket opens the socket without
 * SOCK_NONBLOCK, so the recv in destroyTcpSocket waits for that reply.
 */
#include "platform/linux/close_helper/socket_destroy.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace hedgerow {

int openSockDiagSocket() {
  return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

int destroyTcpSocket(int diagSocket, const CloseRequest& request, std::uint32_t netlinkSequence) {
  if (diagSocket < 0) return EBADF;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DESTROY;
  message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  message.header.nlmsg_seq = netlinkSequence;
  message.body.sdiag_protocol = IPPROTO_TCP;
  // Every state bit is set, so no TCP state is left out of the match.
  message.body.idiag_states = 0xffffffff;
  inet_diag_sockid& id = message.body.id;
  id.idiag_sport = htons(request.localPort);
  id.idiag_dport = htons(request.remotePort);
  // A mapped address is the IPv4 one written as ::ffff:a.b.c.d: words 0 and 1 stay zero, word 2
  // holds 0x0000ffff and word 3 holds the address, all in network order.
  if (request.mappedIpv6) {
    message.body.sdiag_family = AF_INET6;
    id.idiag_src[2] = id.idiag_dst[2] = htonl(0xffff);
    id.idiag_src[3] = htonl(request.localAddress);
    id.idiag_dst[3] = htonl(request.remoteAddress);
  } else {
    message.body.sdiag_family = AF_INET;
    id.idiag_src[0] = htonl(request.localAddress);
    id.idiag_dst[0] = htonl(request.remoteAddress);
  }
  // The kernel matches the bound interface when it looks the socket up again.
  id.idiag_if = request.interfaceIndex;
  // The 64-bit cookie goes in low half first: 0x0000000100000002 gives [0] = 2 and [1] = 1.
  id.idiag_cookie[0] = static_cast<std::uint32_t>(request.cookie);
  id.idiag_cookie[1] = static_cast<std::uint32_t>(request.cookie >> 32);

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  for (;;) {
    const ssize_t sent = ::sendto(diagSocket, &message, sizeof(message), 0,
                                  reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel));
    // A partial send counts as a failure and is reported as EIO.
    if (sent == static_cast<ssize_t>(sizeof(message))) break;
    if (sent < 0 && errno == EINTR) continue;
    return sent < 0 ? errno : EIO;
  }
  // The acknowledgement echoes the request; 4-byte aligned, as netlink headers need.
  alignas(nlmsghdr) char replies[4096];
  for (;;) {
    const ssize_t got = ::recv(diagSocket, replies, sizeof(replies), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return EIO;
    // NLMSG_NEXT lowers left by each message's aligned length, and NLMSG_OK ends the walk once the
    // rest cannot hold a whole message; a datagram with no matching reply leads to the next recv.
    int left = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(replies); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      // Left over from an earlier request that was broken off.
      if (header->nlmsg_seq != netlinkSequence) continue;
      if (header->nlmsg_type != NLMSG_ERROR) continue;
      // An error message too short to hold nlmsgerr gives EIO instead of being read.
      if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EIO;
      nlmsgerr error;
      std::memcpy(&error, NLMSG_DATA(header), sizeof(error));
      // 0 acknowledges a request that succeeded.
      return -error.error;
    }
  }
}

}  // namespace hedgerow
