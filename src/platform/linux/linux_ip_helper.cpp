/*
 * Reads the kernel's TCP socket table over a NETLINK_SOCK_DIAG socket, turning IPv4 sockets and
 * IPv6 sockets with a v4-mapped peer into MIB-style rows, and closes one connection by sending
 * SOCK_DESTROY on a second socket. GetTcpTable tries one combined dump of both families and falls
 * back for good to one dump per family when the kernel rejects it. Each table read refills
 * boundInterface_, which SetTcpEntry consults, so a close uses what the latest read reported.
 * Every request takes a fresh sequence_, and all replies share the replies_ buffer. tcpActivity
 * reads the counters in /proc/net/snmp instead.
 */
#include "platform/linux/linux_ip_helper.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>
#include <tuple>

namespace hedgerow {
namespace {

// Held as 32-bit words (16384 of them) so that the netlink headers read out of the buffer are
// aligned.
constexpr std::size_t kReplyBufferBytes = 64 * 1024;
// idiag_states is a bitmask with one bit per TCP state; setting every bit asks for sockets in any
// state, listeners included.
constexpr std::uint32_t kAllStates = 0xffffffff;

int openDiagSocket() {
  return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

// A request with its fixed body: inet_diag_req_v2 for one family (dumps and
// SOCK_DESTROY), or the older inet_diag_req whose dump covers both families.
template <typename Body>
struct DiagRequest {
  nlmsghdr header;
  Body body;
};

DiagRequest<inet_diag_req_v2> makeRequest(std::uint16_t type, std::uint16_t flags,
                                          std::uint8_t family, const inet_diag_sockid& id,
                                          std::uint32_t sequence) {
  // Value-initialised, so every field not set below reaches the kernel as zero.
  DiagRequest<inet_diag_req_v2> request{};
  request.header.nlmsg_len = sizeof(request);
  request.header.nlmsg_type = type;
  // The kernel handles only messages marked NLM_F_REQUEST; flags adds NLM_F_DUMP for a table read
  // or NLM_F_ACK for a destroy.
  request.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
  request.header.nlmsg_seq = sequence;
  request.body.sdiag_family = family;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = kAllStates;
  request.body.id = id;
  return request;
}

// The kernel answers this dump with the sockets of both families from one
// walk of its connection hash, which costs the same whether it holds
// anything or not: half the time of two single-family dumps.
DiagRequest<inet_diag_req> makeBothFamiliesDump(std::uint32_t sequence) {
  DiagRequest<inet_diag_req> request{};
  request.header.nlmsg_len = sizeof(request);
  // The replies to this request carry TCPDIAG_GETSOCK as their type, not SOCK_DIAG_BY_FAMILY,
  // which is why dumpBothFamilies passes that type to readReplies.
  request.header.nlmsg_type = TCPDIAG_GETSOCK;
  request.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_DUMP);
  request.header.nlmsg_seq = sequence;
  request.body.idiag_family = AF_UNSPEC;
  request.body.idiag_states = kAllStates;
  return request;
}

template <typename Body>
int sendRequest(int socket, const DiagRequest<Body>& request) {
  // A zero nl_pid addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  for (;;) {
    const ssize_t sent = ::sendto(socket, &request, sizeof(request), 0,
                                  reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel));
    // A short send is reported as EIO, and an interrupted one is retried.
    if (sent == static_cast<ssize_t>(sizeof(request))) return 0;
    if (sent < 0 && errno == EINTR) continue;
    return sent < 0 ? errno : EIO;
  }
}

// Linux's TCP states (1 ESTABLISHED ... 11 CLOSING, 12 NEW_SYN_RECV for a
// half-open incoming connection, 13 BOUND_INACTIVE) as MIB_TCP_STATE numbers.
std::uint32_t mibState(std::uint8_t linuxState) {
  // Indexed by the Linux state number: 0 and 7 (TCP_CLOSE) give CLOSED, 12 gives SYN_RCVD and 13
  // gives CLOSED.
  static constexpr std::uint32_t kMib[] = {
      MIB_TCP_STATE_CLOSED,    MIB_TCP_STATE_ESTAB,     MIB_TCP_STATE_SYN_SENT,
      MIB_TCP_STATE_SYN_RCVD,  MIB_TCP_STATE_FIN_WAIT1, MIB_TCP_STATE_FIN_WAIT2,
      MIB_TCP_STATE_TIME_WAIT, MIB_TCP_STATE_CLOSED,    MIB_TCP_STATE_CLOSE_WAIT,
      MIB_TCP_STATE_LAST_ACK,  MIB_TCP_STATE_LISTEN,    MIB_TCP_STATE_CLOSING,
      MIB_TCP_STATE_SYN_RCVD,  MIB_TCP_STATE_CLOSED,
  };
  // Any state past the table, 14 for example, is reported as CLOSED.
  return linuxState < std::size(kMib) ? kMib[linuxState] : MIB_TCP_STATE_CLOSED;
}

