/*
 * Tests the Linux connection-table binding against real loopback TCP sockets: reading the table as
 * MIB rows, destroying one connection by its row, reporting a missing privilege, and counting TCP
 * opens. Each test builds its sockets with listenOn and connectTo, finds rows by their four-tuple
 * with rowOf, and checks the far ends with readOutcome and carriesData. A fixture then puts
 * LinuxIpHelper under a main window on fake windowing, to check that a scan or a timer tick closes
 * every connection to a blocked range and leaves the others alone. Each socket test, and the
 * fixture's SetUp, starts with SKIP_UNLESS_OWN_NETWORK_NAMESPACE, so these tests are skipped when
 * the process has no namespace of its own.
 */
#include "platform/linux/linux_ip_helper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "app/frm_main.h"
#include "fakes/fake_platform.h"
#include "loopback_support.h"
#include "netns_support.h"

namespace hedgerow {
namespace {

using testing::carriesData;
using testing::Connection;
using testing::connectTo;
using testing::Listener;
using testing::listenOn;
using testing::readOutcome;

// Gives the s_addr value, in network byte order, which is how the rows store addresses;
// inet_pton's result is not checked, so unparsable text yields 0.
std::uint32_t ipv4(const char* text) {
  in_addr address{};
  inet_pton(AF_INET, text, &address);
  return address.s_addr;
}

// Reads the table again, unsorted, on every call and returns the first row whose four fields all
// match, compared in network byte order as stored. It returns nullopt when nothing matches; a
// failed read is only reported through EXPECT_EQ.
std::optional<MibTcpRow> rowOf(LinuxIpHelper& ip, std::uint32_t localAddr, std::uint16_t localPort,
                               std::uint32_t remoteAddr, std::uint16_t remotePort) {
  std::vector<MibTcpRow> table;
  EXPECT_EQ(ip.GetTcpTable(table, false), 0u);
  for (const MibTcpRow& row : table) {
    if (row.dwLocalAddr == localAddr && row.dwLocalPort == localPort &&
        row.dwRemoteAddr == remoteAddr && row.dwRemotePort == remotePort) {
      return row;
    }
  }
  return std::nullopt;
}

// The client end of a connection: remote is the listener.
std::optional<MibTcpRow> clientRow(LinuxIpHelper& ip, const Listener& listener,
                                   const Connection& connection) {
  return rowOf(ip, ipv4("127.0.0.1"), connection.clientPort, listener.address, listener.port);
}

TEST(LinuxIpHelper, ReadsEveryEndAsAMibRowInNetworkOrderSortedWhenAsked) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  LinuxIpHelper ip;
  const Listener listener = listenOn("127.0.0.2");
  const Connection connection = connectTo(listener);

  const auto client = clientRow(ip, listener, connection);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->dwState, MIB_TCP_STATE_ESTAB);
  // A plain IPv4 socket must still carry a nonzero cookie; the destroy test shows a row with
  // cookie 0 is refused.
  EXPECT_NE(client->cookie, 0u);
  EXPECT_FALSE(client->mappedIpv6);
  EXPECT_EQ(ip.inet_ntoa(client->dwRemoteAddr), "127.0.0.2");
  // The accepted end is the same four-tuple reversed.
  EXPECT_TRUE(rowOf(ip, listener.address, listener.port, ipv4("127.0.0.1"), connection.clientPort));
  // A listening socket's row has remote address and port 0.
  const auto listening = rowOf(ip, listener.address, listener.port, 0, 0);
  ASSERT_TRUE(listening);
  EXPECT_EQ(listening->dwState, MIB_TCP_STATE_LISTEN);

  std::vector<MibTcpRow> sorted;
  ASSERT_EQ(ip.GetTcpTable(sorted, true), 0u);
  // Exactly the listener and the two ends, so the namespace holds no other TCP socket at this
  // point.
  EXPECT_EQ(sorted.size(), 3u);
  // Converts to host order so that the tuple compares numerically, local address first. Compared
  // as stored on a little-endian host, ports 1 and 256 would read as 256 and 1 and sort the wrong
  // way round.
  auto key = [](const MibTcpRow& r) {
    return std::tuple(ntohl(r.dwLocalAddr), ntohs(static_cast<std::uint16_t>(r.dwLocalPort)),
                      ntohl(r.dwRemoteAddr), ntohs(static_cast<std::uint16_t>(r.dwRemotePort)));
  };
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                             [&](const auto& x, const auto& y) { return key(x) < key(y); }));
}

