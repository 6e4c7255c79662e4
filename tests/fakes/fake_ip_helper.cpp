/*
 * Implements FakeIpHelper, which keeps TCP table rows in memory. connect appends rows, GetTcpTable
 * copies them out, and SetTcpEntry records each close request and removes the row when the preset
 * answer is Closed. Addresses are stored with the first octet in the lowest byte, and inet_ntoa
 * reads them back in that order.
 */
#include "fakes/fake_ip_helper.h"

#include <algorithm>
#include <tuple>

namespace hedgerow::fakes {

std::uint32_t addressOf(int a, int b, int c, int d) {
  // First octet in the lowest-addressed byte.
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
         static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24;
}

std::uint32_t FakeIpHelper::GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) {
  ++tableReads;
  // A nonzero tableError is returned as the status with an emptied table; 0 means success.
  if (tableError != 0) {
    table.clear();
    return tableError;
  }
  table = rows;
  if (sorted) {
    // Rows compare by local address, local port, remote address and remote port in that order,
    // each as the stored number.
    std::sort(table.begin(), table.end(), [](const MibTcpRow& x, const MibTcpRow& y) {
      return std::tuple(x.dwLocalAddr, x.dwLocalPort, x.dwRemoteAddr, x.dwRemotePort) <
             std::tuple(y.dwLocalAddr, y.dwLocalPort, y.dwRemoteAddr, y.dwRemotePort);
    });
  }
  return 0;
}

CloseResult FakeIpHelper::SetTcpEntry(const MibTcpRow& row) {
  closeRequests.push_back(row);
  if (closeAnswer.outcome == CloseOutcome::Closed) {
    // Rows are matched by cookie alone, and connect gives each new row a distinct one.
    std::erase_if(rows, [&](const MibTcpRow& r) { return r.cookie == row.cookie; });
    activity.currentConnections = rows.size();
  }
  return closeAnswer;
}

std::optional<std::string> FakeIpHelper::inet_ntoa(std::uint32_t address) {
  return std::to_string(address & 0xff) + "." + std::to_string(address >> 8 & 0xff) + "." +
         std::to_string(address >> 16 & 0xff) + "." + std::to_string(address >> 24 & 0xff);
}

MibTcpRow& FakeIpHelper::connect(int a, int b, int c, int d, std::uint32_t state) {
  MibTcpRow row;
  row.dwState = state;
  row.dwLocalAddr = addressOf(127, 0, 0, 1);
  // The port comes from the row count before the push, so it can repeat once rows have been
  // removed; the cookie is the new activeOpens count, starting at 1.
  row.dwLocalPort = static_cast<std::uint32_t>(40000 + rows.size());
  row.dwRemoteAddr = addressOf(a, b, c, d);
  row.dwRemotePort = 80;
  row.cookie = ++activity.activeOpens;
  rows.push_back(row);
  activity.currentConnections = rows.size();
  return rows.back();
}

}  // namespace hedgerow::fakes
