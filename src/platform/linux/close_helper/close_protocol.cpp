/*
 * Encodes and parses the close helper's datagrams (requests, answers and connection notices) as
 * big-endian fields at fixed offsets. Each encoder writes the version byte and then the kind byte
 * through putNumber. Each parser reads fields back through numberAt only after a length check that
 * keeps every read inside the datagram. parseCloseRequest and parseConnectionNotice choose their
 * layout from the byte that messageKind returns, and request parsers name what is wrong through
 * refuse.
 */
#include "platform/linux/close_helper/close_protocol.h"

#include <algorithm>

namespace hedgerow {
namespace {

// Wire values of the family byte in a close request; notices only ever carry kFamilyIpv4.
constexpr std::uint8_t kFamilyIpv4 = 4;
constexpr std::uint8_t kFamilyMappedIpv6 = 6;

// Appends the low width bytes of value, most significant first, so higher bits are dropped:
// 0x12345 with width 2 gives 0x23, 0x45.
void putNumber(std::string& bytes, std::uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    bytes += static_cast<char>((value >> shift) & 0xff);
  }
}

// Reads width bytes at offset as one big-endian number, so 0x01 0x02 gives 258. Callers must keep
// offset + width within bytes.
std::uint64_t numberAt(std::string_view bytes, std::size_t offset, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Space through tilde, so line ends and every byte from 0x80 up fail, whether char is signed or
// not.
bool printable(char c) {
  return c >= 0x20 && c <= 0x7e;
}

// Sets problem only when the caller passed one, so that every check can end the parse in one line.
std::optional<CloseRequest> refuse(std::string* problem, const char* why) {
  if (problem) *problem = why;
  return std::nullopt;
}

bool allZero(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

std::optional<CloseRequest> parseWatchRequest(std::string_view bytes, std::string* problem) {
  CloseRequest request;
  request.kind = CloseRequestKind::Watch;
  // The caller has already required exactly kCloseRequestSize bytes, so these offsets are in
  // range.
  request.sequence = static_cast<std::uint32_t>(numberAt(bytes, 4, 4));
  if (request.sequence == 0) return refuse(problem, "sequence number 0");
  // The family and reserved bytes and all 24 bytes after the sequence must be zero, as
  // encodeCloseRequest writes them for a watch.
  if (!allZero(bytes.substr(2, 2)) || !allZero(bytes.substr(8))) {
    return refuse(problem, "a watch request names no connection");
  }
  return request;
}

std::optional<CloseRequest> parseAnnounceOnlyRequest(std::string_view bytes, std::string* problem) {
  // The header must be readable before the count is, and the count is bounded before it is
  // multiplied.
  if (bytes.size() < kAnnounceOnlyHeaderSize) return refuse(problem, "wrong length");
  const auto count = static_cast<std::size_t>(numberAt(bytes, 2, 2));
  if (count > kMostAnnouncedRanges) return refuse(problem, "too many ranges");
  // A count of 2 needs exactly 16 + 16 = 32 bytes, and a count of 0 needs only the 16-byte header.
  if (bytes.size() != kAnnounceOnlyHeaderSize + 8 * count) return refuse(problem, "wrong length");
  CloseRequest request;
  request.kind = CloseRequestKind::AnnounceOnly;
  request.sequence = static_cast<std::uint32_t>(numberAt(bytes, 4, 4));
  request.beaconAddress = static_cast<std::uint32_t>(numberAt(bytes, 8, 4));
  request.beaconPort = static_cast<std::uint16_t>(numberAt(bytes, 12, 2));
  if (request.sequence == 0) return refuse(problem, "sequence number 0");
  if (request.beaconAddress == 0 || request.beaconPort == 0) return refuse(problem, "no beacon");
  if (numberAt(bytes, 14, 2) != 0) return refuse(problem, "reserved byte is not zero");
  request.ranges.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = kAnnounceOnlyHeaderSize + 8 * i;
    const AddressRange range{static_cast<std::uint32_t>(numberAt(bytes, offset, 4)),
                             static_cast<std::uint32_t>(numberAt(bytes, offset + 4, 4))};
    if (range.first > range.last) return refuse(problem, "a range ends before it starts");
    // Each first must lie above the previous last: after 10..20, the range 20..30 is refused and
    // 21..30 is taken, so ranges may touch but not overlap.
    if (!request.ranges.empty() && range.first <= request.ranges.back().last) {
      return refuse(problem, "ranges out of order or overlapping");
    }
    request.ranges.push_back(range);
  }
  return request;
}

}  // namespace

std::string encodeCloseRequest(const CloseRequest& request) {
  std::string bytes;
  bytes.reserve(kCloseRequestSize);
  putNumber(bytes, kCloseProtocolVersion, 1);
  putNumber(bytes, static_cast<std::uint8_t>(request.kind), 1);
  if (request.kind == CloseRequestKind::AnnounceOnly) {
    // The count is written in two bytes, so its high bits are lost for a list longer than that
    // field holds.
    putNumber(bytes, request.ranges.size(), 2);
    putNumber(bytes, request.sequence, 4);
    putNumber(bytes, request.beaconAddress, 4);
    putNumber(bytes, request.beaconPort, 2);
    putNumber(bytes, 0, 2);
    for (const AddressRange& range : request.ranges) {
      putNumber(bytes, range.first, 4);
      putNumber(bytes, range.last, 4);
    }
    return bytes;
  }
  if (request.kind == CloseRequestKind::Watch) {
    // Zeros the family and reserved bytes; the resize below pads everything after the sequence
    // with zeros.
    putNumber(bytes, 0, 2);
    putNumber(bytes, request.sequence, 4);
    bytes.resize(kCloseRequestSize, '\0');
    return bytes;
  }
  // Any other kind takes the close layout: 4 header bytes and 28 bytes of fields, 32 in all.
  putNumber(bytes, request.mappedIpv6 ? kFamilyMappedIpv6 : kFamilyIpv4, 1);
  putNumber(bytes, 0, 1);
  putNumber(bytes, request.sequence, 4);
  putNumber(bytes, request.localAddress, 4);
  putNumber(bytes, request.remoteAddress, 4);
  putNumber(bytes, request.localPort, 2);
  putNumber(bytes, request.remotePort, 2);
  putNumber(bytes, request.interfaceIndex, 4);
  putNumber(bytes, request.cookie, 8);
  return bytes;
}

std::optional<CloseRequest> parseCloseRequest(std::string_view bytes, std::string* problem) {
  const auto kind = messageKind(bytes);
  // Announce-only comes before the length check because its length depends on the range count. An
  // empty kind, from fewer than 2 bytes, matches no kind here.
  if (kind == static_cast<std::uint8_t>(CloseRequestKind::AnnounceOnly)) {
    if (numberAt(bytes, 0, 1) != kCloseProtocolVersion) return refuse(problem, "unknown version");
    return parseAnnounceOnlyRequest(bytes, problem);
  }
  if (bytes.size() != kCloseRequestSize) return refuse(problem, "wrong length");
  if (numberAt(bytes, 0, 1) != kCloseProtocolVersion) return refuse(problem, "unknown version");
  if (kind == static_cast<std::uint8_t>(CloseRequestKind::Watch)) {
    return parseWatchRequest(bytes, problem);
  }
  if (kind != static_cast<std::uint8_t>(CloseRequestKind::Close)) {
    return refuse(problem, "unknown kind of request");
  }
  const auto family = numberAt(bytes, 2, 1);
  if (family != kFamilyIpv4 && family != kFamilyMappedIpv6) {
    return refuse(problem, "unknown address family");
  }
  if (numberAt(bytes, 3, 1) != 0) return refuse(problem, "reserved byte is not zero");
  // localAddress and interfaceIndex may be 0, because only the fields checked below are refused
  // when they are 0.
  CloseRequest request;
  request.mappedIpv6 = family == kFamilyMappedIpv6;
  request.sequence = static_cast<std::uint32_t>(numberAt(bytes, 4, 4));
  request.localAddress = static_cast<std::uint32_t>(numberAt(bytes, 8, 4));
  request.remoteAddress = static_cast<std::uint32_t>(numberAt(bytes, 12, 4));
  request.localPort = static_cast<std::uint16_t>(numberAt(bytes, 16, 2));
  request.remotePort = static_cast<std::uint16_t>(numberAt(bytes, 18, 2));
  request.interfaceIndex = static_cast<std::uint32_t>(numberAt(bytes, 20, 4));
  request.cookie = numberAt(bytes, 24, 8);
  if (request.sequence == 0) return refuse(problem, "sequence number 0");
  if (request.cookie == 0) return refuse(problem, "no socket cookie");
  if (request.remoteAddress == 0) return refuse(problem, "no remote address");
  if (request.localPort == 0 || request.remotePort == 0) return refuse(problem, "port 0");
  return request;
}

std::string encodeCloseAnswer(const CloseAnswer& answer) {
  // Capped at kLongestReason (200), so the length fits the one-byte length field.
  const std::string_view reason =
      std::string_view(answer.reason).substr(0, std::min(answer.reason.size(), kLongestReason));
  std::string bytes;
  bytes.reserve(kCloseAnswerHeaderSize + reason.size());
  putNumber(bytes, kCloseProtocolVersion, 1);
  putNumber(bytes, static_cast<std::uint8_t>(answer.kind), 1);
  putNumber(bytes, static_cast<std::uint8_t>(answer.refusal), 1);
  putNumber(bytes, reason.size(), 1);
  putNumber(bytes, answer.sequence, 4);
  // For example, "a\nb" is sent as "a?b", which parseCloseAnswer then accepts.
  for (const char c : reason) bytes += printable(c) ? c : '?';
  return bytes;
}

std::optional<CloseAnswer> parseCloseAnswer(std::string_view bytes) {
  if (bytes.size() < kCloseAnswerHeaderSize || bytes.size() > kLongestCloseAnswer) {
    return std::nullopt;
  }
  if (numberAt(bytes, 0, 1) != kCloseProtocolVersion) return std::nullopt;
  const auto kind = numberAt(bytes, 1, 1);
  const auto refusal = numberAt(bytes, 2, 1);
  const auto length = numberAt(bytes, 3, 1);
  // Kinds 1 to 5 and refusals 0 to 3 are the enumerators' values, checked before the casts below.
  if (kind < 1 || kind > 5 || refusal > 3) return std::nullopt;
  CloseAnswer answer;
  answer.kind = static_cast<CloseAnswerKind>(kind);
  answer.refusal = static_cast<Refusal>(refusal);
  const bool fits =
      answer.kind == CloseAnswerKind::Refused ? answer.refusal != Refusal::None
      : answer.kind == CloseAnswerKind::Ready
          ? (answer.refusal == Refusal::None || answer.refusal == Refusal::PrivilegeMissing)
          : answer.refusal == Refusal::None;
  // The stated length must account for every byte after the header: a length of 5 needs exactly 13
  // bytes.
  if (!fits || length > kLongestReason || bytes.size() != kCloseAnswerHeaderSize + length) {
    return std::nullopt;
  }
  answer.sequence = static_cast<std::uint32_t>(numberAt(bytes, 4, 4));
  answer.reason = std::string(bytes.substr(kCloseAnswerHeaderSize));
  for (const char c : answer.reason) {
    if (!printable(c)) return std::nullopt;
  }
  return answer;
}

std::string encodeConnectionNotice(const ConnectionNotice& notice) {
  std::string bytes;
  bytes.reserve(kNewConnectionNoticeSize);
  putNumber(bytes, kCloseProtocolVersion, 1);
  putNumber(bytes, static_cast<std::uint8_t>(notice.kind), 1);
  if (notice.kind == ConnectionNotice::Kind::Lost) {
    putNumber(bytes, 0, 2);
    return bytes;
  }
  // A new connection is always sent as family 4 with a zero byte, followed by 4+4+2+2 bytes of
  // fields, 16 bytes in all.
  putNumber(bytes, kFamilyIpv4, 1);
  putNumber(bytes, 0, 1);
  putNumber(bytes, notice.sourceAddress, 4);
  putNumber(bytes, notice.destinationAddress, 4);
  putNumber(bytes, notice.sourcePort, 2);
  putNumber(bytes, notice.destinationPort, 2);
  return bytes;
}

std::optional<ConnectionNotice> parseConnectionNotice(std::string_view bytes) {
  const auto kind = messageKind(bytes);
  // An empty kind means fewer than 2 bytes, so byte 0 is read only when there are two.
  if (!kind || numberAt(bytes, 0, 1) != kCloseProtocolVersion) return std::nullopt;
  ConnectionNotice notice;
  if (*kind == static_cast<std::uint8_t>(ConnectionNotice::Kind::Lost)) {
    if (bytes.size() != kLostNoticeSize || !allZero(bytes.substr(2))) return std::nullopt;
    notice.kind = ConnectionNotice::Kind::Lost;
    return notice;
  }
  // This refuses kinds other than 6 and 7 and families other than 4. Short-circuiting keeps the
  // byte reads behind the length check.
  if (*kind != static_cast<std::uint8_t>(ConnectionNotice::Kind::NewConnection) ||
      bytes.size() != kNewConnectionNoticeSize || numberAt(bytes, 2, 1) != kFamilyIpv4 ||
      numberAt(bytes, 3, 1) != 0) {
    return std::nullopt;
  }
  notice.sourceAddress = static_cast<std::uint32_t>(numberAt(bytes, 4, 4));
  notice.destinationAddress = static_cast<std::uint32_t>(numberAt(bytes, 8, 4));
  notice.sourcePort = static_cast<std::uint16_t>(numberAt(bytes, 12, 2));
  notice.destinationPort = static_cast<std::uint16_t>(numberAt(bytes, 14, 2));
  if (notice.sourcePort == 0 || notice.destinationPort == 0) return std::nullopt;
  return notice;
}

std::optional<std::uint8_t> messageKind(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  return static_cast<std::uint8_t>(bytes[1]);
}

}  // namespace hedgerow