bool isV4Mapped(const std::uint32_t address[4]) {
  return address[0] == 0 && address[1] == 0 && address[2] == htonl(0xffff);
}

// Reads replies to request `sequence` until it is answered. Each socket
// message goes to onMessage; the kernel gives them the request's type.
// Returns 0 or an errno value.
template <typename OnMessage>
std::uint32_t readReplies(int socket, std::vector<std::uint32_t>& buffer, std::uint32_t sequence,
                          bool untilDone, OnMessage onMessage,
                          std::uint16_t messageType = SOCK_DIAG_BY_FAMILY) {
  // A dump may span many datagrams, each holding several messages, so reading goes on until the
  // DONE or ERROR of this sequence.
  for (;;) {
    const ssize_t got = ::recv(socket, buffer.data(), buffer.size() * sizeof(buffer[0]), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return static_cast<std::uint32_t>(errno);
    }
    // An empty read counts as an I/O error.
    if (got == 0) return EIO;
    // left is the count of bytes not yet walked; NLMSG_OK stops at a message that does not fit
    // within it.
    int left = static_cast<int>(got);
    for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
      // Left over from an earlier request that was broken off.
      if (header->nlmsg_seq != sequence) continue;
      if (header->nlmsg_type == NLMSG_DONE) {
        // Newer kernels put the dump's own error here.
        if (header->nlmsg_len >= NLMSG_LENGTH(sizeof(int))) {
          int error = 0;
          std::memcpy(&error, NLMSG_DATA(header), sizeof(error));
          if (error < 0) return static_cast<std::uint32_t>(-error);
        }
        return 0;
      }
      if (header->nlmsg_type == NLMSG_ERROR) {
        // An error message too short to hold nlmsgerr is treated as EIO.
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EIO;
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        // 0 is the acknowledgement of a request that succeeded.
        return static_cast<std::uint32_t>(-error->error);
      }
      // Messages of any other type, or too short for inet_diag_msg, are skipped.
      if (header->nlmsg_type == messageType &&
          header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        onMessage(NLMSG_DATA(header));
      }
    }
    // Reached only when the batch held no DONE or ERROR for this sequence.
    if (!untilDone) return EIO;
  }
}

// Finds "name" among the names of the header line and returns the matching
// number of the value line. Both lines start with "Tcp:".
std::optional<std::uint64_t> column(std::string_view names, std::string_view values,
                                    std::string_view name) {
  // Skips leading spaces, then cuts the next space-separated token off the front of line; a line
  // of only spaces yields an empty token and is left empty.
  auto next = [](std::string_view& line) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
      line = {};
      return std::string_view{};
    }
    line.remove_prefix(start);
    const auto end = std::min(line.find(' '), line.size());
    const std::string_view token = line.substr(0, end);
    line.remove_prefix(end);
    return token;
  };
  // Both lines advance in step, so the nth name pairs with the nth value: names "RtoMin
  // ActiveOpens" and values "200 35" give 35 for ActiveOpens.
  for (;;) {
    const std::string_view key = next(names);
    const std::string_view value = next(values);
    if (key.empty() || value.empty()) return std::nullopt;
    if (key != name) continue;
    // Parsed as signed so that a value such as -1 still parses; a negative number then wraps when
    // converted to unsigned.
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{}) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
}

}  // namespace

// A socket or file that fails to open stays at -1; later calls report that as EBADF or as
// unreadable activity.
LinuxIpHelper::LinuxIpHelper()
    : dumpSocket_(openDiagSocket()),
      destroySocket_(openDiagSocket()),
      snmpFile_(::open("/proc/net/snmp", O_RDONLY | O_CLOEXEC)),
      replies_(kReplyBufferBytes / sizeof(std::uint32_t)) {}

// Closes only the descriptors that did open.
LinuxIpHelper::~LinuxIpHelper() {
  for (int fd : {dumpSocket_, destroySocket_, snmpFile_}) {
    if (fd >= 0) ::close(fd);
  }
}

LinuxIpHelper::LinuxIpHelper(TableRead read) : LinuxIpHelper() {
  // Set after the delegated constructor has run; any other read mode leaves oneWalk_ as that
  // constructor set it.
  oneWalk_ = read == TableRead::OneWalk;
}

