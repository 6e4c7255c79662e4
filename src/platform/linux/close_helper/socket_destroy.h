// Destroying one TCP socket through NETLINK_SOCK_DIAG (SOCK_DESTROY): shared
// by the program, when it runs as root, and by the close helper. Needs
// CAP_NET_ADMIN in the socket's network namespace.
#pragma once

#include <cstdint>

#include "platform/linux/close_helper/close_protocol.h"

namespace hedgerow {

// A NETLINK_SOCK_DIAG socket (close-on-exec), or -1 with errno set.
int openSockDiagSocket();

// Asks the kernel to destroy the TCP socket that request names, cookie
// included, so that a socket that took its addresses since is never touched.
// netlinkSequence tells this request's answer from any left over. Returns 0
// when it was destroyed, otherwise the errno value the kernel answered
// (ENOENT or ESTALE: gone already; EPERM or EACCES: no CAP_NET_ADMIN).
int destroyTcpSocket(int diagSocket, const CloseRequest& request, std::uint32_t netlinkSequence);

}  // namespace hedgerow
