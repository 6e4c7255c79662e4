/*
 * Implements the in-memory ConnectionTable that tests drive. connect and end change the connection
 * list and its activity counters. close records each request and answers from closeAnswer or from
 * whether the connection is listed. announce forwards opens to the listener saved by
 * watchNewConnections, filtered by whatever narrowing announceOnly last stored.
 */
#include "fakes/fake_connection_table.h"

#include <algorithm>

namespace hedgerow::fakes {

std::uint32_t addressOf(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

Outcome FakeConnectionTable::snapshot(std::vector<Connection>& into) {
  ++snapshots;
  // On failure the preset partial list is copied instead of the table, as a half-read table would
  // give; either way the copy is sorted with comesBefore, so callers can rely on the order.
  into = snapshotFailure ? listedOnFailure : connections;
  std::sort(into.begin(), into.end(), comesBefore);
  return snapshotFailure.value_or(Outcome::done());
}

Outcome FakeConnectionTable::close(const Connection& connection) {
  closeRequests.push_back(connection);
  // A non-Done closeAnswer is returned before any lookup and the connection stays; a Done one
  // falls through, so a listed connection is still removed.
  if (closeAnswer && closeAnswer->kind() != Outcome::Kind::Done) return *closeAnswer;
  const auto found = std::find(connections.begin(), connections.end(), connection);
  // For an unlisted connection, a set closeAnswer (necessarily Done here) is returned in place of
  // AlreadyGone.
  if (found == connections.end()) return closeAnswer.value_or(Outcome::alreadyGone());
  connections.erase(found);
  activityNow.currentConnections = connections.size();
  return Outcome::done();
}

Connection& FakeConnectionTable::connect(int a, int b, int c, int d) {
  Connection connection;
  connection.localAddress = addressOf(127, 0, 0, 1);
  // The port uses the count before it is incremented, so the first connection gets port 40000 and
  // identity 1, and ports repeat every 20000 connections.
  connection.localPort = static_cast<std::uint16_t>(40000 + nextIdentity_ % 20000);
  connection.remoteAddress = addressOf(a, b, c, d);
  connection.remotePort = 80;
  connection.token.identity = ++nextIdentity_;
  connections.push_back(connection);
  ++activityNow.activeOpens;
  activityNow.currentConnections = connections.size();
  // The reference points into connections and becomes invalid once a later connect, close or end
  // reshapes the vector.
  return connections.back();
}

Outcome FakeConnectionTable::watchNewConnections(ConnectionAnnouncements& watcher) {
  listener = &watcher;
  return watchAnswer;
}

Outcome FakeConnectionTable::find(std::uint32_t localAddress, std::uint16_t localPort,
                                  std::uint32_t remoteAddress, std::uint16_t remotePort,
                                  std::vector<Connection>& found) {
  found.clear();
  if (findFailure) return *findFailure;
  for (const Connection& c : connections) {
    if (c.localAddress == localAddress && c.localPort == localPort &&
        c.remoteAddress == remoteAddress && c.remotePort == remotePort) {
      found.push_back(c);
    }
  }
  return Outcome::done();
}

Outcome FakeConnectionTable::announceOnly(const std::vector<RemoteRange>& ends) {
  ++narrowings;
  // The old narrowing is cleared first, so a failed call leaves every connection announced.
  announcedEnds.reset();
  if (narrowAnswer.ok()) announcedEnds = ends;
  return narrowAnswer;
}

void FakeConnectionTable::announce(const Connection& connection) {
  auto inEnds = [this](std::uint32_t address) {
    return std::any_of(announcedEnds->begin(), announcedEnds->end(), [&](const RemoteRange& r) {
      return r.first <= address && address <= r.last;
    });
  };
  // Without a narrowing every connection passes; with one, a connection is dropped only when
  // neither end lies in any inclusive range.
  if (announcedEnds && !inEnds(connection.localAddress) && !inEnds(connection.remoteAddress)) {
    return;
  }
  if (listener) {
    listener->announced({connection.localAddress, connection.localPort, connection.remoteAddress,
                         connection.remotePort});
  }
}

void FakeConnectionTable::loseAnnouncements() {
  if (listener) listener->lost();
}

// Unlike close, this records no request and leaves activeOpens alone; only the current count
// follows the list.
void FakeConnectionTable::end(const Connection& connection) {
  std::erase(connections, connection);
  activityNow.currentConnections = connections.size();
}

}  // namespace hedgerow::fakes
