// Reading the kernel's connection tracking events: what a NETLINK_NETFILTER
// socket subscribed to new connections (NFNLGRP_CONNTRACK_NEW) receives.
// Pure (bytes in, notices out), so that it can be unit tested and fuzzed; the
// close helper trusts nothing it reads from netlink either.
#pragma once

#include <string_view>
#include <vector>

#include "platform/linux/close_helper/close_protocol.h"

namespace hedgerow {

// The new TCP connections over IPv4 that one datagram announces, one
// NewConnection notice each, in the datagram's order, with the addresses and
// ports of the connection's original direction. Every length is checked
// against the datagram; a message that is malformed, of another kind, family
// or protocol, or that lacks an address or port is skipped, and the rest of
// the datagram is still read where its lengths allow.
std::vector<ConnectionNotice> newTcpConnections(std::string_view datagram);

}  // namespace hedgerow
