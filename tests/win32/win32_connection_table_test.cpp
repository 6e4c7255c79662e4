/*
 * Tests the Windows connection table against real loopback sockets. A harness opens the sockets:
 * IPv4 listeners and connected pairs, dual-stack clients that reach an IPv4 listener through a
 * mapped address, and a pure IPv6 pair. It serves both the shared ConnectionTableContract suite
 * and one direct test. Other tests feed hand-made inputs to the table's helpers, which map close
 * codes to outcomes, turn mapped IPv6 addresses and rows into IPv4 connections, and order and
 * deduplicate rows. The harness owns every socket it opens and closes them, then Winsock, when
 * destroyed. Under Wine a close answers success without effect, so the check of its effect is
 * skipped there.
 */
#include "platform/win32/win32_connection_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/connection_table_contract.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {
namespace {

// The value is in host byte order; loopback() converts it with htonl before use in an address.
constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

// Whether the program runs under Wine, whose SetTcpEntry answers NO_ERROR
// without closing anything.
bool underWine() {
  // Only Wine's ntdll exports wine_get_version, so finding that export marks a Wine process.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Loopback sockets of this test only: listeners and pairs connected to them.
class Win32Harness {
 public:
  // Winsock must be started before any socket is made; the destructor pairs this with WSACleanup.
  Win32Harness() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Win32Harness() {
    // Pairs already ended by abort hold INVALID_SOCKET and are skipped, so no socket is closed
    // twice.
    for (const auto& [client, server] : pairs_) {
      if (client != INVALID_SOCKET) closesocket(client);
      if (server != INVALID_SOCKET) closesocket(server);
    }
    for (SOCKET s : listeners_) closesocket(s);
    WSACleanup();
  }
  Win32Harness(const Win32Harness&) = delete;
  Win32Harness& operator=(const Win32Harness&) = delete;

  // An empty string means the condition does not hold. A non-empty one is the reason given when it
  // does, which here happens only under Wine.
  static std::string unavailable() { return {}; }
  static std::string closeLeavesConnectionsOpen() {
    return underWine() ? "Wine's SetTcpEntry answers success without closing anything" : "";
  }
  ConnectionTable& table() { return table_; }

  // Binding port 0 lets the system pick a free port, which portOf reads back. A listener is
  // described with no peer (0, 0) and an empty token.
  Connection listen() {
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, SOMAXCONN);
    listeners_.push_back(listener);
    return Connection{kLoopback, portOf(listener), 0, 0, {}};
  }
  // Returns the client end as the table should list it, plus an index into pairs_ for carriesData
  // and abort. The listener must come from this harness's listen(), because the socket found by
  // port is used without a check.
  std::pair<Connection, int> connect(const Connection& listener) {
    const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(listener.localPort);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto found = std::find_if(listeners_.begin(), listeners_.end(),
                                    [&](SOCKET s) { return portOf(s) == listener.localPort; });
    // The connection already waits in the listener's backlog, so accept returns its server end at
    // once.
    pairs_.emplace_back(client, accept(*found, nullptr, nullptr));
    return {Connection{kLoopback, portOf(client), kLoopback, listener.localPort, {}},
            static_cast<int>(pairs_.size() - 1)};
  }
  // Connects a dual-stack socket (AF_INET6 with IPV6_V6ONLY off) to the
  // IPv4 listener through ::ffff:127.0.0.1; returns the client end as the
  // table should list it, by its IPv4 numbers.
  std::pair<Connection, int> connectDualStack(const Connection& listener) {
    const SOCKET client = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    // IPV6_V6ONLY must be off before connecting, or the IPv6 socket could not reach an IPv4-mapped
    // address.
    const DWORD off = 0;
    setsockopt(client, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off), sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(listener.localPort);
    const unsigned char mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
    std::memcpy(address.sin6_addr.s6_addr, mapped, sizeof mapped);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto found = std::find_if(listeners_.begin(), listeners_.end(),
                                    [&](SOCKET s) { return portOf(s) == listener.localPort; });
    pairs_.emplace_back(client, accept(*found, nullptr, nullptr));
    sockaddr_in6 own{};
    int length = sizeof own;
    // The client is an IPv6 socket, so its port is read through sockaddr_in6; portOf would read it
    // as sockaddr_in.
    getsockname(client, reinterpret_cast<sockaddr*>(&own), &length);
    return {Connection{kLoopback, ntohs(own.sin6_port), kLoopback, listener.localPort, {}},
            static_cast<int>(pairs_.size() - 1)};
  }
  // A listener on ::1 and a connection to it, IPv6 at both ends; returns the
  // listener's port.
  std::uint16_t connectOverIpv6Loopback() {
    const SOCKET listener = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, SOMAXCONN);
    listeners_.push_back(listener);
    int length = sizeof address;
    // This reads back the port the system chose and leaves it in address, which then serves as the
    // connect target for the client.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const SOCKET client = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    pairs_.emplace_back(client, accept(listener, nullptr, nullptr));
    return ntohs(address.sin6_port);
  }
  // Sends one byte from client to server and reports whether it arrives. Receiving waits at most
  // 1000 ms, so a reset connection gives false instead of blocking the test.
  bool carriesData(int handle) {
    const auto& [client, server] = pairs_.at(handle);
    const char sent = 'x';
    char got = 0;
    if (send(client, &sent, 1, 0) != 1) return false;
    const DWORD patience = 1000;
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience),
               sizeof patience);
    return recv(server, &got, 1, 0) == 1 && got == sent;
  }
  void abort(int handle) {
    auto& [client, server] = pairs_.at(handle);
    // Lingering with a zero timeout makes closesocket reset the connection instead of closing it
    // gracefully.
    const linger now{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now), sizeof now);
    closesocket(client);
    closesocket(server);
    client = server = INVALID_SOCKET;
  }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    address.sin_port = htons(port);
    return address;
  }
  static std::uint16_t portOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  Win32ConnectionTable table_;
  std::vector<SOCKET> listeners_;
  // Indices handed out by connect are positions here. Entries are only appended, never removed, so
  // an index stays valid.
  std::deque<std::pair<SOCKET, SOCKET>> pairs_;
};

