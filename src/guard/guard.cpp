#include "guard/guard.h"

#include <utility>

#include "blocklist/ip_number.h"
#include "guard/aggression.h"

namespace hedgerow {

Guard::Guard(IpHelper& ipHelper, const BlockTable& table, Ui& ui, const GuardControls& controls,
             StatusPane& status, std::string programPath)
    : ipHelper_(ipHelper),
      table_(table),
      ui_(ui),
      controls_(controls),
      status_(status),
      programPath_(std::move(programPath)),
      netStat_(ipHelper, [this] { RefreshNS(); }) {}

void Guard::RefreshNS() {
  const bool readFailed = ipHelper_.GetTcpTable(rows_, true) != 0;
  index_.update(table_);
  const bool closing = controls_.Check2.value() == 1;
  for (MibTcpRow& row : rows_) {
    const std::string address = netStat_.GetIPText(row.dwRemoteAddr);
    const std::optional<IpNumber> number = IP2LONG(address);
    if (!number) continue;
    index_.match(*number, slots_);
    if (!closing) continue;
    for (const int slot : slots_) closeConnection(row, address, table_.slot(slot));
  }
  // A failed read saw nothing, so it forgets no refusal either. Otherwise a
  // refusal is remembered while its connection stays in the table, also
  // through scans that did not ask again (forced closing switched off).
  if (!readFailed) {
    if (!refusedBefore_.empty()) {
      for (const MibTcpRow& row : rows_) {
        const ConnectionKey key = keyOf(row);
        if (refusedBefore_.contains(key)) refusedNow_.insert(key);
      }
    }
    refusedBefore_.swap(refusedNow_);
    refusedNow_.clear();
  }
  ui_.doEvents();
  // A failed read saw no connection: the next tick looks again rather than
  // wait for the counters to move. Set after the events ran, so that a tick
  // among them cannot nest one failing scan in another.
  if (readFailed) netStat_.scanOnNextTick();
}

void Guard::closeConnection(MibTcpRow& row, const std::string& address, const BanEntry& entry) {
  row.dwState = MIB_TCP_STATE_DELETE_TCB;
  const CloseResult result = ipHelper_.SetTcpEntry(row);
  if (result.outcome == CloseOutcome::Refused) {
    reportRefusal(row, address, entry, result);
    return;
  }
  // Already gone counts too: a second entry holding the same address finds
  // the connection closed by the first, and either way it is no longer open.
  status_.append("Connection forcefully closed on: " + address + " - " + entry.profilename +
                 "\r\n");
  ++closures_;
  controls_.blockedCounter.setCaption(std::to_string(closures_));
}

void Guard::reportRefusal(const MibTcpRow& row, const std::string& address, const BanEntry& entry,
                          const CloseResult& result) {
  const ConnectionKey key = keyOf(row);
  const bool reported = refusedBefore_.contains(key) || refusedNow_.contains(key);
  refusedNow_.insert(key);
  if (reported) return;
  const std::string reason = result.reason.empty() ? "refused by the system" : result.reason;
  status_.append("Could not close the connection to " + address + " - " + entry.profilename + ": " +
                 reason + "\r\n");
  if (result.privilegeMissing && !privilegeAdviceGiven_) {
    privilegeAdviceGiven_ = true;
    status_.append(ipHelper_.privilegeAdvice(programPath_) + "\r\n");
  }
}

void Guard::Check2_Click() {
  const PictureBox& shown =
      controls_.Check2.value() != 0 ? controls_.Picture8 : controls_.Picture10;
  controls_.Picture9.setImage(shown.image());
}

void Guard::Slider1_Click() {
  const int aggression = controls_.Slider1.value();
  controls_.Label2.setCaption(std::to_string(aggression) + "%");
  controls_.tmr1.setInterval(intervalForAggression(aggression));
}

Guard::ConnectionKey Guard::keyOf(const MibTcpRow& row) {
  return {row.cookie,       row.dwLocalAddr,  row.dwLocalPort,
          row.dwRemoteAddr, row.dwRemotePort, row.mappedIpv6};
}

std::size_t Guard::ConnectionKeyHash::operator()(const ConnectionKey& key) const {
  std::uint64_t h = key.cookie;
  for (const std::uint64_t part :
       {std::uint64_t{key.localAddr} << 32 | key.localPort,
        std::uint64_t{key.remoteAddr} << 32 | key.remotePort, std::uint64_t{key.mappedIpv6}}) {
    h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return static_cast<std::size_t>(h);
}

}  // namespace hedgerow