std::uint32_t LinuxIpHelper::GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) {
  table.clear();
  boundInterface_.clear();
  std::uint32_t error = EINVAL;
  if (oneWalk_) {
    error = dumpBothFamilies(table);
    // A kernel without the combined request: read family by family from now on.
    if (error == EINVAL || error == ENOENT || error == EOPNOTSUPP) oneWalk_ = false;
  }
  if (!oneWalk_) {
    // Drops the rows a failed combined dump may already have added before reading again.
    table.clear();
    boundInterface_.clear();
    error = dumpFamilyByFamily(table);
  }
  // On any error the caller gets an empty table.
  if (error != 0) {
    table.clear();
    return error;
  }
  if (sorted) {
    std::sort(table.begin(), table.end(), [](const MibTcpRow& x, const MibTcpRow& y) {
      auto key = [](const MibTcpRow& r) {
        // Addresses and ports are kept in network order; converting them makes the sort numeric,
        // by local address, local port, remote address, then remote port.
        return std::tuple(ntohl(r.dwLocalAddr), ntohs(static_cast<std::uint16_t>(r.dwLocalPort)),
                          ntohl(r.dwRemoteAddr), ntohs(static_cast<std::uint16_t>(r.dwRemotePort)));
      };
      return key(x) < key(y);
    });
  }
  return 0;
}

std::uint32_t LinuxIpHelper::dumpFamilyByFamily(std::vector<MibTcpRow>& table) {
  // An IPv4 failure fails the read; an IPv6 failure only discards the IPv6 rows.
  if (const std::uint32_t error = dump(AF_INET, table)) return error;
  // Without IPv6 there are no dual-stack sockets to miss; keep the IPv4 rows.
  const std::size_t ipv4Rows = table.size();
  if (dump(AF_INET6, table) != 0) table.resize(ipv4Rows);
  return 0;
}

std::uint32_t LinuxIpHelper::dumpBothFamilies(std::vector<MibTcpRow>& table) {
  if (dumpSocket_ < 0) return EBADF;
  // A new sequence per request lets readReplies skip messages left over from an earlier,
  // broken-off request.
  const std::uint32_t sequence = ++sequence_;
  if (const int error = sendRequest(dumpSocket_, makeBothFamiliesDump(sequence))) {
    return static_cast<std::uint32_t>(error);
  }
  return readReplies(
      dumpSocket_, replies_, sequence, true, [&](const void* message) { addRow(message, table); },
      TCPDIAG_GETSOCK);
}

std::uint32_t LinuxIpHelper::dump(std::uint8_t family, std::vector<MibTcpRow>& table) {
  if (dumpSocket_ < 0) return EBADF;
  const std::uint32_t sequence = ++sequence_;
  const auto request =
      makeRequest(SOCK_DIAG_BY_FAMILY, NLM_F_DUMP, family, inet_diag_sockid{}, sequence);
  if (const int error = sendRequest(dumpSocket_, request)) return static_cast<std::uint32_t>(error);
  return readReplies(dumpSocket_, replies_, sequence, true,
                     [&](const void* message) { addRow(message, table); });
}

void LinuxIpHelper::addRow(const void* data, std::vector<MibTcpRow>& table) {
  inet_diag_msg message;
  std::memcpy(&message, data, sizeof(message));
  MibTcpRow row;
  if (message.idiag_family == AF_INET) {
    row.dwLocalAddr = message.id.idiag_src[0];
    row.dwRemoteAddr = message.id.idiag_dst[0];
  } else if (message.idiag_family == AF_INET6 && isV4Mapped(message.id.idiag_dst)) {
    row.dwLocalAddr = isV4Mapped(message.id.idiag_src) ? message.id.idiag_src[3] : 0;
    row.dwRemoteAddr = message.id.idiag_dst[3];
    row.mappedIpv6 = true;
  } else {
    return;  // a real IPv6 peer (or listener): not the guard's business
  }
  row.dwState = mibState(message.idiag_state);
  row.dwLocalPort = message.id.idiag_sport;
  row.dwRemotePort = message.id.idiag_dport;
  // idiag_cookie[0] holds the low half of the 64-bit socket cookie.
  row.cookie = std::uint64_t{message.id.idiag_cookie[1]} << 32 | message.id.idiag_cookie[0];
  // Recorded so that a destroy request can name the interface a socket is bound to; only nonzero
  // values are stored.
  if (message.id.idiag_if != 0) boundInterface_[row.cookie] = message.id.idiag_if;
  table.push_back(row);
}