using Harnesses = ::testing::Types<Win32Harness>;
// Runs every typed test of the shared contract with Win32Harness.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ConnectionTableContract, Harnesses);

TEST(Win32ConnectionTable, CloseOutcomesReadFromTheSystemsCodes) {
  struct Case {
    unsigned long code;
    Outcome::Kind kind;
  };
  const Case cases[] = {
      {NO_ERROR, Outcome::Kind::Done},
      {ERROR_NOT_FOUND, Outcome::Kind::AlreadyGone},
      {ERROR_ACCESS_DENIED, Outcome::Kind::PrivilegeMissing},
      {317, Outcome::Kind::PrivilegeMissing},
      {ERROR_INVALID_PARAMETER, Outcome::Kind::Failed},
  };
  for (const Case& c : cases) {
    const Outcome outcome = closeOutcomeFor(c.code);
    EXPECT_EQ(outcome.kind(), c.kind) << c.code;
    // A reason must be present exactly when the outcome is not ok.
    EXPECT_EQ(outcome.reason().empty(), outcome.ok()) << c.code;
  }
  // The access-denied reason must tell the user to run as administrator.
  EXPECT_NE(closeOutcomeFor(ERROR_ACCESS_DENIED).reason().find("Run as administrator"),
            std::string::npos);
}

