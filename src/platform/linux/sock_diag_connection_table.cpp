#include "platform/linux/sock_diag_connection_table.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/linux/capabilities.h"
#include "platform/linux/close_helper/socket_destroy.h"

namespace hedgerow {
namespace {

constexpr std::size_t kReplyBufferBytes = 64 * 1024;

constexpr std::uint32_t stateBit(int state) {
  return 1u << state;
}
// The states in which a socket has a peer, so that its remote address can be
// blocked: every one but LISTEN and CLOSE (a listener or a socket that is only
// bound has remote 0.0.0.0, which never matches). Leaving those out spares the
// kernel its walks of the listening and bound-socket tables. TIME_WAIT stays:
// such a row to a blocked address is closed and told like any other. The
// kernel adds its half-open request sockets to SYN_RECV.
constexpr std::uint32_t kStatesWithAPeer =
    stateBit(TCP_ESTABLISHED) | stateBit(TCP_SYN_SENT) | stateBit(TCP_SYN_RECV) |
    stateBit(TCP_FIN_WAIT1) | stateBit(TCP_FIN_WAIT2) | stateBit(TCP_TIME_WAIT) |
    stateBit(TCP_CLOSE_WAIT) | stateBit(TCP_LAST_ACK) | stateBit(TCP_CLOSING);

// inet_diag_hostcond with its one address word: the kernel's struct ends in
// a flexible array.
struct AddressCondition {
  std::uint8_t family;
  std::uint8_t prefixLength;
  int port;
  std::uint32_t address;  // network order
};
static_assert(offsetof(AddressCondition, address) == sizeof(inet_diag_hostcond));

// The most address prefixes a filter tests. The kernel runs the tests one
// after the other on every socket it walks past, some 25 ns each, while a
// row it sends costs some 700 ns (measured with 100,000 rows): beyond about
// 25 tests, reading every row with a peer is cheaper.
constexpr std::size_t kMostFilterPrefixes = 24;

void appendOp(std::vector<std::uint32_t>& words, std::uint8_t code, std::uint8_t yes,
              std::uint16_t no) {
  const inet_diag_bc_op op{code, yes, no};
  std::uint32_t word;
  std::memcpy(&word, &op, sizeof(word));
  words.push_back(word);
}

// The filter program the kernel runs on every socket before it sends it, as
// an INET_DIAG_REQ_BYTECODE attribute in words: a row passes when its peer
// lies in one of prefixes. Each test is "remote address is IPv4, in this
// prefix"; inet_diag checks an IPv4 test on an IPv6 socket against its
// IPv4-mapped peer, so a dual-stack socket connected to an IPv4 address is
// kept like an IPv4 one, and a socket with a real IPv6 peer never passes.
// Every test jumps on success to an unconditional jump to the end (the
// kernel's program must run off its end exactly to keep a row) and on
// failure to the next test; after the last, a jump past the end drops it.
void buildPeerFilter(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& prefixes,
                     std::vector<std::uint32_t>& attribute) {
  constexpr std::uint8_t kTestBytes = sizeof(inet_diag_bc_op) + sizeof(AddressCondition);
  constexpr std::uint8_t kJumpBytes = sizeof(inet_diag_bc_op);
  const std::size_t programBytes = prefixes.size() * (kTestBytes + kJumpBytes) + kJumpBytes;
  attribute.clear();
  const nlattr header{static_cast<std::uint16_t>(sizeof(nlattr) + programBytes),
                      INET_DIAG_REQ_BYTECODE};
  std::uint32_t word;
  std::memcpy(&word, &header, sizeof(word));
  attribute.push_back(word);
  std::size_t at = 0;
  for (const auto& [address, prefixLength] : prefixes) {
    appendOp(attribute, INET_DIAG_BC_D_COND, kTestBytes, kTestBytes + kJumpBytes);
    const AddressCondition condition{AF_INET, prefixLength, -1, htonl(address)};
    std::uint32_t words[3];
    static_assert(sizeof(words) == sizeof(condition));
    std::memcpy(words, &condition, sizeof(words));
    attribute.insert(attribute.end(), std::begin(words), std::end(words));
    at += kTestBytes;
    appendOp(attribute, INET_DIAG_BC_JMP, kJumpBytes,
             static_cast<std::uint16_t>(programBytes - at));
    at += kJumpBytes;
  }
  appendOp(attribute, INET_DIAG_BC_JMP, kJumpBytes, 2 * kJumpBytes);
}

// The fewest prefixes that hold exactly the addresses of ranges; false when
// that takes more than kMostFilterPrefixes.
bool prefixesOf(const std::vector<RemoteRange>& ranges,
                std::vector<std::pair<std::uint32_t, std::uint8_t>>& prefixes) {
  prefixes.clear();
  for (const RemoteRange& range : ranges) {
    std::uint64_t first = range.first;
    const std::uint64_t last = range.last;
    while (first <= last) {
      // The largest block that starts at first and ends by last.
      std::uint64_t size = first == 0 ? std::uint64_t{1} << 32 : first & (~first + 1);
      while (first + size - 1 > last) size >>= 1;
      if (prefixes.size() == kMostFilterPrefixes) return false;
      prefixes.emplace_back(static_cast<std::uint32_t>(first),
                            static_cast<std::uint8_t>(32 - std::countr_zero(size)));
      first += size;
    }
  }
  return true;
}

int openDiagSocket() {
  return ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

// A dump request with its fixed body: inet_diag_req_v2 for one family, or
// the older inet_diag_req whose dump covers both families. A filter, when
// there is one, follows it.
template <typename Body>
struct DiagRequest {
  nlmsghdr header;
  Body body;
};

DiagRequest<inet_diag_req_v2> makeFamilyDump(std::uint8_t family, std::uint32_t sequence) {
  DiagRequest<inet_diag_req_v2> request{};
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_DUMP);
  request.header.nlmsg_seq = sequence;
  request.body.sdiag_family = family;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = kStatesWithAPeer;
  return request;
}

// The kernel answers this dump with the sockets of both families from one
// walk of its connection hash, which costs the same whether it holds
// anything or not: half the time of two single-family dumps.
DiagRequest<inet_diag_req> makeBothFamiliesDump(std::uint32_t sequence) {
  DiagRequest<inet_diag_req> request{};
  request.header.nlmsg_type = TCPDIAG_GETSOCK;
  request.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_DUMP);
  request.header.nlmsg_seq = sequence;
  request.body.idiag_family = AF_UNSPEC;
  request.body.idiag_states = kStatesWithAPeer;
  return request;
}

// Sends request with filter (an attribute in words, or empty) after it.
template <typename Body>
int sendRequest(int socket, DiagRequest<Body> request, const std::vector<std::uint32_t>& filter) {
  const std::size_t filterBytes = filter.size() * sizeof(filter[0]);
  request.header.nlmsg_len = static_cast<std::uint32_t>(sizeof(request) + filterBytes);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  iovec parts[2] = {{&request, sizeof(request)},
                    {const_cast<std::uint32_t*>(filter.data()), filterBytes}};
  msghdr message{};
  message.msg_name = &kernel;
  message.msg_namelen = sizeof(kernel);
  message.msg_iov = parts;
  message.msg_iovlen = filterBytes ? 2 : 1;
  for (;;) {
    const ssize_t sent = ::sendmsg(socket, &message, 0);
    if (sent == static_cast<ssize_t>(request.header.nlmsg_len)) return 0;
    if (sent < 0 && errno == EINTR) continue;
    return sent < 0 ? errno : EIO;
  }
}

bool isV4Mapped(const std::uint32_t address[4]) {
  return address[0] == 0 && address[1] == 0 && address[2] == htonl(0xffff);
}

// Reads replies to request `sequence` until it is answered. Each socket
// message goes to onMessage; the kernel gives them the request's type.
// Returns 0 or an errno value.
template <typename OnMessage>
int readReplies(int socket, std::vector<std::uint32_t>& buffer, std::uint32_t sequence,
                bool untilDone, OnMessage onMessage,
                std::uint16_t messageType = SOCK_DIAG_BY_FAMILY) {
  for (;;) {
    const ssize_t got = ::recv(socket, buffer.data(), buffer.size() * sizeof(buffer[0]), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return EIO;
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
          if (error < 0) return -error;
        }
        return 0;
      }
      if (header->nlmsg_type == NLMSG_ERROR) {
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EIO;
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        // 0 is the acknowledgement of a request that succeeded.
        return -error->error;
      }
      if (header->nlmsg_type == messageType &&
          header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        onMessage(NLMSG_DATA(header));
      }
    }
    if (!untilDone) return EIO;
  }
}

