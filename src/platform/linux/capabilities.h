// The process's own capabilities. Hedgerow holds none unless it runs as
// root: Qt loads plugins named by the environment, so a capability in the
// program would be anyone's who can set a variable.
#pragma once

#include <string>

namespace hedgerow {

// The real and effective user are both root.
bool runsAsRoot();

// CAP_NET_ADMIN is in the effective set.
bool holdsNetworkAdmin();

// Unless the process runs as root: clears the ambient set, then the
// effective, permitted and inheritable sets. Call first thing in main,
// before any library reads the environment. Answers a sentence for the
// status pane when there was something to drop (a capability left on the
// program file, say), and an empty text otherwise; when the drop fails the
// sentence says so and the caller should end.
struct CapabilityDrop {
  std::string note;
  bool failed = false;
};
CapabilityDrop dropCapabilities();

}  // namespace hedgerow