// The IPv4-mapped form alone carries an IPv4 address; its neighbours (the
// IPv4-compatible form, NAT64, loopback, unspecified) do not.
TEST(Win32ConnectionTable, OnlyMappedAddressesReadAsIpv4Numbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> ipv4;
  };
  const Case cases[] = {
      {"::ffff:127.0.0.1", 0x7F000001},
      {"::ffff:10.1.2.3", 0x0A010203},
      {"::ffff:0.0.0.0", 0},
      {"::ffff:255.255.255.255", 0xFFFFFFFF},
      {"::1", std::nullopt},
      {"::", std::nullopt},
      {"::127.0.0.1", std::nullopt},
      {"::fffe:127.0.0.1", std::nullopt},
      {"1::ffff:127.0.0.1", std::nullopt},
      {"64:ff9b::127.0.0.1", std::nullopt},
  };
  for (const Case& c : cases) {
    IN6_ADDR address{};
    // Asserting the parse proves that each case's text is a valid IPv6 address before the mapping
    // is judged.
    ASSERT_EQ(inet_pton(AF_INET6, c.text, &address), 1) << c.text;
    EXPECT_EQ(ipv4OfMappedAddress(address), c.ipv4) << c.text;
  }
}

TEST(Win32ConnectionTable, Ipv6RowsBecomeConnectionsOnlyWithAMappedPeer) {
  // Builds an established row of the IPv6 table from address texts and ports.
  auto row = [](const char* local, std::uint16_t localPort, const char* remote,
                std::uint16_t remotePort) {
    MIB_TCP6ROW r{};
    r.State = MIB_TCP_STATE_ESTAB;
    inet_pton(AF_INET6, local, &r.LocalAddr);
    inet_pton(AF_INET6, remote, &r.RemoteAddr);
    // Ports as the table holds them; a scope the port has no use for.
    r.dwLocalPort = htons(localPort);
    r.dwRemotePort = htons(remotePort);
    r.dwLocalScopeId = r.dwRemoteScopeId = 0xFFFFFFFF;
    return r;
  };
  // Marks a connection as coming from the IPv6 table; its first two fields are 0 in every row
  // built here.
  const ConnectionToken fromIpv6{0, 0, Win32ConnectionTable::kIpv6TableRow};
  EXPECT_EQ(connectionFromIpv6Row(row("::ffff:127.0.0.1", 50000, "::ffff:10.0.0.5", 443)),
            (Connection{0x7F000001, 50000, 0x0A000005, 443, fromIpv6}));
  EXPECT_EQ(connectionFromIpv6Row(row("::", 50000, "::ffff:10.0.0.5", 443)),
            (Connection{0, 50000, 0x0A000005, 443, fromIpv6}))
      << "a local address that is not mapped counts 0";
  // A row whose peer is not a mapped address gives no connection.
  EXPECT_FALSE(connectionFromIpv6Row(row("::1", 50000, "::1", 443))) << "an IPv6 peer";
  EXPECT_FALSE(connectionFromIpv6Row(row("::ffff:127.0.0.1", 50000, "::1", 443)));
  MIB_TCP6ROW listener = row("::", 8080, "::", 0);
  listener.State = MIB_TCP_STATE_LISTEN;
  EXPECT_FALSE(connectionFromIpv6Row(listener)) << "a dual-stack listener has no peer";
}

// Rows are sorted, and a connection listed by both tables keeps only its IPv4 copy, whichever copy
// came first. Identical IPv4 rows are not merged.
TEST(Win32ConnectionTable, MergedRowsAreInOrderWithAConnectionBothTablesListKeptOnceFromIpv4) {
  const ConnectionToken fromIpv6{0, 0, Win32ConnectionTable::kIpv6TableRow};
  const Connection listener{0x7F000001, 8080, 0, 0, {}};
  const Connection plain{0x7F000001, 50001, 0x7F000001, 8080, {}};
  Connection both{0x7F000001, 50002, 0x7F000001, 8080, {}};
  Connection bothFromIpv6 = both;
  bothFromIpv6.token = fromIpv6;
  const Connection onlyIpv6{0x7F000001, 50000, 0x7F000001, 8080, fromIpv6};
  // Two IPv4 listeners may share an address and port (SO_REUSEADDR): both stay.
  std::vector<Connection> rows = {plain, bothFromIpv6, listener, onlyIpv6, both, listener};
  orderAndDropDuplicateRows(rows);
  // All local addresses are equal, so the order follows the local ports 8080, 8080, 50000, 50001,
  // 50002. onlyIpv6 stays because it has no IPv4 twin.
  EXPECT_EQ(rows, (std::vector<Connection>{listener, listener, onlyIpv6, plain, both}));
  std::vector<Connection> ipv6First = {bothFromIpv6, both};
  orderAndDropDuplicateRows(ipv6First);
  EXPECT_EQ(ipv6First, (std::vector<Connection>{both}));
}

