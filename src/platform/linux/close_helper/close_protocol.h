// The messages between Hedgerow and its close helper: one kind of request
// ("close this connection", naming it completely) and its answers. Each
// message is one datagram of a SOCK_SEQPACKET socket pair, every number in
// network byte order. Standard C++ only, so that the parsers can be unit
// tested and fuzzed anywhere.
//
// Request, exactly kCloseRequestSize bytes:
//   0  u8  version (1)       1  u8  kind (1: close)
//   2  u8  family (4: IPv4, 6: IPv6 socket connected to an IPv4 address)
//   3  u8  zero
//   4  u32 sequence (not 0)  8  u32 local address   12 u32 remote address (not 0)
//   16 u16 local port (not 0)  18 u16 remote port (not 0)
//   20 u32 interface index   24 u64 socket cookie (not 0)
// Answer, kCloseAnswerHeaderSize bytes and then the reason:
//   0  u8  version (1)       1  u8  kind (CloseAnswerKind)
//   2  u8  refusal (Refusal) 3  u8  length of the reason (at most kLongestReason)
//   4  u32 sequence of the request answered (0 for ready, and for a request
//          too broken to read one from)
//   8  the reason: printable ASCII, no line ends
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hedgerow {

inline constexpr std::uint8_t kCloseProtocolVersion = 1;
inline constexpr std::size_t kCloseRequestSize = 32;
inline constexpr std::size_t kCloseAnswerHeaderSize = 8;
inline constexpr std::size_t kLongestReason = 200;
inline constexpr std::size_t kLongestCloseAnswer = kCloseAnswerHeaderSize + kLongestReason;

// One TCP connection as the kernel names it: addresses first octet most
// significant, the socket cookie that tells it from any later socket on the
// same addresses, and the interface it is bound to.
struct CloseRequest {
  std::uint32_t sequence = 0;
  std::uint32_t localAddress = 0;
  std::uint32_t remoteAddress = 0;
  std::uint16_t localPort = 0;
  std::uint16_t remotePort = 0;
  std::uint32_t interfaceIndex = 0;
  std::uint64_t cookie = 0;
  bool mappedIpv6 = false;
  bool operator==(const CloseRequest&) const = default;
};

// The request's bytes. The request should be one that parseCloseRequest takes.
std::string encodeCloseRequest(const CloseRequest& request);

// The request in bytes, when they are exactly one well-formed request: the
// right length, version and kind, a known family, the zero byte, and no
// sequence, cookie, port or remote address of 0 (which would name no
// connection, or a listener). Otherwise nothing, and problem (when given)
// says what is wrong.
std::optional<CloseRequest> parseCloseRequest(std::string_view bytes,
                                              std::string* problem = nullptr);

enum class CloseAnswerKind : std::uint8_t {
  Ready = 1,        // sent once when the helper starts
  Closed = 2,       // the connection is gone
  AlreadyGone = 3,  // it had ended before, or its addresses belong to another socket
  Refused = 4,      // not closed; refusal and reason say why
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
// version, kind and refusal that fit together (Closed and AlreadyGone carry
// no refusal, Refused carries one, Ready carries None or PrivilegeMissing),
// a reason of the stated length in printable ASCII.
std::optional<CloseAnswer> parseCloseAnswer(std::string_view bytes);

}  // namespace hedgerow
