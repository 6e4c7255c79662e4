// The messages between Hedgerow and its close helper: three kinds of request
// ("close this connection", naming it completely, "announce new
// connections", and "announce only these"), their answers, and the helper's
// unsolicited notices of new connections. Each message is one datagram of a
// SOCK_SEQPACKET socket pair, every number in network byte order, addresses
// first octet most significant. Byte 1 of every message is its kind, so
// answers (1 to 5) and notices (6 and 7) are told apart by it (messageKind).
// Standard C++ only, so that the parsers can be unit tested and fuzzed
// anywhere.
//
// Request, exactly kCloseRequestSize bytes:
//   0  u8  version (1)       1  u8  kind (CloseRequestKind: 1 close, 2 watch)
//   2  u8  family (4: IPv4, 6: IPv6 socket connected to an IPv4 address)
//   3  u8  zero
//   4  u32 sequence (not 0)  8  u32 local address   12 u32 remote address (not 0)
//   16 u16 local port (not 0)  18 u16 remote port (not 0)
//   20 u32 interface index   24 u64 socket cookie (not 0)
// A watch request carries only version, kind and sequence (not 0); every
// other byte, family included, is 0.
// Request to announce only connections with an end in some ranges, exactly
// kAnnounceOnlyHeaderSize + 8 x count bytes:
//   0  u8  version (1)       1  u8  kind (3)
//   2  u16 count of ranges (at most kMostAnnouncedRanges; 0: announce all)
//   4  u32 sequence (not 0)
//   8  u32 beacon address (not 0)  12 u16 beacon port (not 0)  14 u16 zero
//   16 count x (u32 first, u32 last): first <= last, ascending and disjoint
//      (each first above the last before it)
// The beacon is the destination of the program's own probe connections,
// which are announced whatever the ranges.
// Answer, kCloseAnswerHeaderSize bytes and then the reason:
//   0  u8  version (1)       1  u8  kind (CloseAnswerKind)
//   2  u8  refusal (Refusal) 3  u8  length of the reason (at most kLongestReason)
//   4  u32 sequence of the request answered (0 for ready, and for a request
//          too broken to read one from)
//   8  the reason: printable ASCII, no line ends
// Notice of a new connection, exactly kNewConnectionNoticeSize bytes; the
// connection's original direction (its first packet's source and
// destination):
//   0  u8  version (1)       1  u8  kind (6)
//   2  u8  family (4)        3  u8  zero
//   4  u32 source address    8  u32 destination address
//   12 u16 source port (not 0)  14 u16 destination port (not 0)
// Notice that announcements were lost, exactly kLostNoticeSize bytes:
//   0  u8  version (1)       1  u8  kind (7)       2  u8  zero   3  u8  zero
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hedgerow {

inline constexpr std::uint8_t kCloseProtocolVersion = 1;
inline constexpr std::size_t kCloseRequestSize = 32;
inline constexpr std::size_t kCloseAnswerHeaderSize = 8;
inline constexpr std::size_t kLongestReason = 200;
inline constexpr std::size_t kLongestCloseAnswer = kCloseAnswerHeaderSize + kLongestReason;
inline constexpr std::size_t kNewConnectionNoticeSize = 16;
inline constexpr std::size_t kLostNoticeSize = 4;
inline constexpr std::size_t kAnnounceOnlyHeaderSize = 16;
inline constexpr std::size_t kMostAnnouncedRanges = 8192;
inline constexpr std::size_t kLongestCloseRequest =
    kAnnounceOnlyHeaderSize + 8 * kMostAnnouncedRanges;

enum class CloseRequestKind : std::uint8_t {
  Close = 1,         // close the one connection the request names
  Watch = 2,         // from now on, announce every new connection (ConnectionNotice)
  AnnounceOnly = 3,  // from now on, announce only those with an end in ranges
};

// Addresses first to last, both included, first octet most significant.
struct AddressRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool operator==(const AddressRange&) const = default;
};

