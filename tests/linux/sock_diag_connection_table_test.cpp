#include "platform/linux/sock_diag_connection_table.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "guard/guard.h"
#include "loopback_support.h"
#include "netns_support.h"
#include "platform/connection_table_contract.h"
#include "platform/linux/helper_closing_connection_table.h"

namespace hedgerow {
namespace {

using testing::carriesData;
using testing::connectTo;
using testing::Listener;
using testing::listenOn;
using testing::LoopbackConnection;
using testing::readOutcome;

constexpr std::uint32_t kClientAddress = 0x7F000001;  // 127.0.0.1

std::uint32_t numberOf(std::uint32_t networkOrder) {
  return ntohl(networkOrder);
}

// The client end of a connection as the table lists it: remote is the listener.
Connection clientEnd(const Listener& listener, const LoopbackConnection& connection) {
  return Connection{kClientAddress,
                    ntohs(connection.clientPort),
                    numberOf(listener.address),
                    ntohs(listener.port),
                    {}};
}

// Real loopback connections in the test's own network namespace.
class SockDiagHarness {
 public:
  static std::string unavailable() {
    return testing::inOwnNetworkNamespace()
               ? std::string()
               : "needs a network namespace of its own (run the tests as root)";
  }
  static std::string closeLeavesConnectionsOpen() { return {}; }
  ConnectionTable& table() { return table_; }

  Connection listen() {
    const Listener& listener = listeners_.emplace_back(listenOn("127.0.0.2"));
    return Connection{numberOf(listener.address), ntohs(listener.port), 0, 0, {}};
  }
  std::pair<Connection, int> connect(const Connection& listener) {
    const auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
      return ntohs(l.port) == listener.localPort;
    });
    const LoopbackConnection& connection = connections_.emplace_back(connectTo(*found));
    return {clientEnd(*found, connection), static_cast<int>(connections_.size() - 1)};
  }
  bool carriesData(int handle) { return testing::carriesData(connections_.at(handle)); }
  void abort(int handle) {
    // A close with a zero linger time resets the connection at once: no
    // TIME_WAIT end is left behind.
    LoopbackConnection& connection = connections_.at(handle);
    const linger now{1, 0};
    ::setsockopt(connection.client.get(), SOL_SOCKET, SO_LINGER, &now, sizeof(now));
    ::close(connection.client.release());
    ::close(connection.server.release());
  }

 protected:
  SockDiagConnectionTable table_;

 private:
  std::deque<Listener> listeners_;
  std::deque<LoopbackConnection> connections_;
};

// The same table with its closes going through the real close helper.
class HelperClosingHarness : public SockDiagHarness {
 public:
  ConnectionTable& table() { return helperTable_; }

 private:
  HelperClosingConnectionTable helperTable_{table_, HEDGEROW_CLOSE_HELPER_BINARY};
};

using Harnesses = ::testing::Types<SockDiagHarness, HelperClosingHarness>;
INSTANTIATE_TYPED_TEST_SUITE_P(SockDiag, ConnectionTableContract, Harnesses);

std::optional<Connection> listed(SockDiagConnectionTable& table, const Connection& wanted) {
  std::vector<Connection> connections;
  EXPECT_TRUE(table.snapshot(connections).ok());
  for (const Connection& c : connections) {
    if (c.localAddress == wanted.localAddress && c.localPort == wanted.localPort &&
        c.remoteAddress == wanted.remoteAddress && c.remotePort == wanted.remotePort) {
      return c;
    }
  }
  return std::nullopt;
}

TEST(SockDiagConnectionTable, TokenHoldsTheSocketCookieAndFamily) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  SockDiagConnectionTable table;
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection plain = connectTo(listener);
  const LoopbackConnection dualStack = connectTo(listener, true);
  const auto plainEnd = listed(table, clientEnd(listener, plain));
  const auto dualStackEnd = listed(table, clientEnd(listener, dualStack));
  ASSERT_TRUE(plainEnd && dualStackEnd);
  EXPECT_NE(plainEnd->token.identity, 0u);
  EXPECT_NE(plainEnd->token.identity, dualStackEnd->token.identity);
  EXPECT_EQ(plainEnd->token.variant, 0u);
  EXPECT_EQ(dualStackEnd->token.variant, SockDiagConnectionTable::kMappedIpv6);
  // The lookup of one connection finds the dual-stack socket by its IPv4 numbers too.
  std::vector<Connection> found;
  const Connection& wanted = *dualStackEnd;
  ASSERT_TRUE(table
                  .find(wanted.localAddress, wanted.localPort, wanted.remoteAddress,
                        wanted.remotePort, found)
                  .ok());
  EXPECT_EQ(found, std::vector<Connection>{wanted});
}