CloseResult LinuxIpHelper::SetTcpEntry(const MibTcpRow& row) {
  // The only change supported is the MIB delete request.
  if (row.dwState != MIB_TCP_STATE_DELETE_TCB) {
    return {CloseOutcome::Refused, false, "only closing a connection is supported"};
  }
  // Without the cookie the kernel would take whatever socket holds the
  // addresses now, a listener included.
  if (row.cookie == 0) return {CloseOutcome::Refused, false, "the connection has no socket cookie"};
  if (destroySocket_ < 0) return {CloseOutcome::Refused, false, std::strerror(EBADF)};

  inet_diag_sockid id{};
  id.idiag_sport = static_cast<std::uint16_t>(row.dwLocalPort);
  id.idiag_dport = static_cast<std::uint16_t>(row.dwRemotePort);
  std::uint8_t family = AF_INET;
  // Rebuilds the id the dump reported: the v4-mapped IPv6 form for dual-stack rows, the plain IPv4
  // form otherwise.
  if (row.mappedIpv6) {
    family = AF_INET6;
    id.idiag_src[2] = id.idiag_dst[2] = htonl(0xffff);
    id.idiag_src[3] = row.dwLocalAddr;
    id.idiag_dst[3] = row.dwRemoteAddr;
  } else {
    id.idiag_src[0] = row.dwLocalAddr;
    id.idiag_dst[0] = row.dwRemoteAddr;
  }
  // boundInterface_ comes from the latest GetTcpTable; a row from an older read may find no entry.
  if (const auto bound = boundInterface_.find(row.cookie); bound != boundInterface_.end()) {
    id.idiag_if = bound->second;
  }
  id.idiag_cookie[0] = static_cast<std::uint32_t>(row.cookie);
  id.idiag_cookie[1] = static_cast<std::uint32_t>(row.cookie >> 32);

  const std::uint32_t sequence = ++sequence_;
  // With NLM_F_ACK the kernel always answers with NLMSG_ERROR, whose 0 readReplies returns as
  // success.
  const auto request = makeRequest(SOCK_DESTROY, NLM_F_ACK, family, id, sequence);
  int error = sendRequest(destroySocket_, request);
  if (error == 0) {
    error =
        static_cast<int>(readReplies(destroySocket_, replies_, sequence, true, [](const void*) {}));
  }
  switch (error) {
    case 0:
      return {CloseOutcome::Closed, false, ""};
    case ENOENT:  // no such socket any more
    case ESTALE:  // the addresses now belong to another socket
      return {CloseOutcome::AlreadyGone, false, ""};
    case EPERM:
    case EACCES:
      // The true flag marks the failure as missing privilege, unlike the other refusals.
      return {CloseOutcome::Refused, true, std::strerror(error)};
    default:
      return {CloseOutcome::Refused, false, std::strerror(error)};
  }
}

std::optional<std::string> LinuxIpHelper::inet_ntoa(std::uint32_t address) {
  char text[INET_ADDRSTRLEN];
  // address is in network order, as in the rows.
  if (::inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) return std::nullopt;
  return std::string(text);
}

TcpActivity LinuxIpHelper::tcpActivity() {
  // Each failed read returns activeOpens one higher than the failed read before, so successive
  // unreadable results never compare equal.
  auto unreadable = [this] {
    TcpActivity changing;
    changing.activeOpens = ++unreadableActivity_;
    return changing;
  };
  if (snmpFile_ < 0) return unreadable();
  // The file is produced afresh on every read from offset 0.
  const ssize_t got = ::pread(snmpFile_, snmpText_.data(), snmpText_.size(), 0);
  if (got <= 0) return unreadable();
  const std::string_view text(snmpText_.data(), static_cast<std::size_t>(got));
  // The Tcp header line is searched for after a newline; the line after it must start with "Tcp:"
  // too, as it carries the values.
  const auto names = text.find("\nTcp:");
  if (names == std::string_view::npos) return unreadable();
  const auto namesEnd = text.find('\n', names + 1);
  if (namesEnd == std::string_view::npos || text.substr(namesEnd, 5) != "\nTcp:") {
    return unreadable();
  }
  const auto valuesEnd = std::min(text.find('\n', namesEnd + 1), text.size());
  // The offset of 5 skips "\nTcp:", leaving only the space-separated names and values.
  const std::string_view nameLine = text.substr(names + 5, namesEnd - names - 5);
  const std::string_view valueLine = text.substr(namesEnd + 5, valuesEnd - namesEnd - 5);
  const auto active = column(nameLine, valueLine, "ActiveOpens");
  const auto passive = column(nameLine, valueLine, "PassiveOpens");
  const auto established = column(nameLine, valueLine, "CurrEstab");
  if (!active || !passive || !established) return unreadable();
  return TcpActivity{*active, *passive, *established};
}

namespace {

// The path as one shell word, so that the advice can be pasted as it stands.
std::string shellWord(const std::string& text) {
  // An empty path is not plain, so it becomes the quoted word ''.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string word = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen): it's turns into 'it'\''s'.
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

std::string LinuxIpHelper::privilegeAdvice(const std::string& programPath) const {
  return "Closing connections needs the CAP_NET_ADMIN capability: run Hedgerow as root, or grant "
         "it once with: sudo setcap cap_net_admin+ep " +
         shellWord(programPath);
}

}  // namespace hedgerow
