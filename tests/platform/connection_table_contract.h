// What every ConnectionTable promises, as one typed test suite that runs
// against the fake and against each binding on its own system. A binding's
// test file supplies a harness with real loopback connections:
//
//   struct Harness {
//     // Why the suite cannot run here, or empty.
//     static std::string unavailable();
//     // Why a close that answers Done may leave the connection open on
//     // this system (a stub of the system call, say), or empty.
//     static std::string closeLeavesConnectionsOpen();
//     ConnectionTable& table();
//     // A new listener on a loopback address; remote address and port 0.
//     Connection listen();
//     // Connects to a listener; returns the client end as the table should
//     // list it (token empty) and a handle for the calls below.
//     std::pair<Connection, int> connect(const Connection& listener);
//     // Whether a byte still goes through the connection both ways.
//     bool carriesData(int handle);
//     // Ends the client end at once, leaving nothing of it in the table.
//     void abort(int handle);
//   };
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/connection_table.h"

namespace hedgerow {

template <typename Harness>
class ConnectionTableContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = Harness::unavailable(); !why.empty()) GTEST_SKIP() << why;
  }

  // The table's entry with the same addresses and ports as wanted.
  std::optional<Connection> find(const Connection& wanted) {
    std::vector<Connection> connections;
    EXPECT_EQ(harness.table().snapshot(connections), Outcome::done());
    for (const Connection& c : connections) {
      if (c.localAddress == wanted.localAddress && c.localPort == wanted.localPort &&
          c.remoteAddress == wanted.remoteAddress && c.remotePort == wanted.remotePort) {
        return c;
      }
    }
    return std::nullopt;
  }

  // Every client end is among connections (the token aside).
  static void expectListsEvery(const std::vector<Connection>& clients,
                               const std::vector<Connection>& connections) {
    for (const Connection& client : clients) {
      EXPECT_TRUE(std::any_of(connections.begin(), connections.end(), [&](const Connection& c) {
        return c.localPort == client.localPort && c.remotePort == client.remotePort &&
               c.remoteAddress == client.remoteAddress;
      })) << client.localPort;
    }
  }

  static Connection serverEndOf(const Connection& client) {
    return Connection{
        client.remoteAddress, client.remotePort, client.localAddress, client.localPort, {}};
  }

  Harness harness;
};

TYPED_TEST_SUITE_P(ConnectionTableContract);

// A listener may be listed or not: it has no peer, so nothing closes it.
TYPED_TEST_P(ConnectionTableContract, ListsBothEndsWithNumbersFirstOctetFirst) {
  const Connection listener = this->harness.listen();
  ASSERT_EQ(listener.localAddress >> 24, 127u)
      << "a loopback address, first octet most significant";
  const Connection client = this->harness.connect(listener).first;
  EXPECT_TRUE(this->find(client)) << "the client end";
  EXPECT_TRUE(this->find(this->serverEndOf(client))) << "the accepted end";
}

// A fixed-size table once hid every connection beyond its 101st.
TYPED_TEST_P(ConnectionTableContract, ListsEveryConnectionHoweverManyInAddressOrder) {
  const Connection listener = this->harness.listen();
  std::vector<Connection> clients;
  for (int i = 0; i < 150; ++i) clients.push_back(this->harness.connect(listener).first);
  std::vector<Connection> connections;
  ASSERT_EQ(this->harness.table().snapshot(connections), Outcome::done());
  EXPECT_GE(connections.size(), 300u);  // both ends of each
  EXPECT_TRUE(std::is_sorted(connections.begin(), connections.end(), comesBefore));
  this->expectListsEvery(clients, connections);
}

// A snapshot narrowed to remote ranges may leave out what lies outside them,
// never a connection inside.
TYPED_TEST_P(ConnectionTableContract, NarrowedSnapshotListsEveryConnectionToTheRanges) {
  const Connection listener = this->harness.listen();
  std::vector<Connection> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(this->harness.connect(listener).first);
  const std::uint32_t remote = clients.front().remoteAddress;
  std::vector<Connection> connections;
  ASSERT_EQ(this->harness.table().snapshotOfRemotes(
                {{remote - 1, remote}, {remote + 5, remote + 9}}, connections),
            Outcome::done());
  EXPECT_TRUE(std::is_sorted(connections.begin(), connections.end(), comesBefore));
  this->expectListsEvery(clients, connections);
}