// Finds "name" among the names of the header line and returns the matching
// number of the value line. Both lines start with "Tcp:".
std::optional<std::uint64_t> column(std::string_view names, std::string_view values,
                                    std::string_view name) {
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
  for (;;) {
    const std::string_view key = next(names);
    const std::string_view value = next(values);
    if (key.empty() || value.empty()) return std::nullopt;
    if (key != name) continue;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{}) return std::nullopt;
    return static_cast<std::uint64_t>(number);
  }
}

}  // namespace

SockDiagConnectionTable::SockDiagConnectionTable()
    : dumpSocket_(openDiagSocket()),
      destroySocket_(openDiagSocket()),
      snmpFile_(::open("/proc/net/snmp", O_RDONLY | O_CLOEXEC)),
      replies_(kReplyBufferBytes / sizeof(std::uint32_t)) {
  buildPeerFilter({{0, 0}}, anyIpv4Peer_);
}

SockDiagConnectionTable::~SockDiagConnectionTable() {
  for (int fd : {dumpSocket_, destroySocket_, snmpFile_}) {
    if (fd >= 0) ::close(fd);
  }
}

SockDiagConnectionTable::SockDiagConnectionTable(TableRead read) : SockDiagConnectionTable() {
  oneWalk_ = read == TableRead::OneWalk;
}