// With kind Close, one TCP connection as the kernel names it: addresses first
// octet most significant, the socket cookie that tells it from any later
// socket on the same addresses, and the interface it is bound to. With kind
// Watch, only the sequence counts; every other field is 0. With kind
// AnnounceOnly, the sequence, the ranges (none: announce every connection)
// and the beacon, whose connections are announced whatever the ranges.
struct CloseRequest {
  std::uint32_t sequence = 0;
  std::uint32_t localAddress = 0;
  std::uint32_t remoteAddress = 0;
  std::uint16_t localPort = 0;
  std::uint16_t remotePort = 0;
  std::uint32_t interfaceIndex = 0;
  std::uint64_t cookie = 0;
  bool mappedIpv6 = false;
  CloseRequestKind kind = CloseRequestKind::Close;
  std::vector<AddressRange> ranges;
  std::uint32_t beaconAddress = 0;
  std::uint16_t beaconPort = 0;
  bool operator==(const CloseRequest&) const = default;
};

// The request's bytes. The request should be one that parseCloseRequest takes.
std::string encodeCloseRequest(const CloseRequest& request);

// The request in bytes, when they are exactly one well-formed request: the
// right length, version and kind; for a close, a known family, the zero
// byte, and no sequence, cookie, port or remote address of 0 (which would
// name no connection, or a listener); for a watch, a sequence that is not 0
// and nothing else; for announce-only, a sequence, beacon address and port
// that are not 0, the zero bytes, at most kMostAnnouncedRanges ranges, each
// with first <= last and above the one before, and exactly the length they
// take. Otherwise nothing, and problem (when given) says what is wrong.
std::optional<CloseRequest> parseCloseRequest(std::string_view bytes,
                                              std::string* problem = nullptr);

enum class CloseAnswerKind : std::uint8_t {
  Ready = 1,        // sent once when the helper starts
  Closed = 2,       // the connection is gone
  AlreadyGone = 3,  // it had ended before, or its addresses belong to another socket
  Refused = 4,      // not closed (or not watching); refusal and reason say why
  Watching = 5,     // the helper announces new connections (those asked for) from now on
};

enum class Refusal : std::uint8_t {
  None = 0,
  PrivilegeMissing = 1,  // the helper lacks CAP_NET_ADMIN (with Ready: it cannot close)
  BadRequest = 2,        // the request was not one parseCloseRequest takes
  Failed = 3,            // the kernel refused for another reason
};

struct CloseAnswer {
  CloseAnswerKind kind = CloseAnswerKind::Refused;
  Refusal refusal = Refusal::None;
  std::uint32_t sequence = 0;
  std::string reason;
  bool operator==(const CloseAnswer&) const = default;
};

// The answer's bytes; the reason is cut to kLongestReason bytes and any byte
// that is not printable ASCII becomes '?'.
std::string encodeCloseAnswer(const CloseAnswer& answer);

// The answer in bytes, when they are exactly one well-formed answer: known
// version, kind and refusal that fit together (Closed, AlreadyGone and
// Watching carry no refusal, Refused carries one, Ready carries None or
// PrivilegeMissing), a reason of the stated length in printable ASCII.
std::optional<CloseAnswer> parseCloseAnswer(std::string_view bytes);

// What the helper sends unasked once it watches: one new TCP connection over
// IPv4 in its original direction, or word that some announcements were lost
// (the channel was full, or the kernel dropped events) and a fresh look at
// the connections is due. A Lost notice carries no addresses or ports.
struct ConnectionNotice {
  enum class Kind : std::uint8_t { NewConnection = 6, Lost = 7 };
  Kind kind = Kind::NewConnection;
  std::uint32_t sourceAddress = 0;
  std::uint32_t destinationAddress = 0;
  std::uint16_t sourcePort = 0;
  std::uint16_t destinationPort = 0;
  bool operator==(const ConnectionNotice&) const = default;
};

// The notice's bytes (a Lost notice's fields are not sent). The notice
// should be one that parseConnectionNotice takes.
std::string encodeConnectionNotice(const ConnectionNotice& notice);

// The notice in bytes, when they are exactly one well-formed notice: the
// length of its kind, known version and kind, zero bytes zero, family 4 and
// no port of 0.
std::optional<ConnectionNotice> parseConnectionNotice(std::string_view bytes);

// The kind byte of any message (byte 1), or nothing when there is none. A
// datagram from the helper whose kind is a ConnectionNotice::Kind is a
// notice, never an answer.
std::optional<std::uint8_t> messageKind(std::string_view bytes);

}  // namespace hedgerow