// The one-walk read and the family-by-family read see the same sockets.
TEST(LinuxIpHelper, ReadsTheSameRowsInOneWalkAsFamilyByFamily) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const Connection plain = connectTo(listener);
  const Connection dualStack = connectTo(listener, true);
  // Only this listener's sockets: other tests may have left rows behind.
  auto read = [&](LinuxIpHelper::TableRead how) {
    // A separate helper for each TableRead mode, so the two reads share no state.
    LinuxIpHelper ip(how);
    std::vector<MibTcpRow> table;
    EXPECT_EQ(ip.GetTcpTable(table, true), 0u);
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                           std::uint32_t, std::uint64_t, bool>>
        rows;
    for (const MibTcpRow& r : table) {
      // Keeps the listener itself and both ends of each connection: the client ends have the
      // listener port as remote port, the accepted ends as local port.
      if (r.dwLocalPort != listener.port && r.dwRemotePort != listener.port) continue;
      rows.emplace_back(r.dwLocalAddr, r.dwLocalPort, r.dwRemoteAddr, r.dwRemotePort, r.dwState,
                        r.cookie, r.mappedIpv6);
    }
    // Sorted so that the order in which each mode delivers its rows does not matter.
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const auto oneWalk = read(LinuxIpHelper::TableRead::OneWalk);
  ASSERT_EQ(oneWalk.size(), 5u);  // the listener and both ends of two connections
  // The dual-stack client end; its accepted end belongs to the IPv4 listener.
  EXPECT_EQ(std::count_if(oneWalk.begin(), oneWalk.end(),
                          [](const auto& row) { return std::get<6>(row); }),
            1);
  // Every compared field must agree, including cookie and the mapped flag.
  EXPECT_EQ(oneWalk, read(LinuxIpHelper::TableRead::PerFamily));
}

TEST(LinuxIpHelper, DestroysExactlyTheConnectionOfTheRow) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  LinuxIpHelper ip;
  const Listener blocked = listenOn("127.0.0.2");
  const Listener neighbour = listenOn("127.0.0.3");
  const Connection victim = connectTo(blocked);
  const Connection bystander = connectTo(neighbour);

  auto row = clientRow(ip, blocked, victim);
  ASSERT_TRUE(row);
  // DELETE_TCB as the row's state is what asks SetTcpEntry to destroy the connection.
  row->dwState = MIB_TCP_STATE_DELETE_TCB;
  EXPECT_EQ(ip.SetTcpEntry(*row).outcome, CloseOutcome::Closed);
  // The destroyed client end reports ECONNABORTED on read, while the accepted end gets a reset.
  EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  EXPECT_EQ(readOutcome(victim.server.get()), "ECONNRESET");
  EXPECT_TRUE(carriesData(bystander));

  // Asked again, the kernel finds nothing with that cookie: the listener on
  // the same address stays, and takes new connections.
  EXPECT_EQ(ip.SetTcpEntry(*row).outcome, CloseOutcome::AlreadyGone);
  // The row named only the connection, so the listener on the same address still accepts a new
  // one.
  EXPECT_TRUE(carriesData(connectTo(blocked)));

  MibTcpRow withoutCookie = *row;
  withoutCookie.cookie = 0;
  // A row without a cookie is refused rather than matched by its addresses alone.
  EXPECT_EQ(ip.SetTcpEntry(withoutCookie).outcome, CloseOutcome::Refused);
}

TEST(LinuxIpHelper, SeesAndClosesIpv6SocketsConnectedToIpv4Addresses) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  LinuxIpHelper ip;
  const Listener listener = listenOn("127.0.0.2");
  const Connection dualStack = connectTo(listener, true);
  // The mapped client is found by the listener's IPv4 address, so its row carries the IPv4 form of
  // ::ffff:127.0.0.2.
  auto row = clientRow(ip, listener, dualStack);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->mappedIpv6);
  row->dwState = MIB_TCP_STATE_DELETE_TCB;
  EXPECT_EQ(ip.SetTcpEntry(*row).outcome, CloseOutcome::Closed);
  EXPECT_EQ(readOutcome(dualStack.client.get()), "ECONNABORTED");
}

