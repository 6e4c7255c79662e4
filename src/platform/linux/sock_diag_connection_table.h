// The TCP connection table on Linux: read through a NETLINK_SOCK_DIAG dump,
// connections closed with SOCK_DESTROY, activity from /proc/net/snmp.
// All of it applies to the network namespace the object was created in.
// Not thread-safe: one user at a time (the user-interface thread).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/connection_table.h"

namespace hedgerow {

class SockDiagConnectionTable : public ConnectionTable {
 public:
  // How the table is read: in one walk of the kernel's connection hash for
  // both families, or one walk per family. OneWalk turns into PerFamily by
  // itself on a kernel that refuses the combined request; PerFamily reads
  // the dual-stack sockets unfiltered on a kernel that refuses the filter.
  enum class TableRead { OneWalk, PerFamily };

  SockDiagConnectionTable();
  explicit SockDiagConnectionTable(TableRead read);
  ~SockDiagConnectionTable() override;
  SockDiagConnectionTable(const SockDiagConnectionTable&) = delete;
  SockDiagConnectionTable& operator=(const SockDiagConnectionTable&) = delete;

  // Every IPv4 TCP socket that has a peer (any state but LISTEN and CLOSE),
  // and every such IPv6 socket whose peer is an IPv4 address
  // (::ffff:a.b.c.d). Listeners, sockets that are only bound and sockets
  // with a real IPv6 peer are never listed: the kernel leaves them out of
  // its answer. The token holds the rest of the kernel's socket id: the
  // cookie, the bound interface and the family (variant kMappedIpv6 for a
  // dual-stack socket).
  Outcome snapshot(std::vector<Connection>& connections) override;
  // The same, of the sockets whose peer lies in remotes only, when those
  // make at most 24 address prefixes: the kernel tests each socket's peer
  // and sends only those that pass (a scan then costs about a third of a
  // full read). More ranges read as snapshot does; none reads nothing.
  Outcome snapshotOfRemotes(const std::vector<RemoteRange>& remotes,
                            std::vector<Connection>& connections) override;
  // Destroys exactly the socket a snapshot listed: the kernel checks the
  // cookie, so a socket that has meanwhile gone (or been replaced on the same
  // addresses, a listener say) is never touched and reads as AlreadyGone.
  // Needs CAP_NET_ADMIN; without it the answer is PrivilegeMissing. A
  // connection without a cookie is not closed (Failed). Only a program that
  // runs as root closes this way; any other goes through the close helper
  // (HelperClosingConnectionTable).
  Outcome close(const Connection& connection) override;
  // Asks the kernel for the one socket on these addresses, without a dump;
  // needs no privilege.
  Outcome find(std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t remoteAddress,
               std::uint16_t remotePort, std::vector<Connection>& found) override;
  // Done while the process holds CAP_NET_ADMIN.
  Outcome closingPossible() override;
  // ActiveOpens, PassiveOpens and CurrEstab of the Tcp line in
  // /proc/net/snmp: one read of an open file, no allocation.
  ConnectionActivity activity() override;
  std::string privilegeAdvice(const std::string& programPath) const override;

  // The token's variant for an IPv6 socket connected to an IPv4 address.
  static constexpr std::uint32_t kMappedIpv6 = 1;

 private:
  // Each takes a filter program (an attribute in words, or empty for none).
  Outcome read(const std::vector<std::uint32_t>& filter, std::vector<Connection>& connections);
  int dumpBothFamilies(const std::vector<std::uint32_t>& filter,
                       std::vector<Connection>& connections);
  int dumpFamilyByFamily(const std::vector<std::uint32_t>& filter,
                         std::vector<Connection>& connections);
  int dump(std::uint8_t family, const std::vector<std::uint32_t>& filter,
           std::vector<Connection>& connections);
  static void add(const void* message, std::vector<Connection>& connections);

  int dumpSocket_ = -1;
  int destroySocket_ = -1;
  int snmpFile_ = -1;
  bool oneWalk_ = true;
  std::uint32_t sequence_ = 0;
  std::uint64_t unreadableActivity_ = 0;
  // Replies land here; 4-byte aligned, as netlink headers need.
  std::vector<std::uint32_t> replies_;
  std::array<char, 8192> snmpText_{};
  // Filters: every socket with an IPv4 peer; the last snapshotOfRemotes'.
  std::vector<std::uint32_t> anyIpv4Peer_, peerFilter_;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> prefixes_;
};

}  // namespace hedgerow
