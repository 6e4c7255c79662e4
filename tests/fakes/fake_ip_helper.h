// A TCP table in memory; closing a row removes it.
#pragma once

#include <vector>

#include "platform/ip_helper.h"

namespace hedgerow::fakes {

// Network byte order address from dotted octets.
std::uint32_t addressOf(int a, int b, int c, int d);

class FakeIpHelper : public IpHelper {
 public:
  std::uint32_t GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) override;
  CloseResult SetTcpEntry(const MibTcpRow& row) override;
  std::optional<std::string> inet_ntoa(std::uint32_t address) override;
  TcpActivity tcpActivity() override { return activity; }
  std::string privilegeAdvice(const std::string& programPath) const override {
    return "Grant " + programPath + " the right to close connections.";
  }

  // Opens a connection to remote a.b.c.d (counts as an active open).
  MibTcpRow& connect(int a, int b, int c, int d, std::uint32_t state = MIB_TCP_STATE_ESTAB);

  std::vector<MibTcpRow> rows;
  std::vector<MibTcpRow> closeRequests;
  TcpActivity activity;
  int tableReads = 0;
  std::uint32_t tableError = 0;  // non-zero: GetTcpTable fails with it, table empty
  CloseResult closeAnswer;       // what SetTcpEntry answers; Closed removes the row
};

}  // namespace hedgerow::fakes
