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

}  // namespace

Win32ConnectionTable::Win32ConnectionTable() : buffer_(2048 / sizeof(std::uint64_t)) {}

Outcome Win32ConnectionTable::snapshot(std::vector<Connection>& connections) {
  connections.clear();
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  // Connections may open between the size query and the read: ask again with
  // the size the system names until the table fits.
  while (result == ERROR_INSUFFICIENT_BUFFER) {
    ULONG size = static_cast<ULONG>(buffer_.size() * sizeof(std::uint64_t));
    result = ::GetTcpTable(reinterpret_cast<PMIB_TCPTABLE>(buffer_.data()), &size, TRUE);
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      // A little room to spare, so that a growing table settles quickly.
      buffer_.resize((size + size / 4) / sizeof(std::uint64_t) + 1);
    }
  }
  if (result != NO_ERROR) {
    return Outcome::failed("could not read the connection table: " + systemErrorText(result));
  }
  const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer_.data());
  connections.reserve(table->dwNumEntries);
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW& row = table->table[i];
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
  // In the port's order, whatever order the system's own sort chose.
  std::sort(connections.begin(), connections.end(), comesBefore);
  return Outcome::done();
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

Outcome Win32ConnectionTable::close(const Connection& connection) {
  MIB_TCPROW row{};
  row.dwState = MIB_TCP_STATE_DELETE_TCB;
  row.dwLocalAddr = htonl(connection.localAddress);
  row.dwLocalPort = htons(connection.localPort);
  row.dwRemoteAddr = htonl(connection.remoteAddress);
  row.dwRemotePort = htons(connection.remotePort);
  return closeOutcomeFor(::SetTcpEntry(&row));
}

ConnectionActivity Win32ConnectionTable::activity() {
  MIB_TCPSTATS stats{};
  if (GetTcpStatistics(&stats) != NO_ERROR) {
    return ConnectionActivity{0, 0, ++unreadableActivity_};
  }
  return ConnectionActivity{stats.dwActiveOpens, stats.dwPassiveOpens, stats.dwNumConns};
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
