// The guard tick and the address text of the connection table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ip_helper.h"

namespace hedgerow {

class NetStat {
 public:
  // RefreshNS is the scan a tick runs when something changed.
  NetStat(IpHelper& ipHelper, std::function<void()> RefreshNS);

  // Dotted-quad text of an address in network byte order, at most 32
  // characters; "Unable to get IP" when the system gives none. No side effects.
  std::string GetIPText(std::uint32_t address) const;

  // One guard tick. Runs the scan when the system's TCP activity differs from
  // the previous tick: a connection opened (actively or passively) or the
  // connection count moved. Opens are counted, so a connection that opens
  // while another closes still brings a scan. Otherwise costs one read of the
  // activity counters and no allocation. The first tick compares with zeros.
  void PollNetStat();

  // Makes the next tick run the scan whatever the counters say: for a scan
  // whose table read failed, so that what it could not see is looked at again.
  void scanOnNextTick() { rescanPending_ = true; }

  // Connections the previous tick counted; 0 before the first tick.
  std::uint64_t LastRowCount() const { return last_.currentConnections; }

 private:
  IpHelper& ipHelper_;
  std::function<void()> RefreshNS_;
  TcpActivity last_{};
  bool rescanPending_ = false;
};

}  // namespace hedgerow
