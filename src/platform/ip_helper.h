// The system's TCP connection table, read and edited the way the IP helper
// services do it. Addresses and ports are in network byte order (the first
// octet in the lowest-addressed byte), as in the rows the system returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hedgerow {

// TCP state numbers of the connection table (MIB_TCP_STATE).
enum MibTcpState : std::uint32_t {
  MIB_TCP_STATE_CLOSED = 1,
  MIB_TCP_STATE_LISTEN = 2,
  MIB_TCP_STATE_SYN_SENT = 3,
  MIB_TCP_STATE_SYN_RCVD = 4,
  MIB_TCP_STATE_ESTAB = 5,
  MIB_TCP_STATE_FIN_WAIT1 = 6,
  MIB_TCP_STATE_FIN_WAIT2 = 7,
  MIB_TCP_STATE_CLOSE_WAIT = 8,
  MIB_TCP_STATE_CLOSING = 9,
  MIB_TCP_STATE_LAST_ACK = 10,
  MIB_TCP_STATE_TIME_WAIT = 11,
  MIB_TCP_STATE_DELETE_TCB = 12,
};

// One connection: the five MIB_TCPROW fields, plus what the platform needs to
// close exactly this connection again.
struct MibTcpRow {
  std::uint32_t dwState = 0;
  std::uint32_t dwLocalAddr = 0;
  std::uint32_t dwLocalPort = 0;
  std::uint32_t dwRemoteAddr = 0;
  std::uint32_t dwRemotePort = 0;
  std::uint64_t cookie = 0;  // the socket's identity where the system has one
  bool mappedIpv6 = false;   // an IPv6 socket connected to an IPv4 address
};

enum class CloseOutcome {
  Closed,       // the system dropped the connection
  AlreadyGone,  // the connection had ended before the request
  Refused,      // the system refused (see privilegeMissing, reason)
};

struct CloseResult {
  CloseOutcome outcome = CloseOutcome::Closed;
  bool privilegeMissing = false;  // refused for lack of the right to close
  std::string reason;             // the system's words for a refusal
};

// Cheap counters that change whenever a connection opens.
struct TcpActivity {
  std::uint64_t activeOpens = 0;
  std::uint64_t passiveOpens = 0;
  std::uint64_t currentConnections = 0;
  bool operator==(const TcpActivity&) const = default;
};

class IpHelper {
 public:
  virtual ~IpHelper() = default;
  // Reads every IPv4 TCP connection (and every IPv6 socket connected to an
  // IPv4 address) in all states, however many there are. With sorted set,
  // rows come by local address and port, then remote address and port.
  // Returns 0 on success; on failure the table is left empty.
  virtual std::uint32_t GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) = 0;
  // With row.dwState == MIB_TCP_STATE_DELETE_TCB asks the system to drop
  // exactly the connection the row describes.
  virtual CloseResult SetTcpEntry(const MibTcpRow& row) = 0;
  // Dotted-quad text of an address in network byte order; nothing on failure.
  virtual std::optional<std::string> inet_ntoa(std::uint32_t address) = 0;
  // Costs far less than GetTcpTable; read on every guard tick.
  virtual TcpActivity tcpActivity() = 0;
  // What the user can do to give the program at programPath the right to
  // close connections, as one sentence for the status pane.
  virtual std::string privilegeAdvice(const std::string& programPath) const = 0;
};

}  // namespace hedgerow