// Both ends of a connection over IPv6 loopback (::1), and its listener.
struct Ipv6Connection {
  testing::Fd listener, client, server;
  std::uint16_t listenerPort = 0, clientPort = 0;  // host order
};

Ipv6Connection connectOverIpv6() {
  Ipv6Connection connection;
  connection.listener = testing::Fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 at{};
  at.sin6_family = AF_INET6;
  at.sin6_addr = in6addr_loopback;
  socklen_t length = sizeof(at);
  EXPECT_EQ(::bind(connection.listener.get(), reinterpret_cast<sockaddr*>(&at), length), 0);
  EXPECT_EQ(::listen(connection.listener.get(), 1), 0);
  ::getsockname(connection.listener.get(), reinterpret_cast<sockaddr*>(&at), &length);
  connection.listenerPort = ntohs(at.sin6_port);
  connection.client = testing::Fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(::connect(connection.client.get(), reinterpret_cast<sockaddr*>(&at), length), 0);
  connection.server = testing::Fd(::accept(connection.listener.get(), nullptr, nullptr));
  ::getsockname(connection.client.get(), reinterpret_cast<sockaddr*>(&at), &length);
  connection.clientPort = ntohs(at.sin6_port);
  return connection;
}

// The rows of a snapshot that have port at either end.
std::vector<Connection> rowsWithPort(const std::vector<Connection>& all, std::uint16_t port) {
  std::vector<Connection> rows;
  std::copy_if(all.begin(), all.end(), std::back_inserter(rows),
               [&](const Connection& c) { return c.localPort == port || c.remotePort == port; });
  return rows;
}

// Only sockets that have a peer at an IPv4 address, so that the guard is
// never sent a row it cannot act on: a listener, a socket that is only bound
// and a connection over IPv6 are left out, connections to IPv4 addresses
// (plain and dual-stack, open or half-closed) are listed. TIME_WAIT and
// SYN_SENT are in ScanClosesBlockedConnectionsInEveryState below.
TEST(SockDiagConnectionTable, ListsOnlySocketsWithAnIpv4Peer) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection plain = connectTo(listener);
  const LoopbackConnection dualStack = connectTo(listener, true);
  LoopbackConnection closeWait = connectTo(listener);
  ::close(closeWait.server.release());
  testing::Fd bound(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = listener.address;
  socklen_t length = sizeof(at);
  ASSERT_EQ(::bind(bound.get(), reinterpret_cast<sockaddr*>(&at), length), 0);
  ::getsockname(bound.get(), reinterpret_cast<sockaddr*>(&at), &length);
  const Ipv6Connection overIpv6 = connectOverIpv6();

  for (const auto how : {SockDiagConnectionTable::TableRead::OneWalk,
                         SockDiagConnectionTable::TableRead::PerFamily}) {
    SockDiagConnectionTable table(how);
    std::vector<Connection> all;
    ASSERT_TRUE(table.snapshot(all).ok());
    const std::vector<Connection> mine = rowsWithPort(all, ntohs(listener.port));
    const Connection plainEnd = clientEnd(listener, plain);
    auto lists = [&](const Connection& wanted) {
      return std::any_of(mine.begin(), mine.end(), [&](const Connection& c) {
        return c.localPort == wanted.localPort && c.remotePort == wanted.remotePort;
      });
    };
    EXPECT_TRUE(lists(plainEnd)) << "established";
    EXPECT_TRUE(lists(clientEnd(listener, dualStack))) << "dual-stack to ::ffff:127.0.0.2";
    EXPECT_TRUE(lists(clientEnd(listener, closeWait))) << "CLOSE_WAIT";
    EXPECT_TRUE(std::none_of(mine.begin(), mine.end(), [](const Connection& c) {
      return c.remoteAddress == 0;
    })) << "the listener";
    EXPECT_TRUE(rowsWithPort(all, ntohs(at.sin_port)).empty()) << "the bound socket";
    EXPECT_TRUE(rowsWithPort(all, overIpv6.listenerPort).empty()) << "the ::1 connection";
    EXPECT_TRUE(rowsWithPort(all, overIpv6.clientPort).empty()) << "the ::1 connection";
  }
}

