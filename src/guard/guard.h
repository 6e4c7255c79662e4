// The connection guard of the main window: the scan RefreshNS that closes
// every connection to a blocked address, the tick that decides when to scan,
// and the handlers of the forced-closing switch and the aggression slider.
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/status_pane.h"
#include "blocklist/ban_table.h"
#include "guard/block_match_index.h"
#include "guard/net_stat.h"
#include "platform/controls.h"
#include "platform/ip_helper.h"
#include "platform/ui.h"

namespace hedgerow {

// The main window's controls the guard reads and writes.
struct GuardControls {
  CheckBox& Check2;       // "Block banned IPs.": closes only while checked
  Label& blockedCounter;  // Label6(2), the "Blocked:" count
  PictureBox& Picture8;   // holds the image for forced closing on
  PictureBox& Picture9;   // the indicator
  PictureBox& Picture10;  // holds the image for forced closing off
  Slider& Slider1;        // aggression
  Label& Label2;          // aggression as "N%"
  Timer& tmr1;            // the guard tick
};

class Guard {
 public:
  // All references must outlive the guard. programPath names the binary in
  // the advice given when the system refuses a close for lack of privilege.
  Guard(IpHelper& ipHelper, const BlockTable& table, Ui& ui, const GuardControls& controls,
        StatusPane& status, std::string programPath);

  // Reads the whole TCP table, sorted, and for each connection and each block
  // entry holding its remote address (slot order; 0.0.0.0 never) asks the
  // system to drop it while Check2 is checked. A close that succeeds, or finds
  // the connection already gone, adds "Connection forcefully closed on: ADDR -
  // PROFILE" to the status pane and 1 to the counter. A refused close is
  // reported once per connection (with the reason, and the first time for
  // lack of privilege with how to grant it) and never counted. Lets pending
  // window events run once at the end.
  void RefreshNS();
  // tmr1's tick: PollNetStat.
  void tmr1_Timer() { netStat_.PollNetStat(); }
  // Shows the indicator image that matches Check2.
  void Check2_Click();
  // Label2 and tmr1's interval follow the slider's value.
  void Slider1_Click();

  NetStat& netStat() { return netStat_; }
  // Closures counted since the guard was created.
  std::uint64_t closures() const { return closures_; }

 private:
  // One connection, however many scans see it.
  struct ConnectionKey {
    std::uint64_t cookie;
    std::uint32_t localAddr, localPort, remoteAddr, remotePort;
    bool mappedIpv6;
    bool operator==(const ConnectionKey&) const = default;
  };
  struct ConnectionKeyHash {
    std::size_t operator()(const ConnectionKey& key) const;
  };
  static ConnectionKey keyOf(const MibTcpRow& row);

  void closeConnection(MibTcpRow& row, const std::string& address, const BanEntry& entry);
  void reportRefusal(const MibTcpRow& row, const std::string& address, const BanEntry& entry,
                     const CloseResult& result);

  IpHelper& ipHelper_;
  const BlockTable& table_;
  Ui& ui_;
  GuardControls controls_;
  StatusPane& status_;
  std::string programPath_;
  NetStat netStat_;
  BlockMatchIndex index_;
  std::uint64_t closures_ = 0;
  bool privilegeAdviceGiven_ = false;
  // Refusals already reported: those of the previous scan, and this scan's.
  // Keeping only what the last scan saw lets the set forget ended connections.
  std::unordered_set<ConnectionKey, ConnectionKeyHash> refusedBefore_, refusedNow_;
  // Reused by every scan so that a scan allocates only when the table grows.
  std::vector<MibTcpRow> rows_;
  std::vector<int> slots_;
};

}  // namespace hedgerow
