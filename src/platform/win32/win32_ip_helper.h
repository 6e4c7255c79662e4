// The TCP connection table on Windows, through the IP helper services.
// Not thread-safe: one user at a time (the user-interface thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ip_helper.h"

namespace hedgerow {

// The reason given with a close refused for want of rights.
inline constexpr const char* kElevationNeeded =
    "closing connections needs an elevated start (\"Run as administrator\")";

class Win32IpHelper : public IpHelper {
 public:
  // Starts Windows Sockets for inet_ntoa; ends them again on destruction.
  Win32IpHelper();
  ~Win32IpHelper() override;
  Win32IpHelper(const Win32IpHelper&) = delete;
  Win32IpHelper& operator=(const Win32IpHelper&) = delete;

  // Every IPv4 connection, however many: the buffer grows until the table
  // fits and is kept for the next read. Returns 0, or the system's error code
  // with the table empty. Rows carry no cookie.
  std::uint32_t GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) override;
  // Closed on NO_ERROR; AlreadyGone on ERROR_NOT_FOUND; Refused with
  // privilegeMissing on access denied (5, or 317 as the system answers
  // programs not started elevated); any other code Refused with its text.
  CloseResult SetTcpEntry(const MibTcpRow& row) override;
  std::optional<std::string> inet_ntoa(std::uint32_t address) override;
  // ActiveOpens, PassiveOpens and NumConns of GetTcpStatistics. When they
  // cannot be read each call returns a new value, so that the guard scans on
  // every tick rather than go blind.
  TcpActivity tcpActivity() override;
  std::string privilegeAdvice(const std::string& programPath) const override;

 private:
  std::vector<std::uint64_t> buffer_;  // 8-byte aligned, as the table needs
  bool socketsStarted_ = false;
  std::uint64_t unreadableActivity_ = 0;
};

// How SetTcpEntry's result code reads as a close outcome.
CloseResult closeResultFor(unsigned long code);

}  // namespace hedgerow