TYPED_TEST_P(ConnectionTableContract, CloseEndsExactlyThatConnection) {
  const Connection listener = this->harness.listen();
  const auto [victim, victimHandle] = this->harness.connect(listener);
  const auto [bystander, bystanderHandle] = this->harness.connect(listener);
  const std::optional<Connection> listed = this->find(victim);
  ASSERT_TRUE(listed);
  EXPECT_EQ(this->harness.table().close(*listed), Outcome::done());
  EXPECT_TRUE(this->harness.carriesData(bystanderHandle));
  EXPECT_TRUE(this->harness.carriesData(this->harness.connect(listener).second))
      << "the listener on the same address still accepts";
  if (const std::string why = TypeParam::closeLeavesConnectionsOpen(); !why.empty()) {
    GTEST_SKIP() << "the close answered Done; whether it took effect cannot be seen: " << why;
  }
  EXPECT_FALSE(this->harness.carriesData(victimHandle));
  EXPECT_FALSE(this->find(victim));
}

TYPED_TEST_P(ConnectionTableContract, CloseOfAConnectionThatEndedIsAlreadyGone) {
  if (const std::string why = TypeParam::closeLeavesConnectionsOpen(); !why.empty()) {
    GTEST_SKIP() << "every close answers Done here: " << why;
  }
  const Connection listener = this->harness.listen();
  const auto [client, handle] = this->harness.connect(listener);
  const std::optional<Connection> listed = this->find(client);
  ASSERT_TRUE(listed);
  this->harness.abort(handle);
  ASSERT_FALSE(this->find(client));
  EXPECT_EQ(this->harness.table().close(*listed), Outcome::alreadyGone());
  EXPECT_TRUE(this->harness.carriesData(this->harness.connect(listener).second))
      << "the listener on the same address is not touched";
}

TYPED_TEST_P(ConnectionTableContract, ActivityMovesWhenAConnectionOpens) {
  const Connection listener = this->harness.listen();
  const ConnectionActivity before = this->harness.table().activity();
  this->harness.connect(listener);
  const ConnectionActivity after = this->harness.table().activity();
  EXPECT_GT(after.activeOpens, before.activeOpens);
}

TYPED_TEST_P(ConnectionTableContract, ClosingIsPossibleWhereACloseWorksAndAdviceIsGiven) {
  const Connection listener = this->harness.listen();
  const auto [client, handle] = this->harness.connect(listener);
  const std::optional<Connection> listed = this->find(client);
  ASSERT_TRUE(listed);
  if (this->harness.table().close(*listed) == Outcome::done()) {
    EXPECT_EQ(this->harness.table().closingPossible(), Outcome::done());
  }
  EXPECT_FALSE(this->harness.table().privilegeAdvice("/opt/hedgerow/hedgerow").empty());
}

// What an announced connection is closed through: the very row a snapshot
// lists, and never the listener that holds the same local port.
TYPED_TEST_P(ConnectionTableContract, FindGivesTheRowASnapshotListsAndNothingElse) {
  const Connection listener = this->harness.listen();
  const Connection client = this->harness.connect(listener).first;
  const Connection server = this->serverEndOf(client);
  std::vector<Connection> found;
  for (const Connection& end : {client, server}) {
    EXPECT_EQ(this->harness.table().find(end.localAddress, end.localPort, end.remoteAddress,
                                         end.remotePort, found),
              Outcome::done());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], this->find(end));
  }
  EXPECT_EQ(this->harness.table().find(server.localAddress, server.localPort, server.remoteAddress,
                                       static_cast<std::uint16_t>(server.remotePort ^ 1), found),
            Outcome::done());
  EXPECT_TRUE(found.empty());
}

REGISTER_TYPED_TEST_SUITE_P(ConnectionTableContract, ListsBothEndsWithNumbersFirstOctetFirst,
                            ListsEveryConnectionHoweverManyInAddressOrder,
                            NarrowedSnapshotListsEveryConnectionToTheRanges,
                            CloseEndsExactlyThatConnection,
                            CloseOfAConnectionThatEndedIsAlreadyGone,
                            ActivityMovesWhenAConnectionOpens,
                            ClosingIsPossibleWhereACloseWorksAndAdviceIsGiven,
                            FindGivesTheRowASnapshotListsAndNothingElse);

}  // namespace hedgerow