Outcome SockDiagConnectionTable::snapshot(std::vector<Connection>& connections) {
  return read(anyIpv4Peer_, connections);
}

Outcome SockDiagConnectionTable::snapshotOfRemotes(const std::vector<RemoteRange>& remotes,
                                                   std::vector<Connection>& connections) {
  if (remotes.empty()) {
    connections.clear();
    return Outcome::done();
  }
  if (!prefixesOf(remotes, prefixes_)) return snapshot(connections);
  buildPeerFilter(prefixes_, peerFilter_);
  return read(peerFilter_, connections);
}

Outcome SockDiagConnectionTable::read(const std::vector<std::uint32_t>& filter,
                                      std::vector<Connection>& connections) {
  connections.clear();
  int error = EINVAL;
  if (oneWalk_) {
    error = dumpBothFamilies(filter, connections);
    // A kernel without the combined request: read family by family from now on.
    if (error == EINVAL || error == ENOENT || error == EOPNOTSUPP) oneWalk_ = false;
  }
  if (!oneWalk_) {
    connections.clear();
    error = dumpFamilyByFamily(filter, connections);
  }
  if (error != 0) {
    connections.clear();
    return Outcome::failed(std::string("could not read the connection table: ") +
                           std::strerror(error));
  }
  // Through a lambda, so that the comparison is inlined: it runs some
  // 1.7 million times for 100,000 rows.
  std::sort(connections.begin(), connections.end(),
            [](const Connection& x, const Connection& y) { return comesBefore(x, y); });
  return Outcome::done();
}