TEST(LinuxIpHelper, CloseWithoutTheNetworkAdminRightIsRefusedAsMissingPrivilege) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const Connection connection = connectTo(listener);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Leaving root drops every capability.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // The test expects the unprivileged child still to read the table and find the row; only the
    // close should fail.
    LinuxIpHelper ip;
    auto row = clientRow(ip, listener, connection);
    if (!row) ::_exit(3);
    row->dwState = MIB_TCP_STATE_DELETE_TCB;
    const CloseResult result = ip.SetTcpEntry(*row);
    // Refused alone is not enough: the result must also flag the missing privilege and give a
    // reason.
    const bool refused = result.outcome == CloseOutcome::Refused && result.privilegeMissing &&
                         !result.reason.empty();
    ::_exit(refused ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop root, 3: row not found, 4: not refused";
  // The refused close left the connection working in the parent.
  EXPECT_TRUE(carriesData(connection));
}

TEST(LinuxIpHelper, ActivityCountsOpensOnBothEnds) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  LinuxIpHelper ip;
  const TcpActivity before = ip.tcpActivity();
  // Reading twice with no socket activity in between gives equal counters.
  EXPECT_EQ(ip.tcpActivity(), before);
  const Listener listener = listenOn("127.0.0.2");
  const Connection connection = connectTo(listener);
  const TcpActivity after = ip.tcpActivity();
  // One connect adds one active open on the client, one passive open on the accepted end, and two
  // current connections, one for each end.
  EXPECT_EQ(after.activeOpens, before.activeOpens + 1);
  EXPECT_EQ(after.passiveOpens, before.passiveOpens + 1);
  EXPECT_EQ(after.currentConnections, before.currentConnections + 2);
}

// The whole guard on the real table: a main window on the in-memory
// windowing, with the Linux connection table.
class RealTableGuardTest : public ::testing::Test {
 protected:
  // The form is built only after the skip check, so a skipped test constructs no window; the range
  // covers the single address 127.0.0.2.
  void SetUp() override {
    SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
    form.emplace(platform, table);
    form->Form_Load();
    ASSERT_EQ(form->ADDBANRANGE("Test Range:127.0.0.2-127.0.0.2"), AddResult::Stored);
  }
  // The caption of the main window's Label6(2) in the fake UI, which the tests compare with the
  // number of connections closed.
  std::string counter() { return fake.main().label("Label6(2)").caption(); }

  fakes::FakePlatform fake;
  LinuxIpHelper ip;
  // Every binding is a fake except the connection table, which is the real LinuxIpHelper; fake and
  // ip are declared first so they exist before platform is built.
  Platform platform{fake.ui,         fake.process, fake.files,          ip,
                    fake.notifyIcon, fake.opener,  fake.schemeRegistrar};
  BlockTable table;
  // Optional so that construction can wait for SetUp.
  std::optional<frmMain> form;
};

// More connections than the old fixed-size table could hold.
TEST_F(RealTableGuardTest, ScanClosesEveryBlockedConnectionAndNoOther) {
  const Listener blocked = listenOn("127.0.0.2");
  const Listener neighbour = listenOn("127.0.0.3");
  std::vector<Connection> victims;
  for (int i = 0; i < 150; ++i) victims.push_back(connectTo(blocked));
  std::vector<Connection> bystanders;
  for (int i = 0; i < 5; ++i) bystanders.push_back(connectTo(neighbour));

  // One scan must close all 150 blocked connections and count each once.
  form->RefreshNS();
  EXPECT_EQ(counter(), "150");
  for (const Connection& victim : victims) {
    EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  }
  for (const Connection& bystander : bystanders) EXPECT_TRUE(carriesData(bystander));
  // Each closed connection is logged in Text2 with its address and the range name.
  EXPECT_NE(fake.main().textBox("Text2").text().find(
                "Connection forcefully closed on: 127.0.0.2 - Test Range\r\n"),
            std::string::npos);
}

