// A connection table in memory: closing a connection removes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/connection_table.h"

namespace hedgerow::fakes {

// The number of the address a.b.c.d, first octet most significant.
std::uint32_t addressOf(int a, int b, int c, int d);

class FakeConnectionTable : public ConnectionTable {
 public:
  // A copy of connections, sorted; fails with snapshotFailure when it is set,
  // listing then only listedOnFailure (sorted), as a half-read table would.
  Outcome snapshot(std::vector<Connection>& into) override;
  // Records the request. With closeAnswer set, answers it (and Done removes
  // the connection); otherwise Done for a connection in the table (removed),
  // AlreadyGone for one that is not.
  Outcome close(const Connection& connection) override;
  ConnectionActivity activity() override { return activityNow; }
  Outcome closingPossible() override { return closingAnswer; }
  std::string privilegeAdvice(const std::string& programPath) const override {
    return "Grant " + programPath + " the right to close connections.";
  }
  // Remembers the listener and answers watchAnswer.
  Outcome watchNewConnections(ConnectionAnnouncements& listener) override;
  // Records the ends and answers narrowAnswer; while that is Done, announce
  // tells only connections with an end in them.
  Outcome announceOnly(const std::vector<RemoteRange>& ends) override;
  // Counts the call and answers checkAnswer.
  Outcome checkAnnouncements() override {
    ++checks;
    return checkAnswer;
  }
  // The connections with exactly these ends; fails with findFailure when set.
  Outcome find(std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t remoteAddress,
               std::uint16_t remotePort, std::vector<Connection>& found) override;

  // Opens a connection from 127.0.0.1 to remote a.b.c.d:80 (an active open)
  // and returns its entry.
  Connection& connect(int a, int b, int c, int d);
  // Removes a connection without a close request, as when its program ends it.
  void end(const Connection& connection);
  // Tells the watching listener, as the event loop would, that connection
  // opened: announced from its local end to its remote end.
  void announce(const Connection& connection);
  void loseAnnouncements();

  std::vector<Connection> connections;
  std::vector<Connection> closeRequests;
  ConnectionActivity activityNow;
  int snapshots = 0;
  std::optional<Outcome> snapshotFailure;
  std::vector<Connection> listedOnFailure;
  std::optional<Outcome> closeAnswer;
  Outcome closingAnswer = Outcome::done();
  Outcome watchAnswer = Outcome::done();
  std::optional<Outcome> findFailure;
  Outcome narrowAnswer = Outcome::failed("the fake announces every connection");
  std::optional<std::vector<RemoteRange>> announcedEnds;  // while narrowed
  int narrowings = 0;
  Outcome checkAnswer = Outcome::done();
  int checks = 0;
  ConnectionAnnouncements* listener = nullptr;

 private:
  std::uint64_t nextIdentity_ = 0;
};

}  // namespace hedgerow::fakes
