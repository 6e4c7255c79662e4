#include "platform/win32/win32_ip_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32_api.h"

namespace hedgerow {
namespace {

constexpr std::uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte

// Loopback sockets of this test only: a listener and pairs connected to it.
class Loopback {
 public:
  Loopback() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, SOMAXCONN);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is kept as sin_port holds it, in network order, which is also how the TCP table
    // stores ports, so the two compare directly.
    port_ = address.sin_port;
  }
  ~Loopback() {
    for (SOCKET s : sockets_) closesocket(s);
    closesocket(listener_);
    WSACleanup();
  }
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  // Connects a client and accepts it; returns the client's port (network order).
  std::uint16_t connectOne() {
    // The connect completes against the listen backlog, and accept then takes the server end, so
    // both ends are established. Both sockets are kept so they stay open until destruction.
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    address.sin_port = port_;
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sockets_.push_back(client);
    sockets_.push_back(accept(listener_, nullptr, nullptr));
    int length = sizeof address;
    getsockname(client, reinterpret_cast<sockaddr*>(&address), &length);
    return address.sin_port;
  }
  std::uint16_t port() const { return port_; }  // network order

 private:
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::vector<SOCKET> sockets_;
};

// A listening row has no remote end, so it matches on state, local address and local port only.
// Other states also need the remote address to be loopback and the remote port to be the given
// one.
bool hasRow(const std::vector<MibTcpRow>& table, std::uint32_t state, std::uint32_t localPort,
            std::uint32_t remotePort) {
  return std::any_of(table.begin(), table.end(), [&](const MibTcpRow& row) {
    return row.dwState == state && row.dwLocalAddr == kLoopback && row.dwLocalPort == localPort &&
           (state == MIB_TCP_STATE_LISTEN ||
            (row.dwRemoteAddr == kLoopback && row.dwRemotePort == remotePort));
  });
}

TEST(Win32IpHelper, LoopbackConnectionsAppearWithPortsInNetworkOrder) {
  Win32IpHelper helper;
  Loopback loopback;
  const std::uint16_t client = loopback.connectOne();

  // The table is read both unsorted and sorted, and each form must hold the listener and both ends
  // of the one connection.
  for (const bool sorted : {false, true}) {
    std::vector<MibTcpRow> table;
    ASSERT_EQ(helper.GetTcpTable(table, sorted), 0u);
    EXPECT_TRUE(hasRow(table, MIB_TCP_STATE_LISTEN, loopback.port(), 0));
    EXPECT_TRUE(hasRow(table, MIB_TCP_STATE_ESTAB, client, loopback.port())) << "client side";
    EXPECT_TRUE(hasRow(table, MIB_TCP_STATE_ESTAB, loopback.port(), client)) << "server side";
  }
}

TEST(Win32IpHelper, TableLargerThanTheFirstBufferIsReadWhole) {
  Win32IpHelper helper;
  Loopback loopback;
  // Each pair is two rows; 150 pairs are far beyond the first buffer's room.
  std::vector<std::uint16_t> clients;
  // 150 pairs give 300 established rows plus the listening row, hence the floor of 301.
  for (int i = 0; i < 150; ++i) clients.push_back(loopback.connectOne());
  std::vector<MibTcpRow> table;
  ASSERT_EQ(helper.GetTcpTable(table, true), 0u);
  for (const std::uint16_t client : clients) {
    ASSERT_TRUE(hasRow(table, MIB_TCP_STATE_ESTAB, client, loopback.port()));
  }
  EXPECT_GE(table.size(), 301u);
}

TEST(Win32IpHelper, ActivityChangesWhenAConnectionOpens) {
  Win32IpHelper helper;
  Loopback loopback;
  const TcpActivity before = helper.tcpActivity();
  loopback.connectOne();
  const TcpActivity after = helper.tcpActivity();
  // Opening one connection raises the count of active opens, so the whole activity record differs.
  EXPECT_NE(before, after);
  EXPECT_GT(after.activeOpens, before.activeOpens);
}

TEST(Win32IpHelper, AddressTextIsTheDottedQuad) {
  Win32IpHelper helper;
  EXPECT_EQ(helper.inet_ntoa(kLoopback), "127.0.0.1");
  // The first octet is the lowest byte: 0x0A0B0C0D starts with 0x0D (13) and ends with 0x0A (10).
  EXPECT_EQ(helper.inet_ntoa(0x0A0B0C0D), "13.12.11.10");
  EXPECT_EQ(helper.inet_ntoa(0xFFFFFFFF), "255.255.255.255");
}

TEST(Win32IpHelper, CloseResultsReadFromTheSystemsCodes) {
  struct Case {
    unsigned long code;
    CloseOutcome outcome;
    bool privilegeMissing;
  };
  // Only NO_ERROR and ERROR_NOT_FOUND give an outcome other than Refused. Every Refused result
  // carries a reason, and two of these codes also flag a missing privilege.
  const Case cases[] = {
      {NO_ERROR, CloseOutcome::Closed, false},
      {ERROR_NOT_FOUND, CloseOutcome::AlreadyGone, false},
      {ERROR_ACCESS_DENIED, CloseOutcome::Refused, true},
      {317, CloseOutcome::Refused, true},
      {ERROR_INVALID_PARAMETER, CloseOutcome::Refused, false},
  };
  for (const Case& c : cases) {
    const CloseResult result = closeResultFor(c.code);
    EXPECT_EQ(result.outcome, c.outcome) << c.code;
    EXPECT_EQ(result.privilegeMissing, c.privilegeMissing) << c.code;
    EXPECT_EQ(result.reason.empty(), c.outcome != CloseOutcome::Refused) << c.code;
  }
  // The access-denied reason must point the user to running as administrator.
  EXPECT_NE(closeResultFor(ERROR_ACCESS_DENIED).reason.find("Run as administrator"),
            std::string::npos);
}

}  // namespace
}  // namespace hedgerow