// The row's state is not consulted: half-open and closing connections to a
// blocked address go too, also those whose program has let go of them.
TEST_F(RealTableGuardTest, ScanClosesBlockedConnectionsInEveryState) {
  const Listener blocked = listenOn("127.0.0.2");
  {
    // The client closes first, then the accepted end closes as it leaves scope, so the client end
    // goes to TIME_WAIT.
    Connection timeWait = connectTo(blocked);
    ::close(timeWait.client.release());
  }
  // Only the accepted end is closed: the client end, still open, waits in CLOSE_WAIT.
  Connection closeWait = connectTo(blocked);
  ::close(closeWait.server.release());
  // Only the client descriptor is closed; the kernel socket stays in FIN_WAIT2 because the
  // accepted end never answers with its own close.
  Connection finWait2 = connectTo(blocked);
  ::close(finWait2.client.release());
  // A listener whose queue is full drops further SYNs: the connect stays in SYN_SENT.
  testing::Fd full(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = ipv4("127.0.0.2");
  ASSERT_EQ(::bind(full.get(), reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
  // A backlog of 0 fills the queue with the first connection.
  ASSERT_EQ(::listen(full.get(), 0), 0);
  // Port 0 was bound, so the chosen port is read back into at before connecting.
  socklen_t length = sizeof(at);
  ::getsockname(full.get(), reinterpret_cast<sockaddr*>(&at), &length);
  std::vector<testing::Fd> connects;
  // Nonblocking connects return at once; the 20 ms pauses let the first one settle in the queue
  // before the second is sent.
  for (int i = 0; i < 2; ++i) {
    connects.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ::connect(connects.back().get(), reinterpret_cast<sockaddr*>(&at), sizeof(at));
    ::usleep(20000);
  }
  auto blockedStates = [&] {
    std::vector<std::uint32_t> states;
    std::vector<MibTcpRow> rows;
    EXPECT_EQ(ip.GetTcpTable(rows, false), 0u);
    for (const MibTcpRow& row : rows) {
      // Only client ends have the blocked address as remote; the accepted ends' remote is
      // 127.0.0.1. The full listener has no remote address and is not counted.
      if (row.dwRemoteAddr == blocked.address) states.push_back(row.dwState);
    }
    // Sorted by numeric state value, so the expected list is written in that order.
    std::sort(states.begin(), states.end());
    return states;
  };
  // The first connect to the full listener waits established in its queue; the second is
  // half-open.
  ASSERT_EQ(blockedStates(),
            (std::vector<std::uint32_t>{MIB_TCP_STATE_SYN_SENT, MIB_TCP_STATE_ESTAB,
                                        MIB_TCP_STATE_FIN_WAIT2, MIB_TCP_STATE_CLOSE_WAIT,
                                        MIB_TCP_STATE_TIME_WAIT}));
  form->RefreshNS();
  // All five go, whatever their state, including the TIME_WAIT end that no program holds any more.
  EXPECT_EQ(counter(), "5");
  EXPECT_TRUE(blockedStates().empty());
}

TEST_F(RealTableGuardTest, TickClosesAConnectionOpenedAfterTheLastScan) {
  const Listener blocked = listenOn("127.0.0.2");
  // The first timer of the fake UI, which the test drives by hand.
  auto& tmr1 = *fake.ui.timers.at(0);
  tmr1.fire();
  tmr1.fire();
  // The connection opens only after two ticks, so only the third tick can have closed it.
  const Connection victim = connectTo(blocked);
  tmr1.fire();
  EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  EXPECT_EQ(counter(), "1");
}

}  // namespace
}  // namespace hedgerow

namespace hedgerow {
namespace {

// The advice mentions root and ends with a setcap command whose path can be pasted into a shell.
// Plain paths stay bare, a path with a blank is put in single quotes, and a single quote inside
// becomes '\'' , so /home/o'neil/hedgerow turns into '/home/o'\''neil/hedgerow'.
TEST(LinuxIpHelper, AdviceNamesBothWaysToGrantTheRightWithAPathThatPastes) {
  struct Case {
    const char* path;
    const char* command;
  };
  const Case cases[] = {
      {"/usr/local/bin/hedgerow", "setcap cap_net_admin+ep /usr/local/bin/hedgerow"},
      {"/opt/my tools/hedgerow", "setcap cap_net_admin+ep '/opt/my tools/hedgerow'"},
      {"/home/o'neil/hedgerow", "setcap cap_net_admin+ep '/home/o'\\''neil/hedgerow'"},
  };
  for (const Case& c : cases) {
    const std::string advice = LinuxIpHelper().privilegeAdvice(c.path);
    EXPECT_NE(advice.find("root"), std::string::npos) << c.path;
    EXPECT_TRUE(advice.ends_with(c.command)) << advice;
  }
}

}  // namespace
}  // namespace hedgerow