// The kernel itself leaves out the sockets whose peer lies outside the
// ranges, in both reads; ranges that take too many prefixes to test read
// everything, and no range reads nothing.
TEST(SockDiagConnectionTable, NarrowedSnapshotListsOnlyConnectionsToTheRanges) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener inside = listenOn("127.0.0.2");
  const Listener outside = listenOn("127.0.0.3");
  const LoopbackConnection plain = connectTo(inside);
  const LoopbackConnection dualStack = connectTo(inside, true);
  const LoopbackConnection other = connectTo(outside);
  // Of this test's connections: others may have left some behind.
  auto remotesListed = [&](const std::vector<Connection>& connections) {
    std::vector<std::uint32_t> remotes;
    for (const std::uint16_t port : {ntohs(inside.port), ntohs(outside.port)}) {
      for (const Connection& c : rowsWithPort(connections, port))
        remotes.push_back(c.remoteAddress);
    }
    std::sort(remotes.begin(), remotes.end());
    return remotes;
  };
  // Every other address from 127.0.1.0 up: one prefix each, too many to test.
  std::vector<RemoteRange> scattered = {{0x7F000002, 0x7F000002}};
  for (std::uint32_t a = 0x7F000100; scattered.size() < 30; a += 2) scattered.push_back({a, a});
  struct Case {
    std::vector<RemoteRange> remotes;
    std::vector<std::uint32_t> remotesListed;
  };
  const Case cases[] = {
      // The client ends of plain and dual-stack; the accepted ends have 127.0.0.1.
      {{{0x7F000002, 0x7F000002}}, {0x7F000002, 0x7F000002}},
      {{{0x7F000002, 0x7F000003}}, {0x7F000002, 0x7F000002, 0x7F000003}},
      {{}, {}},
      {scattered, {0x7F000001, 0x7F000001, 0x7F000001, 0x7F000002, 0x7F000002, 0x7F000003}},
  };
  for (const auto how : {SockDiagConnectionTable::TableRead::OneWalk,
                         SockDiagConnectionTable::TableRead::PerFamily}) {
    SockDiagConnectionTable table(how);
    for (const Case& c : cases) {
      std::vector<Connection> connections{Connection{}};  // stale contents must go
      ASSERT_EQ(table.snapshotOfRemotes(c.remotes, connections), Outcome::done());
      EXPECT_EQ(remotesListed(connections), c.remotesListed) << c.remotes.size() << " ranges";
    }
  }
}

// The one-walk read and the family-by-family read see the same sockets.
TEST(SockDiagConnectionTable, ReadsTheSameConnectionsInOneWalkAsFamilyByFamily) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection plain = connectTo(listener);
  const LoopbackConnection dualStack = connectTo(listener, true);
  const std::uint16_t port = ntohs(listener.port);
  // Only this listener's sockets: other tests may have left some behind.
  auto read = [&](SockDiagConnectionTable::TableRead how) {
    SockDiagConnectionTable table(how);
    std::vector<Connection> all;
    EXPECT_TRUE(table.snapshot(all).ok());
    return rowsWithPort(all, port);
  };
  const auto oneWalk = read(SockDiagConnectionTable::TableRead::OneWalk);
  ASSERT_EQ(oneWalk.size(), 4u);  // both ends of two connections; the listener has no peer
  // The dual-stack client end; its accepted end belongs to the IPv4 listener.
  EXPECT_EQ(std::count_if(oneWalk.begin(), oneWalk.end(),
                          [](const Connection& c) {
                            return c.token.variant == SockDiagConnectionTable::kMappedIpv6;
                          }),
            1);
  EXPECT_EQ(oneWalk, read(SockDiagConnectionTable::TableRead::PerFamily));
}

TEST(SockDiagConnectionTable, ClosesIpv6SocketsConnectedToIpv4Addresses) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  SockDiagConnectionTable table;
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection dualStack = connectTo(listener, true);
  const auto end = listed(table, clientEnd(listener, dualStack));
  ASSERT_TRUE(end);
  EXPECT_EQ(table.close(*end), Outcome::done());
  EXPECT_EQ(readOutcome(dualStack.client.get()), "ECONNABORTED");
  EXPECT_EQ(readOutcome(dualStack.server.get()), "ECONNRESET");
}

// Without the cookie the kernel would destroy whatever holds the addresses.
TEST(SockDiagConnectionTable, ConnectionWithoutACookieIsNotClosed) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  SockDiagConnectionTable table;
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection connection = connectTo(listener);
  Connection end = clientEnd(listener, connection);
  end.token.identity = 0;
  EXPECT_EQ(table.close(end).kind(), Outcome::Kind::Failed);
  EXPECT_TRUE(carriesData(connection));
}

TEST(SockDiagConnectionTable, CloseWithoutTheNetworkAdminRightIsPrivilegeMissing) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection connection = connectTo(listener);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Leaving root drops every capability.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    SockDiagConnectionTable table;
    const auto end = listed(table, clientEnd(listener, connection));
    if (!end) ::_exit(3);
    const Outcome outcome = table.close(*end);
    const bool refused =
        outcome.kind() == Outcome::Kind::PrivilegeMissing && !outcome.reason().empty();
    ::_exit(refused ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not drop root, 3: not listed, 4: not refused";
  EXPECT_TRUE(carriesData(connection));
}

