/*
 * Reads this process's capability sets with raw capget and capset calls, and lets a non-root
 * process clear every capability it holds, answering a status note and whether the drop failed.
 */
#include "platform/linux/capabilities.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hedgerow {
namespace {

// The version 3 header with pid 0 names the calling process; data holds the sets as two 32-bit
// words.
struct CapabilitySets {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool readCapabilities(CapabilitySets& sets) {
  return ::syscall(SYS_capget, &sets.header, sets.data) == 0;
}

// The ambient set can only be tested one capability at a time, so every number up to CAP_LAST_CAP
// is tried; an error result counts as not set.
bool anyAmbient() {
  for (int capability = 0; capability <= CAP_LAST_CAP; ++capability) {
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, capability, 0, 0) == 1) return true;
  }
  return false;
}

}  // namespace

bool runsAsRoot() {
  return ::getuid() == 0 && ::geteuid() == 0;
}

bool holdsNetworkAdmin() {
  CapabilitySets sets;
  if (!readCapabilities(sets)) return false;
  // CAP_NET_ADMIN is 12, so this tests bit 1<<12 of word 0.
  return (sets.data[CAP_NET_ADMIN / 32].effective & (1u << (CAP_NET_ADMIN % 32))) != 0;
}

CapabilityDrop dropCapabilities() {
  // Root keeps everything and gets an empty note.
  if (runsAsRoot()) return {};
  CapabilitySets sets;
  if (!readCapabilities(sets)) {
    return {std::string("Could not read the capabilities of this process: ") + std::strerror(errno),
            true};
  }
  bool held = anyAmbient();
  for (const auto& word : sets.data)
    held = held || word.effective || word.permitted || word.inheritable;
  if (!held) return {};
  // An all-zero set, so capset clears effective, permitted and inheritable at once, after the
  // ambient set is emptied.
  CapabilitySets none;
  if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 ||
      ::syscall(SYS_capset, &none.header, none.data) != 0) {
    return {std::string("Could not drop the capabilities this process was started with: ") +
                std::strerror(errno),
            true};
  }
  return {
      "Hedgerow was started with capabilities (a setcap left on its program file, say) and "
      "dropped them all: only its close helper ever holds one.",
      false};
}

}  // namespace hedgerow
