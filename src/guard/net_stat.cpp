#include "guard/net_stat.h"

#include <utility>

namespace hedgerow {

NetStat::NetStat(IpHelper& ipHelper, std::function<void()> RefreshNS)
    : ipHelper_(ipHelper), RefreshNS_(std::move(RefreshNS)) {}

std::string NetStat::GetIPText(std::uint32_t address) const {
  std::optional<std::string> text = ipHelper_.inet_ntoa(address);
  if (!text) return "Unable to get IP";
  if (text->size() > 32) text->resize(32);
  return *std::move(text);
}

void NetStat::PollNetStat() {
  const TcpActivity now = ipHelper_.tcpActivity();
  if (now == last_ && !rescanPending_) return;
  rescanPending_ = false;
  // Recorded before the scan: the scan lets window events run, and a tick
  // that comes due then must compare with this reading, not scan again.
  last_ = now;
  RefreshNS_();
}

}  // namespace hedgerow
