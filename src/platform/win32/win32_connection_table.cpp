#include "platform/win32/win32_connection_table.h"

#include <algorithm>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_error_text.h"
#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// SetTcpEntry's answer to a program that was not started elevated.
constexpr DWORD kNotElevated = 317;

// The table holds addresses with the first octet in the lowest-addressed
// byte and ports the same way in the low 16 bits.
std::uint32_t addressFromTable(DWORD address) {
  return ntohl(address);
}
std::uint16_t portFromTable(DWORD port) {
  return ntohs(static_cast<u_short>(port));
}

// Reads a table into buffer with read(data, &size). Connections may open
// between the size query and the read: asks again with the size the system
// names until the table fits.
template <typename Read>
DWORD readGrowingTable(std::vector<std::uint64_t>& buffer, Read read) {
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  while (result == ERROR_INSUFFICIENT_BUFFER) {
    ULONG size = static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t));
    result = read(buffer.data(), &size);
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      // A little room to spare, so that a growing table settles quickly.
      buffer.resize((size + size / 4) / sizeof(std::uint64_t) + 1);
    }
  }
  return result;
}

DWORD readIpv6Table(std::vector<std::uint64_t>& buffer) {
  // Unsorted: the rows are put in the port's order afterwards.
  return readGrowingTable(buffer, [](void* data, ULONG* size) {
    return ::GetTcp6Table(static_cast<PMIB_TCP6TABLE>(data), size, FALSE);
  });
}

bool sameEnds(const Connection& x, const Connection& y) {
  return x.localAddress == y.localAddress && x.localPort == y.localPort &&
         x.remoteAddress == y.remoteAddress && x.remotePort == y.remotePort;
}

}  // namespace

std::optional<std::uint32_t> ipv4OfMappedAddress(const IN6_ADDR& address) {
  const unsigned char* bytes = address.s6_addr;
  for (int i = 0; i < 10; ++i) {
    if (bytes[i] != 0) return std::nullopt;
  }
  if (bytes[10] != 0xFF || bytes[11] != 0xFF) return std::nullopt;
  return std::uint32_t{bytes[12]} << 24 | std::uint32_t{bytes[13]} << 16 |
         std::uint32_t{bytes[14]} << 8 | std::uint32_t{bytes[15]};
}

std::optional<Connection> connectionFromIpv6Row(const MIB_TCP6ROW& row) {
  const std::optional<std::uint32_t> remote = ipv4OfMappedAddress(row.RemoteAddr);
  if (!remote) return std::nullopt;
  Connection connection;
  connection.localAddress = ipv4OfMappedAddress(row.LocalAddr).value_or(0);
  connection.localPort = portFromTable(row.dwLocalPort);
  connection.remoteAddress = *remote;
  connection.remotePort = portFromTable(row.dwRemotePort);
  // Scope ids name IPv6 interfaces; an IPv4 address has none, and the close
  // goes by IPv4 addresses alone.
  connection.token.variant = Win32ConnectionTable::kIpv6TableRow;
  return connection;
}

void orderAndDropDuplicateRows(std::vector<Connection>& connections) {
  // Within equal addresses and ports the IPv4 row (variant 0) comes first
  // and is the one kept.
  std::sort(connections.begin(), connections.end(), [](const Connection& x, const Connection& y) {
    if (comesBefore(x, y)) return true;
    if (comesBefore(y, x)) return false;
    return x.token.variant < y.token.variant;
  });
  const auto end = std::unique(
      connections.begin(), connections.end(), [](const Connection& kept, const Connection& row) {
        return row.token.variant == Win32ConnectionTable::kIpv6TableRow && sameEnds(kept, row);
      });
  connections.erase(end, connections.end());
}

Win32ConnectionTable::Win32ConnectionTable()
    : ipv4Buffer_(2048 / sizeof(std::uint64_t)), ipv6Buffer_(2048 / sizeof(std::uint64_t)) {}

