// The TCP connection table on Windows, through the IP helper services
// (GetTcpTable, SetTcpEntry, GetTcpStatistics).
// Not thread-safe: one user at a time (the user-interface thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/connection_table.h"

namespace hedgerow {

// The reason given with a close refused for want of rights.
inline constexpr const char* kElevationNeeded =
    "closing connections needs an elevated start (\"Run as administrator\")";

class Win32ConnectionTable : public ConnectionTable {
 public:
  Win32ConnectionTable();

  // Every IPv4 connection, however many: the buffer grows until the table
  // fits and is kept for the next read. Tokens stay empty: the system names
  // a connection by its addresses and ports alone.
  Outcome snapshot(std::vector<Connection>& connections) override;
  // SetTcpEntry with the state DELETE_TCB; see closeOutcomeFor.
  Outcome close(const Connection& connection) override;
  // ActiveOpens, PassiveOpens and NumConns of GetTcpStatistics.
  ConnectionActivity activity() override;
  std::string privilegeAdvice(const std::string& programPath) const override;
  // Windows closes other programs' connections only for an elevated process.
  Outcome closingPossible() override;

 private:
  std::vector<std::uint64_t> buffer_;  // 8-byte aligned, as the table needs
  std::uint64_t unreadableActivity_ = 0;
};

// How SetTcpEntry's result code reads: Done on NO_ERROR; AlreadyGone on
// ERROR_NOT_FOUND; PrivilegeMissing on access denied (5, or 317 as the
// system answers programs not started elevated); any other code Failed with
// its text.
Outcome closeOutcomeFor(unsigned long code);

}  // namespace hedgerow
