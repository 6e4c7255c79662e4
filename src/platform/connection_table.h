// The system's table of TCP connections: what the guard reads on every scan,
// the one connection it asks to close, and the cheap reading that tells a
// tick whether anything changed. Bindings live in the platform folders.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/outcome.h"

namespace hedgerow {

// What a binding needs, beyond addresses and ports, to close exactly one
// connection and never a later one on the same addresses. The program only
// copies and compares it; each binding gives the words their meaning.
struct ConnectionToken {
  std::uint64_t identity = 0;  // the socket's own number, where the system has one
  std::uint32_t scope = 0;     // where the socket is bound (an interface, say); 0 for none
  std::uint32_t variant = 0;   // how the system holds the socket (its address family, say)
  bool operator==(const ConnectionToken&) const = default;
};

// One end of a TCP connection over IPv4. Addresses are numbers with the first
// octet most significant (127.0.0.1 is 0x7F000001); a listening socket has
// remote address and port 0.
struct Connection {
  std::uint32_t localAddress = 0;
  std::uint16_t localPort = 0;
  std::uint32_t remoteAddress = 0;
  std::uint16_t remotePort = 0;
  ConnectionToken token;
  bool operator==(const Connection&) const = default;
};

// The order of a snapshot: by local address and port, then remote address
// and port.
inline bool comesBefore(const Connection& x, const Connection& y) {
  return std::tie(x.localAddress, x.localPort, x.remoteAddress, x.remotePort) <
         std::tie(y.localAddress, y.localPort, y.remoteAddress, y.remotePort);
}

// Remote addresses first to last, both included, numbered as in Connection.
struct RemoteRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const RemoteRange&) const = default;
};

// Counters that move whenever a connection opens, or the number open changes.
struct ConnectionActivity {
  std::uint64_t activeOpens = 0;         // connections this system started
  std::uint64_t passiveOpens = 0;        // connections others started to it
  std::uint64_t currentConnections = 0;  // established now
  bool operator==(const ConnectionActivity&) const = default;
};

// A new TCP connection over IPv4 as the system announces it: the addresses
// and ports of its first packet. Either end, or both, may be on this machine.
struct AnnouncedConnection {
  std::uint32_t sourceAddress = 0;
  std::uint16_t sourcePort = 0;
  std::uint32_t destinationAddress = 0;
  std::uint16_t destinationPort = 0;
  bool operator==(const AnnouncedConnection&) const = default;
};

// Who hears the announcements; called on the user-interface thread, from its
// event loop, never from inside a call into the table.
class ConnectionAnnouncements {
 public:
  virtual ~ConnectionAnnouncements() = default;
  virtual void announced(const AnnouncedConnection& connection) = 0;
  // Some announcements were lost: whatever they named must be looked for in
  // a snapshot.
  virtual void lost() = 0;
};

// Not thread-safe: one user at a time (the user-interface thread).
class ConnectionTable {
 public:
  virtual ~ConnectionTable() = default;

  // Replaces connections with every TCP connection over IPv4 that has a
  // peer, and every IPv6 socket connected to an IPv4 address, in every state
  // from the first SYN to TIME_WAIT (being opened, open, closing, or waiting
  // out its end), however many there are, in comesBefore order. Sockets
  // without a peer (listeners, sockets only bound) may be left out: their
  // remote address is 0.0.0.0, which is never blocked. On failure the
  // outcome says why, and connections holds only what could still be read
  // (often nothing; the IPv4 connections when only the IPv6 ones were
  // unreadable), in order.
  virtual Outcome snapshot(std::vector<Connection>& connections) = 0;

  // As snapshot, but a connection whose remote address lies in none of
  // remotes may be left out (with none, every one may): a binding that can
  // have the system skip those rows does, and a scan then costs what the
  // connections it may close cost. The default lists them all.
  virtual Outcome snapshotOfRemotes(const std::vector<RemoteRange>& remotes,
                                    std::vector<Connection>& connections) {
    (void)remotes;
    return snapshot(connections);
  }

  // Asks the system to drop exactly the connection that a snapshot listed.
  // Done; AlreadyGone when it had ended (or its addresses now belong to
  // another socket, which is left alone); PrivilegeMissing when the program
  // lacks the right; Failed otherwise.
  virtual Outcome close(const Connection& connection) = 0;

  // Costs far less than a snapshot; read on every guard tick. When the
  // counters cannot be read, each call answers a new value, so that the
  // guard looks at the table rather than go blind.
  virtual ConnectionActivity activity() = 0;

  // Whether a close can succeed at all, asked at start (and by whoever wants
  // to show it) so that the user learns before the first blocked connection:
  // Done when it can, or when the binding cannot tell before it tries;
  // PrivilegeMissing, or Failed, with a sentence for the status pane that
  // says what is wrong and what fixes it.
  virtual Outcome closingPossible() { return Outcome::done(); }

  // Starts announcing every new TCP connection over IPv4 (including IPv6
  // sockets connected to IPv4 addresses) to listener as it opens, for as long
  // as the table lives; listener must outlive it. Done when announcements
  // come; otherwise a sentence that says why not, and the caller relies on
  // snapshots alone (announcements that come anyway are still told).
  virtual Outcome watchNewConnections(ConnectionAnnouncements& /*listener*/) {
    return Outcome::failed("this system does not announce new connections");
  }

  // Lets announcements leave out every new connection with neither end in
  // ends (all of them, with none), so that on a busy machine no one wakes for
  // connections nothing could close. A binding that can have the system drop
  // them before they reach anyone does, and answers Done; otherwise Failed
  // with why, and every connection is still announced. The ends given last
  // hold, also after the binding starts its watch afresh. While narrowed, an
  // open that was not announced tells nothing: checkAnnouncements is how to
  // learn that announcements still come.
  virtual Outcome announceOnly(const std::vector<RemoteRange>& ends) {
    (void)ends;
    return Outcome::failed("this system announces every new connection or none");
  }

  // Makes one short connection of its own on this machine, announced
  // whatever announceOnly was given (and never told to the listener), and
  // answers whether the one the previous call made was announced since: Done
  // when it was, or when there was none; Failed with why not. Called every
  // so often by the user of narrowed announcements, so that a table whose
  // announcements stopped (tracking switched off) is read on every tick again.
  virtual Outcome checkAnnouncements() {
    return Outcome::failed("this system does not announce new connections");
  }

  // Replaces found with the sockets on this machine that have exactly these
  // addresses and ports, as a snapshot would list them (tokens included):
  // what an announced connection is closed through. Done with none found
  // when there is no such socket. This one reads a whole snapshot; a binding
  // that announces connections asks the system for just these.
  virtual Outcome find(std::uint32_t localAddress, std::uint16_t localPort,
                       std::uint32_t remoteAddress, std::uint16_t remotePort,
                       std::vector<Connection>& found) {
    found.clear();
    std::vector<Connection> all;
    const Outcome read = snapshot(all);
    for (const Connection& c : all) {
      if (c.localAddress == localAddress && c.localPort == localPort &&
          c.remoteAddress == remoteAddress && c.remotePort == remotePort) {
        found.push_back(c);
      }
    }
    return read;
  }

  // What the user can do to give the program at programPath the right to
  // close connections, as one sentence for the status pane.
  virtual std::string privilegeAdvice(const std::string& programPath) const = 0;
};

}  // namespace hedgerow
