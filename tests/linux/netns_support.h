// The Linux test binary runs in a network namespace of its own, so that what
// the tests open and close can only ever be their own loopback connections.
#pragma once

namespace hedgerow::testing {

// Moves the process into a fresh network namespace with lo up. Call from
// main before any test (and before any thread) starts. Returns false when
// that is not allowed (not root); the process then stays where it was.
bool enterOwnNetworkNamespace();

// Whether enterOwnNetworkNamespace succeeded.
bool inOwnNetworkNamespace();

// Connection tracking runs in a namespace only once a firewall rule uses it:
// adds such a rule (a table of its own, through nft) to the process's own
// namespace, so that the kernel announces new connections. False when nft
// is missing or refuses, or the process has no namespace of its own.
bool trackConnections();
// Removes the rule again (nothing when there is none).
void stopTrackingConnections();

}  // namespace hedgerow::testing

// Tests that open or destroy sockets start with this.
#define SKIP_UNLESS_OWN_NETWORK_NAMESPACE()                                           \
  do {                                                                                \
    if (!::hedgerow::testing::inOwnNetworkNamespace())                                \
      GTEST_SKIP() << "needs a network namespace of its own (run the tests as root)"; \
  } while (false)