// SetTcpEntry reaches IPv4 connections only: "not found" for a row of the
// IPv6 table is gone only when that table no longer lists it either.
TEST(Win32ConnectionTable, CloseOutcomesOfIpv6RowsNeverCallAnOpenConnectionGone) {
  struct Case {
    unsigned long code;
    bool stillListed;
    Outcome expected;
  };
  // ERROR_NOT_FOUND with the row still listed reads as unsupported, not as gone. Other codes keep
  // the meanings they have for IPv4.
  const Case cases[] = {
      {ERROR_NOT_FOUND, true, Outcome::failed(kIpv6CloseUnsupported)},
      {ERROR_NOT_FOUND, false, Outcome::alreadyGone()},
      {NO_ERROR, false, Outcome::done()},
      {ERROR_ACCESS_DENIED, true, Outcome::privilegeMissing(kElevationNeeded)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(closeOutcomeForIpv6Row(c.code, c.stillListed), c.expected)
        << c.code << " " << c.stillListed;
  }
}

// A dual-stack socket connected to ::ffff:127.0.0.1 is listed by its IPv4
// numbers exactly once, whichever table holds it (Windows keeps it as IPv4,
// Wine as IPv6); sockets with an IPv6 peer are not listed at all.
TEST(Win32ConnectionTable, ListsADualStackConnectionToAMappedAddressOnce) {
  Win32Harness harness;
  const Connection listener = harness.listen();
  const auto [client, handle] = harness.connectDualStack(listener);
  // The dual-stack pair and the IPv6 pair exist together, so one snapshot must include the first
  // and leave out the second.
  const std::uint16_t ipv6Port = harness.connectOverIpv6Loopback();
  std::vector<Connection> connections;
  ASSERT_EQ(harness.table().snapshot(connections), Outcome::done());
  EXPECT_TRUE(std::is_sorted(connections.begin(), connections.end(), comesBefore));
  // Compares the four endpoint fields and ignores the token, since the table the row comes from
  // differs between Windows and Wine.
  auto count = [&](const Connection& wanted) {
    return std::count_if(connections.begin(), connections.end(), [&](const Connection& c) {
      return c.localAddress == wanted.localAddress && c.localPort == wanted.localPort &&
             c.remoteAddress == wanted.remoteAddress && c.remotePort == wanted.remotePort;
    });
  };
  EXPECT_EQ(count(client), 1) << "the dual-stack client end";
  // The accepted end has the listener's port locally and the client's port as its peer.
  EXPECT_EQ(count(Connection{kLoopback, listener.localPort, kLoopback, client.localPort, {}}), 1)
      << "its accepted end";
  EXPECT_EQ(std::count_if(connections.begin(), connections.end(),
                          [&](const Connection& c) {
                            return c.localPort == ipv6Port || c.remotePort == ipv6Port;
                          }),
            0)
      << "the IPv6 listener on ::1 and both ends of its connection";

  // The row as listed, token included, is what close needs; the client value built by the harness
  // has an empty token.
  const auto listed =
      std::find_if(connections.begin(), connections.end(), [&](const Connection& c) {
        return c.localPort == client.localPort && c.remotePort == client.remotePort;
      });
  ASSERT_NE(listed, connections.end());
  EXPECT_EQ(harness.table().close(*listed), Outcome::done());
  if (const std::string why = Win32Harness::closeLeavesConnectionsOpen(); !why.empty()) {
    GTEST_SKIP() << "the close answered Done; whether it took effect cannot be seen: " << why;
  }
  // A close that took effect resets the connection, so a byte can no longer cross it.
  EXPECT_FALSE(harness.carriesData(handle));
}

}  // namespace
}  // namespace hedgerow