int SockDiagConnectionTable::dumpFamilyByFamily(const std::vector<std::uint32_t>& filter,
                                                std::vector<Connection>& connections) {
  if (const int error = dump(AF_INET, filter, connections)) return error;
  // Without IPv6 there are no dual-stack sockets to miss; keep the IPv4 ones.
  const std::size_t ipv4Connections = connections.size();
  if (dump(AF_INET6, filter, connections) == 0) return 0;
  // A kernel that refuses the filter still lists them, with the others.
  connections.resize(ipv4Connections);
  if (dump(AF_INET6, {}, connections) != 0) connections.resize(ipv4Connections);
  return 0;
}

int SockDiagConnectionTable::dumpBothFamilies(const std::vector<std::uint32_t>& filter,
                                              std::vector<Connection>& connections) {
  if (dumpSocket_ < 0) return EBADF;
  const std::uint32_t sequence = ++sequence_;
  if (const int error = sendRequest(dumpSocket_, makeBothFamiliesDump(sequence), filter)) {
    return error;
  }
  return readReplies(
      dumpSocket_, replies_, sequence, true,
      [&](const void* message) { add(message, connections); }, TCPDIAG_GETSOCK);
}

int SockDiagConnectionTable::dump(std::uint8_t family, const std::vector<std::uint32_t>& filter,
                                  std::vector<Connection>& connections) {
  if (dumpSocket_ < 0) return EBADF;
  const std::uint32_t sequence = ++sequence_;
  if (const int error = sendRequest(dumpSocket_, makeFamilyDump(family, sequence), filter)) {
    return error;
  }
  return readReplies(dumpSocket_, replies_, sequence, true,
                     [&](const void* message) { add(message, connections); });
}

void SockDiagConnectionTable::add(const void* data, std::vector<Connection>& connections) {
  inet_diag_msg message;
  std::memcpy(&message, data, sizeof(message));
  Connection connection;
  if (message.idiag_family == AF_INET) {
    connection.localAddress = ntohl(message.id.idiag_src[0]);
    connection.remoteAddress = ntohl(message.id.idiag_dst[0]);
  } else if (message.idiag_family == AF_INET6 && isV4Mapped(message.id.idiag_dst)) {
    connection.localAddress = isV4Mapped(message.id.idiag_src) ? ntohl(message.id.idiag_src[3]) : 0;
    connection.remoteAddress = ntohl(message.id.idiag_dst[3]);
    connection.token.variant = kMappedIpv6;
  } else {
    return;  // a real IPv6 peer (or listener): not the guard's business
  }
  connection.localPort = ntohs(message.id.idiag_sport);
  connection.remotePort = ntohs(message.id.idiag_dport);
  connection.token.identity =
      std::uint64_t{message.id.idiag_cookie[1]} << 32 | message.id.idiag_cookie[0];
  connection.token.scope = message.id.idiag_if;
  connections.push_back(connection);
}

Outcome SockDiagConnectionTable::find(std::uint32_t localAddress, std::uint16_t localPort,
                                      std::uint32_t remoteAddress, std::uint16_t remotePort,
                                      std::vector<Connection>& found) {
  found.clear();
  if (dumpSocket_ < 0) return Outcome::failed(std::strerror(EBADF));
  inet_diag_sockid id{};
  id.idiag_src[0] = htonl(localAddress);
  id.idiag_dst[0] = htonl(remoteAddress);
  id.idiag_sport = htons(localPort);
  id.idiag_dport = htons(remotePort);
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  const std::uint32_t sequence = ++sequence_;
  // Asked for one socket, the kernel answers with it and then the
  // acknowledgement, or with an error alone. An IPv4 lookup also finds a
  // dual-stack socket on these addresses, answered as IPv6.
  DiagRequest<inet_diag_req_v2> request = makeFamilyDump(AF_INET, sequence);
  request.header.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | NLM_F_ACK);
  request.body.idiag_states = ~0u;
  request.body.id = id;
  int error = sendRequest(dumpSocket_, request, {});
  if (error == 0) {
    error = readReplies(dumpSocket_, replies_, sequence, true,
                        [&](const void* message) { add(message, found); });
  }
  // With no connection on these addresses the kernel may answer with the
  // listener on the local port: that is never the one asked for.
  std::erase_if(found, [&](const Connection& c) {
    return c.localAddress != localAddress || c.localPort != localPort ||
           c.remoteAddress != remoteAddress || c.remotePort != remotePort;
  });
  if (error == 0 || error == ENOENT) return Outcome::done();
  found.clear();
  return Outcome::failed(std::string("could not look up a connection: ") + std::strerror(error));
}

