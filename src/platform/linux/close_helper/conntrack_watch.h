// The close helper's watch on new connections: a NETLINK_NETFILTER socket
// that the kernel's connection tracking tells of every connection it starts
// to track. Needs CAP_NET_ADMIN; sees only the helper's network namespace,
// and only what a ruleset there makes the kernel track.
#pragma once

#include <vector>

#include "platform/linux/close_helper/close_protocol.h"
#include "platform/linux/close_helper/conntrack_filter.h"

namespace hedgerow {

// A non-blocking, close-on-exec socket subscribed to new connections only,
// with a receive buffer of a few megabytes; or -1 with errno set (EPERM
// without CAP_NET_ADMIN).
int openNewConnectionWatch();

// Has the kernel drop, before anyone wakes, the events of new connections
// with neither end in ends (see conntrackFilter), from now on; with no ends,
// every event comes again. Returns 0, or the errno of the refusal (then
// every event comes, whatever an earlier call narrowed them to).
int narrowNewConnectionWatch(int watch, const std::vector<AddressRange>& ends,
                             const AnnouncementBeacon& beacon);

// Makes at most maxReads reads of the datagrams waiting on watch, without
// waiting for more, and appends the new TCP connections over IPv4 they
// announce to notices. Anything not from the kernel is ignored. Returns
// false when the kernel has dropped events since the last read (its buffer
// was full): then some connections are missing from notices.
bool readNewConnections(int watch, int maxReads, std::vector<ConnectionNotice>& notices);

}  // namespace hedgerow