Outcome Win32ConnectionTable::snapshot(std::vector<Connection>& connections) {
  connections.clear();
  // Unsorted: the rows are put in the port's order below.
  const DWORD ipv4Result = readGrowingTable(ipv4Buffer_, [](void* data, ULONG* size) {
    return ::GetTcpTable(static_cast<PMIB_TCPTABLE>(data), size, FALSE);
  });
  if (ipv4Result != NO_ERROR) {
    return Outcome::failed("could not read the connection table: " + systemErrorText(ipv4Result));
  }
  const auto* ipv4Table = reinterpret_cast<const MIB_TCPTABLE*>(ipv4Buffer_.data());
  connections.reserve(ipv4Table->dwNumEntries);
  for (DWORD i = 0; i < ipv4Table->dwNumEntries; ++i) {
    const MIB_TCPROW& row = ipv4Table->table[i];
    Connection connection;
    connection.localAddress = addressFromTable(row.dwLocalAddr);
    connection.localPort = portFromTable(row.dwLocalPort);
    // A listening row may carry anything in its remote fields: it has no peer.
    if (row.dwState != MIB_TCP_STATE_LISTEN) {
      connection.remoteAddress = addressFromTable(row.dwRemoteAddr);
      connection.remotePort = portFromTable(row.dwRemotePort);
    }
    connections.push_back(connection);
  }
  const DWORD ipv6Result = readIpv6Table(ipv6Buffer_);
  if (ipv6Result == NO_ERROR) {
    const auto* ipv6Table = reinterpret_cast<const MIB_TCP6TABLE*>(ipv6Buffer_.data());
    for (DWORD i = 0; i < ipv6Table->dwNumEntries; ++i) {
      if (auto connection = connectionFromIpv6Row(ipv6Table->table[i])) {
        connections.push_back(*connection);
      }
    }
  }
  orderAndDropDuplicateRows(connections);
  // A system without IPv6 has no dual-stack sockets to miss.
  if (ipv6Result == NO_ERROR || ipv6Result == ERROR_NOT_SUPPORTED) return Outcome::done();
  // The IPv4 rows stay listed: they are most of what the guard protects.
  return Outcome::failed("could not read the IPv6 connection table (IPv4 connections were read): " +
                         systemErrorText(ipv6Result));
}

Outcome closeOutcomeFor(unsigned long code) {
  switch (code) {
    case NO_ERROR:
      return Outcome::done();
    case ERROR_NOT_FOUND:
      return Outcome::alreadyGone();
    case ERROR_ACCESS_DENIED:
    case kNotElevated:
      return Outcome::privilegeMissing(kElevationNeeded);
    default:
      return Outcome::failed(systemErrorText(code));
  }
}

Outcome closeOutcomeForIpv6Row(unsigned long code, bool stillListed) {
  if (code == ERROR_NOT_FOUND && stillListed) return Outcome::failed(kIpv6CloseUnsupported);
  return closeOutcomeFor(code);
}

Outcome Win32ConnectionTable::close(const Connection& connection) {
  // A dual-stack socket's connection to an IPv4 address travels as IPv4, so
  // the IPv4 form of its addresses names it for rows of either table.
  MIB_TCPROW row{};
  row.dwState = MIB_TCP_STATE_DELETE_TCB;
  row.dwLocalAddr = htonl(connection.localAddress);
  row.dwLocalPort = htons(connection.localPort);
  row.dwRemoteAddr = htonl(connection.remoteAddress);
  row.dwRemotePort = htons(connection.remotePort);
  const DWORD code = ::SetTcpEntry(&row);
  if (connection.token.variant != kIpv6TableRow) return closeOutcomeFor(code);
  // Not found among IPv4 connections says nothing about one the IPv6 table
  // holds: only its absence there makes it gone.
  return closeOutcomeForIpv6Row(code, code == ERROR_NOT_FOUND && listedInIpv6Table(connection));
}

bool Win32ConnectionTable::listedInIpv6Table(const Connection& connection) {
  if (readIpv6Table(ipv6Buffer_) != NO_ERROR) return true;
  const auto* table = reinterpret_cast<const MIB_TCP6TABLE*>(ipv6Buffer_.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const std::optional<Connection> listed = connectionFromIpv6Row(table->table[i]);
    if (listed && sameEnds(*listed, connection)) return true;
  }
  return false;
}

ConnectionActivity Win32ConnectionTable::activity() {
  MIB_TCPSTATS stats{};
  if (GetTcpStatistics(&stats) != NO_ERROR) {
    return ConnectionActivity{0, 0, ++unreadableActivity_};
  }
  ConnectionActivity activity{stats.dwActiveOpens, stats.dwPassiveOpens, stats.dwNumConns};
  // A dual-stack connection the system holds as IPv6 moves only these.
  MIB_TCPSTATS ipv6{};
  if (GetTcpStatisticsEx(&ipv6, AF_INET6) == NO_ERROR) {
    activity.activeOpens += ipv6.dwActiveOpens;
    activity.passiveOpens += ipv6.dwPassiveOpens;
    activity.currentConnections += ipv6.dwNumConns;
  }
  return activity;
}

Outcome Win32ConnectionTable::closingPossible() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return Outcome::done();
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE;
  CloseHandle(token);
  // When the system cannot say, the first close will: nothing is claimed here.
  if (!known || elevation.TokenIsElevated) return Outcome::done();
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return Outcome::privilegeMissing(privilegeAdvice(utf8FromWide(std::wstring_view(path, length))));
}

std::string Win32ConnectionTable::privilegeAdvice(const std::string& programPath) const {
  return "Closing connections needs an elevated start: right-click " + programPath +
         " and choose \"Run as administrator\".";
}

}  // namespace hedgerow
