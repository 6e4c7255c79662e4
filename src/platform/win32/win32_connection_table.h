// The TCP connection table on Windows, through the IP helper services
// (GetTcpTable, GetTcp6Table, SetTcpEntry, GetTcpStatistics).
// Not thread-safe: one user at a time (the user-interface thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/connection_table.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {

// The reason given with a close refused for want of rights.
inline constexpr const char* kElevationNeeded =
    "closing connections needs an elevated start (\"Run as administrator\")";

// The reason given when Windows keeps a dual-stack connection that only its
// IPv6 table lists: SetTcpEntry reaches IPv4 connections alone.
inline constexpr const char* kIpv6CloseUnsupported =
    "Windows closes only IPv4 connections, and it holds this dual-stack one as IPv6";

class Win32ConnectionTable : public ConnectionTable {
 public:
  Win32ConnectionTable();

  // Every row of the IPv4 table, and every row of the IPv6 table whose
  // remote address is IPv4-mapped (a dual-stack socket), however many: each
  // table's buffer grows until it fits and is kept for the next read. A
  // connection that both tables list is listed once, from the IPv4 table.
  // Rows of the IPv4 table keep an empty token, as the system names them by
  // addresses and ports alone; rows of the IPv6 table carry kIpv6TableRow.
  // When the IPv6 table cannot be read (other than on a system without
  // IPv6), the answer is Failed and connections still holds the IPv4 rows.
  Outcome snapshot(std::vector<Connection>& connections) override;
  // SetTcpEntry with the state DELETE_TCB and the IPv4 form of the
  // addresses, for rows of either table; see closeOutcomeFor and
  // closeOutcomeForIpv6Row.
  Outcome close(const Connection& connection) override;
  // ActiveOpens, PassiveOpens and NumConns of GetTcpStatistics, IPv4 and IPv6
  // added up.
  ConnectionActivity activity() override;
  std::string privilegeAdvice(const std::string& programPath) const override;
  // Windows closes other programs' connections only for an elevated process.
  Outcome closingPossible() override;

  // The token's variant for a connection read from the IPv6 table.
  static constexpr std::uint32_t kIpv6TableRow = 1;

 private:
  // Whether the IPv6 table still lists a connection with these addresses
  // and ports; true when the table cannot be read, as nothing is known then.
  bool listedInIpv6Table(const Connection& connection);

  // 8-byte aligned, as the tables need.
  std::vector<std::uint64_t> ipv4Buffer_;
  std::vector<std::uint64_t> ipv6Buffer_;
  std::uint64_t unreadableActivity_ = 0;
};

// The IPv4 number (first octet most significant) of an IPv4-mapped IPv6
// address, ::ffff:a.b.c.d; nothing for any other address.
std::optional<std::uint32_t> ipv4OfMappedAddress(const IN6_ADDR& address);

// The connection a row of the IPv6 table stands for when its remote address
// is IPv4-mapped: both ends by their IPv4 numbers (a local address that is
// not mapped, :: say, counts 0), their ports, and the token's variant
// kIpv6TableRow. Nothing for any other row (an IPv6 peer, a listener).
std::optional<Connection> connectionFromIpv6Row(const MIB_TCP6ROW& row);

// Puts connections in comesBefore order and drops each row of the IPv6 table
// whose addresses and ports a row of the IPv4 table also has: on Windows a
// dual-stack socket's IPv4 connection is an IPv4 connection of the stack.
void orderAndDropDuplicateRows(std::vector<Connection>& connections);

// How SetTcpEntry's result code reads: Done on NO_ERROR; AlreadyGone on
// ERROR_NOT_FOUND; PrivilegeMissing on access denied (5, or 317 as the
// system answers programs not started elevated); any other code Failed with
// its text.
Outcome closeOutcomeFor(unsigned long code);

// The same for a row of the IPv6 table, except that ERROR_NOT_FOUND while
// the IPv6 table still lists the connection means SetTcpEntry could not
// reach it: Failed with kIpv6CloseUnsupported rather than AlreadyGone.
Outcome closeOutcomeForIpv6Row(unsigned long code, bool stillListed);

}  // namespace hedgerow
