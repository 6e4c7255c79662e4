/*
 * Wraps the IP helper calls for the TCP table, closing a connection and the TCP statistics,
 * copying between the system's MIB_TCPROW and the portable MibTcpRow field by field. GetTcpTable
 * reuses one member buffer across calls and only ever grows it. The constructor starts Windows
 * Sockets, which inet_ntoa needs, and the destructor ends them only if that start succeeded.
 */
#include "platform/win32/win32_ip_helper.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_error_text.h"

namespace hedgerow {
namespace {

// SetTcpEntry's answer to a program that was not started elevated.
constexpr DWORD kNotElevated = 317;

}  // namespace

// Starts at 2048 bytes, held as 256 eight-byte words so that the table is aligned.
Win32IpHelper::Win32IpHelper() : buffer_(2048 / sizeof(std::uint64_t)) {
  WSADATA data{};
  socketsStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Win32IpHelper::~Win32IpHelper() {
  if (socketsStarted_) WSACleanup();
}

std::uint32_t Win32IpHelper::GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) {
  table.clear();
  DWORD result = ERROR_INSUFFICIENT_BUFFER;
  // Connections may open between the size query and the read: ask again with
  // the size the system names until the table fits.
  while (result == ERROR_INSUFFICIENT_BUFFER) {
    ULONG size = static_cast<ULONG>(buffer_.size() * sizeof(std::uint64_t));
    result = ::GetTcpTable(reinterpret_cast<PMIB_TCPTABLE>(buffer_.data()), &size, sorted);
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      // A little room to spare, so that a growing table settles quickly.
      buffer_.resize((size + size / 4) / sizeof(std::uint64_t) + 1);
    }
  }
  // Any other failure returns with the table still empty from the clear above.
  if (result != NO_ERROR) return result;
  const auto* tcp = reinterpret_cast<const MIB_TCPTABLE*>(buffer_.data());
  table.reserve(tcp->dwNumEntries);
  for (DWORD i = 0; i < tcp->dwNumEntries; ++i) {
    const MIB_TCPROW& row = tcp->table[i];
    MibTcpRow copy;
    copy.dwState = row.dwState;
    copy.dwLocalAddr = row.dwLocalAddr;
    copy.dwLocalPort = row.dwLocalPort;
    copy.dwRemoteAddr = row.dwRemoteAddr;
    copy.dwRemotePort = row.dwRemotePort;
    table.push_back(copy);
  }
  return 0;
}

CloseResult closeResultFor(unsigned long code) {
  switch (code) {
    case NO_ERROR:
      return {CloseOutcome::Closed, false, ""};
    case ERROR_NOT_FOUND:
      return {CloseOutcome::AlreadyGone, false, ""};
    case ERROR_ACCESS_DENIED:
    case kNotElevated:
      return {CloseOutcome::Refused, true, kElevationNeeded};
    default:
      return {CloseOutcome::Refused, false, systemErrorText(code)};
  }
}

CloseResult Win32IpHelper::SetTcpEntry(const MibTcpRow& row) {
  // Zero-initialised, so any MIB_TCPROW field not copied from the row is zero.
  MIB_TCPROW entry{};
  entry.dwState = row.dwState;
  entry.dwLocalAddr = row.dwLocalAddr;
  entry.dwLocalPort = row.dwLocalPort;
  entry.dwRemoteAddr = row.dwRemoteAddr;
  entry.dwRemotePort = row.dwRemotePort;
  return closeResultFor(::SetTcpEntry(&entry));
}

std::optional<std::string> Win32IpHelper::inet_ntoa(std::uint32_t address) {
  in_addr in{};
  in.S_un.S_addr = address;
  // The returned text sits in a buffer owned by Windows Sockets, so it is copied into a
  // std::string before a later call can overwrite it.
  const char* text = ::inet_ntoa(in);
  if (!text) return std::nullopt;
  return std::string(text);
}

TcpActivity Win32IpHelper::tcpActivity() {
  MIB_TCPSTATS stats{};
  if (GetTcpStatistics(&stats) != NO_ERROR) {
    // The pre-increment makes the first failure report 1, the next 2, and so on, so that no two
    // failed readings are equal.
    return TcpActivity{0, 0, ++unreadableActivity_};
  }
  return TcpActivity{stats.dwActiveOpens, stats.dwPassiveOpens, stats.dwNumConns};
}

}  // namespace hedgerow

namespace hedgerow {

std::string Win32IpHelper::privilegeAdvice(const std::string& programPath) const {
  return "Closing connections needs an elevated start: right-click " + programPath +
         " and choose \"Run as administrator\".";
}

}  // namespace hedgerow