Outcome SockDiagConnectionTable::close(const Connection& connection) {
  const ConnectionToken& token = connection.token;
  // Without the cookie the kernel would take whatever socket holds the
  // addresses now, a listener included.
  if (token.identity == 0) return Outcome::failed("the connection has no socket cookie");
  if (destroySocket_ < 0) return Outcome::failed(std::strerror(EBADF));

  CloseRequest request;
  request.localAddress = connection.localAddress;
  request.localPort = connection.localPort;
  request.remoteAddress = connection.remoteAddress;
  request.remotePort = connection.remotePort;
  request.interfaceIndex = token.scope;
  request.cookie = token.identity;
  request.mappedIpv6 = token.variant == kMappedIpv6;
  const int error = destroyTcpSocket(destroySocket_, request, ++sequence_);
  switch (error) {
    case 0:
      return Outcome::done();
    case ENOENT:  // no such socket any more
    case ESTALE:  // the addresses now belong to another socket
      return Outcome::alreadyGone();
    case EPERM:
    case EACCES:
      return Outcome::privilegeMissing(std::strerror(error));
    default:
      return Outcome::failed(std::strerror(error));
  }
}

ConnectionActivity SockDiagConnectionTable::activity() {
  auto unreadable = [this] {
    ConnectionActivity changing;
    changing.activeOpens = ++unreadableActivity_;
    return changing;
  };
  if (snmpFile_ < 0) return unreadable();
  // The file is produced afresh on every read from offset 0.
  const ssize_t got = ::pread(snmpFile_, snmpText_.data(), snmpText_.size(), 0);
  if (got <= 0) return unreadable();
  const std::string_view text(snmpText_.data(), static_cast<std::size_t>(got));
  const auto names = text.find("\nTcp:");
  if (names == std::string_view::npos) return unreadable();
  const auto namesEnd = text.find('\n', names + 1);
  if (namesEnd == std::string_view::npos || text.substr(namesEnd, 5) != "\nTcp:") {
    return unreadable();
  }
  const auto valuesEnd = std::min(text.find('\n', namesEnd + 1), text.size());
  const std::string_view nameLine = text.substr(names + 5, namesEnd - names - 5);
  const std::string_view valueLine = text.substr(namesEnd + 5, valuesEnd - namesEnd - 5);
  const auto active = column(nameLine, valueLine, "ActiveOpens");
  const auto passive = column(nameLine, valueLine, "PassiveOpens");
  const auto established = column(nameLine, valueLine, "CurrEstab");
  if (!active || !passive || !established) return unreadable();
  return ConnectionActivity{*active, *passive, *established};
}

Outcome SockDiagConnectionTable::closingPossible() {
  if (destroySocket_ < 0) return Outcome::failed(std::strerror(EBADF));
  if (!holdsNetworkAdmin()) return Outcome::privilegeMissing(privilegeAdvice({}));
  return Outcome::done();
}

std::string SockDiagConnectionTable::privilegeAdvice(const std::string&) const {
  return "Closing connections needs the CAP_NET_ADMIN capability, which this process does not "
         "hold (a container, say, that keeps it from root)";
}

}  // namespace hedgerow