TEST(SockDiagConnectionTable, ActivityCountsOpensOnBothEndsAndStaysStillOtherwise) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  SockDiagConnectionTable table;
  const ConnectionActivity before = table.activity();
  EXPECT_EQ(table.activity(), before);
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection connection = connectTo(listener);
  const ConnectionActivity after = table.activity();
  EXPECT_EQ(after.activeOpens, before.activeOpens + 1);
  EXPECT_EQ(after.passiveOpens, before.passiveOpens + 1);
  EXPECT_EQ(after.currentConnections, before.currentConnections + 2);
}

TEST(SockDiagConnectionTable, AdviceNoLongerSuggestsACapabilityOnTheProgram) {
  const std::string advice = SockDiagConnectionTable().privilegeAdvice("/usr/bin/hedgerow");
  EXPECT_NE(advice.find("CAP_NET_ADMIN"), std::string::npos) << advice;
  EXPECT_EQ(advice.find("setcap"), std::string::npos) << advice;
}

// The guard on the real table, with no window: what it closes, it tells.
class RealTableGuardTest : public ::testing::Test, public GuardListener {
 protected:
  void SetUp() override {
    SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
    blocks.setSlot(0, BlockEntry{"Test Range:127.0.0.2", "Test Range", 2130706434.0, 2130706434.0});
  }
  void closed(const std::string& address, const std::string& profile) override {
    closures.push_back(address + " - " + profile);
  }
  void refused(const std::string& address, const std::string&, const std::string& reason,
               bool) override {
    ADD_FAILURE() << "refused " << address << ": " << reason;
  }

  SockDiagConnectionTable table;
  BlockTable blocks;
  std::vector<std::string> closures;
  Guard guard{table, blocks, *this};
};

// More connections than the old fixed-size table could hold.
TEST_F(RealTableGuardTest, ScanClosesEveryBlockedConnectionAndNoOther) {
  const Listener blocked = listenOn("127.0.0.2");
  const Listener neighbour = listenOn("127.0.0.3");
  std::vector<LoopbackConnection> victims;
  for (int i = 0; i < 150; ++i) victims.push_back(connectTo(blocked));
  std::vector<LoopbackConnection> bystanders;
  for (int i = 0; i < 5; ++i) bystanders.push_back(connectTo(neighbour));

  guard.scanConnections();
  EXPECT_EQ(closures.size(), 150u);
  EXPECT_EQ(closures.front(), "127.0.0.2 - Test Range");
  for (const LoopbackConnection& victim : victims) {
    EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  }
  for (const LoopbackConnection& bystander : bystanders) EXPECT_TRUE(carriesData(bystander));
}

// The connection's state is not consulted: half-open and closing connections
// to a blocked address go too, also those whose program has let go of them
// (TIME_WAIT).
TEST_F(RealTableGuardTest, ScanClosesBlockedConnectionsInEveryState) {
  const Listener blocked = listenOn("127.0.0.2");
  {
    LoopbackConnection timeWait = connectTo(blocked);
    ::close(timeWait.client.release());
  }
  LoopbackConnection closeWait = connectTo(blocked);
  ::close(closeWait.server.release());
  LoopbackConnection finWait2 = connectTo(blocked);
  ::close(finWait2.client.release());
  // A listener whose queue is full drops further SYNs: the connect stays in SYN_SENT.
  testing::Fd full(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = blocked.address;
  ASSERT_EQ(::bind(full.get(), reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
  ASSERT_EQ(::listen(full.get(), 0), 0);
  socklen_t length = sizeof(at);
  ::getsockname(full.get(), reinterpret_cast<sockaddr*>(&at), &length);
  std::vector<testing::Fd> connects;
  for (int i = 0; i < 2; ++i) {
    connects.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ::connect(connects.back().get(), reinterpret_cast<sockaddr*>(&at), sizeof(at));
    ::usleep(20000);
  }
  auto toBlocked = [&] {
    std::vector<Connection> connections;
    EXPECT_TRUE(table.snapshot(connections).ok());
    return std::count_if(connections.begin(), connections.end(), [&](const Connection& c) {
      return c.remoteAddress == numberOf(blocked.address);
    });
  };
  // TIME_WAIT, CLOSE_WAIT, FIN_WAIT2, one established in the full queue, one SYN_SENT.
  ASSERT_EQ(toBlocked(), 5);
  guard.scanConnections();
  EXPECT_EQ(closures.size(), 5u);
  EXPECT_EQ(toBlocked(), 0);
}

TEST_F(RealTableGuardTest, TickClosesAConnectionOpenedAfterTheLastScan) {
  const Listener blocked = listenOn("127.0.0.2");
  guard.tick();
  guard.tick();
  const LoopbackConnection victim = connectTo(blocked);
  guard.tick();
  EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  EXPECT_EQ(closures.size(), 1u);
}

}  // namespace
}  // namespace hedgerow
