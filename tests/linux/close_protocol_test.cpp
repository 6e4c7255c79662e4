/*
 * Tests the close-helper wire format by encoding requests, answers and notices, parsing them back,
 * and feeding the parsers altered copies of good bytes. Requests come in three kinds: a close
 * naming one connection, a watch carrying only a sequence, and an announce-only request with a
 * beacon and address ranges. Each rejected request must also report one specific reason string
 * through the parser's optional out-parameter. Answers and notices share one channel, so the tests
 * check that each parser refuses the other's kinds and that messageKind tells them apart. The byte
 * offsets used in the altered copies pin where each field sits.
 */
#include "platform/linux/close_helper/close_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hedgerow {
namespace {

// Every field is nonzero, so a field the encoder drops or the parser ignores breaks the round
// trip; the cookie's eight distinct bytes make its byte order visible.
CloseRequest sampleRequest() {
  CloseRequest request;
  request.sequence = 7;
  request.localAddress = 0x7F000001;
  request.remoteAddress = 0x7F000002;
  request.localPort = 40000;
  request.remotePort = 8080;
  request.interfaceIndex = 3;
  request.cookie = 0x0102030405060708;
  return request;
}

TEST(CloseProtocol, RequestsOfBothFamiliesComeBackAsSentInNetworkByteOrder) {
  for (const bool mapped : {false, true}) {
    CloseRequest request = sampleRequest();
    request.mappedIpv6 = mapped;
    const std::string bytes = encodeCloseRequest(request);
    ASSERT_EQ(bytes.size(), kCloseRequestSize);
    // Byte 2 is the family byte, chosen only by mappedIpv6.
    EXPECT_EQ(bytes[2], mapped ? 6 : 4);
    // Bytes 8 to 11 hold the local address and bytes 24 to 31 the cookie, both most significant
    // byte first.
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x7f\x00\x00\x01", 4));
    EXPECT_EQ(bytes.substr(24, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    EXPECT_EQ(parseCloseRequest(bytes), request);
  }
}

TEST(CloseProtocol, EveryMalformedRequestIsRefusedWithItsReason) {
  const std::string good = encodeCloseRequest(sampleRequest());
  // Overwrites bytes in place at offset, so the length stays that of a good request and only the
  // one field changes.
  auto with = [&](std::size_t offset, std::string bytes) {
    std::string changed = good;
    changed.replace(offset, bytes.size(), bytes);
    return changed;
  };
  struct Case {
    std::string bytes;
    const char* problem;
  };
  // Each case changes one field: byte 0 version, byte 1 kind, byte 2 family, byte 3 reserved,
  // bytes 4 to 7 sequence, 12 to 15 remote address, 16 and 18 the ports, 24 to 31 cookie. Kind 2
  // is a watch, so a close-shaped message of that kind is refused for naming a connection.
  const Case cases[] = {
      {"", "wrong length"},
      {good.substr(0, kCloseRequestSize - 1), "wrong length"},
      {good + '\0', "wrong length"},
      {good + good, "wrong length"},
      {with(0, "\x02"), "unknown version"},
      {with(1, std::string(1, '\0')), "unknown kind of request"},
      {with(1, "\x04"), "unknown kind of request"},
      {with(1, "\x02"), "a watch request names no connection"},
      {with(1, "\xff"), "unknown kind of request"},
      {with(2, std::string(1, '\0')), "unknown address family"},
      {with(2, "\x0a"), "unknown address family"},
      {with(3, "\x01"), "reserved byte is not zero"},
      {with(4, std::string(4, '\0')), "sequence number 0"},
      {with(24, std::string(8, '\0')), "no socket cookie"},
      {with(12, std::string(4, '\0')), "no remote address"},
      {with(16, std::string(2, '\0')), "port 0"},
      {with(18, std::string(2, '\0')), "port 0"},
  };
  for (const Case& c : cases) {
    std::string problem;
    // problem is filled through the out-parameter, and it must be exactly the case's reason, not
    // just any refusal.
    EXPECT_FALSE(parseCloseRequest(c.bytes, &problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
  // A local address of 0 still names a connection: a dual-stack socket may have one.
  EXPECT_TRUE(parseCloseRequest(with(8, std::string(4, '\0'))));
}

TEST(CloseProtocol, AWatchRequestCarriesItsSequenceAndNothingElse) {
  CloseRequest watch;
  watch.kind = CloseRequestKind::Watch;
  // Four distinct bytes, so the expected encoding below shows the sequence's byte order.
  watch.sequence = 0x01020304;
  const std::string good = encodeCloseRequest(watch);
  // A watch has the same length as a close request: its eight-byte header and then 24 zero bytes.
  EXPECT_EQ(good, std::string("\x01\x02\0\0\x01\x02\x03\x04", 8) + std::string(24, '\0'));
  EXPECT_EQ(parseCloseRequest(good), watch);
  // Fields a watch does not have are not sent.
  CloseRequest stray = sampleRequest();
  stray.kind = CloseRequestKind::Watch;
  EXPECT_EQ(parseCloseRequest(encodeCloseRequest(stray))->kind, CloseRequestKind::Watch);

  struct Case {
    std::string bytes;
    const char* problem;
  };
  std::vector<Case> cases = {
      {good.substr(0, kCloseRequestSize - 1), "wrong length"},
      {good + '\0', "wrong length"},
      {std::string("\x02") + good.substr(1), "unknown version"},
      {good.substr(0, 4) + std::string(4, '\0') + good.substr(8), "sequence number 0"},
  };
  // Any other byte that is not 0, family and zero byte included.
  for (std::size_t offset = 2; offset < kCloseRequestSize; ++offset) {
    if (offset >= 4 && offset < 8) continue;
    std::string bytes = good;
    bytes[offset] = offset == 2 ? 4 : 1;
    cases.push_back({bytes, "a watch request names no connection"});
  }
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(parseCloseRequest(c.bytes, &problem)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(problem, c.problem) << testing::PrintToString(c.bytes);
  }
}

// Builds a request with sequence 9 and a fixed beacon; callers pass only the ranges.
CloseRequest announceOnly(std::vector<AddressRange> ranges) {
  CloseRequest request;
  request.kind = CloseRequestKind::AnnounceOnly;
  request.sequence = 9;
  request.ranges = std::move(ranges);
  request.beaconAddress = 0x7F000001;
  request.beaconPort = 4000;
  return request;
}

TEST(CloseProtocol, AnAnnounceOnlyRequestCarriesItsBeaconAndRanges) {
  const CloseRequest request = announceOnly({{0x0A000000, 0x0A0000FF}, {0x7F000002, 0x7F000002}});
  const std::string bytes = encodeCloseRequest(request);
  // The whole encoding is compared: the header fields, then each range as two four-byte addresses,
  // eight bytes per range, so two ranges give 32 bytes.
  EXPECT_EQ(bytes, std::string("\x01\x03\0\x02\0\0\0\x09\x7f\0\0\x01\x0f\xa0\0\0"
                               "\x0a\0\0\0\x0a\0\0\xff\x7f\0\0\x02\x7f\0\0\x02",
                               32));
  EXPECT_EQ(parseCloseRequest(bytes), request);
  const CloseRequest all = announceOnly({});
  // With no ranges only the header is sent, and it still parses back equal.
  EXPECT_EQ(encodeCloseRequest(all).size(), kAnnounceOnlyHeaderSize);
  EXPECT_EQ(parseCloseRequest(encodeCloseRequest(all)), all);
  std::vector<AddressRange> ranges;
  // kMostAnnouncedRanges single-address ranges, ascending and spaced apart, make the longest
  // request the parser accepts.
  for (std::uint32_t i = 0; i < kMostAnnouncedRanges; ++i) ranges.push_back({2 * i, 2 * i});
  const CloseRequest most = announceOnly(ranges);
  const std::string longest = encodeCloseRequest(most);
  EXPECT_EQ(longest.size(), kLongestCloseRequest);
  EXPECT_EQ(parseCloseRequest(longest), most);
}

TEST(CloseProtocol, EveryMalformedAnnounceOnlyRequestIsRefusedWithItsReason) {
  // Two ranges, so the first starts at offset 16 and the second at 24, which the cases below
  // overwrite.
  const std::string good = encodeCloseRequest(announceOnly({{10, 20}, {30, 30}}));
  auto with = [&](std::size_t offset, std::string bytes) {
    std::string changed = good;
    changed.replace(offset, bytes.size(), bytes);
    return changed;
  };
  // Eight bytes for one range, each bound most significant byte first.
  auto range = [](std::uint32_t first, std::uint32_t last) {
    std::string bytes;
    for (const std::uint32_t value : {first, last}) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
    }
    return bytes;
  };
  struct Case {
    std::string bytes;
    const char* problem;
  };
  // Bytes 2 and 3 hold the range count. A count of one with two ranges' bytes is a wrong length,
  // but a count above the maximum is reported as too many ranges even though the length is wrong
  // too, so the count is checked first. Ranges must ascend without overlap: a second range
  // starting at or below the first one's end of 20 is refused.
  const Case cases[] = {
      {good.substr(0, kAnnounceOnlyHeaderSize - 1), "wrong length"},
      {good.substr(0, good.size() - 1), "wrong length"},
      {good + '\0', "wrong length"},
      {good + range(40, 40), "wrong length"},
      {with(2, std::string("\0\x01", 2)), "wrong length"},
      {with(2, "\x20\x01"), "too many ranges"},
      {with(2, "\xff\xff"), "too many ranges"},
      {with(0, "\x02"), "unknown version"},
      {with(4, std::string(4, '\0')), "sequence number 0"},
      {with(8, std::string(4, '\0')), "no beacon"},
      {with(12, std::string(2, '\0')), "no beacon"},
      {with(14, "\x01"), "reserved byte is not zero"},
      {with(15, "\x01"), "reserved byte is not zero"},
      {with(16, range(21, 20)), "a range ends before it starts"},
      {with(24, range(20, 30)), "ranges out of order or overlapping"},
      {with(24, range(15, 16)), "ranges out of order or overlapping"},
      {with(24, range(1, 2)), "ranges out of order or overlapping"},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(parseCloseRequest(c.bytes, &problem)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(problem, c.problem) << testing::PrintToString(c.bytes);
  }
  // Touching ranges are disjoint.
  EXPECT_TRUE(parseCloseRequest(with(24, range(21, 21))));
}

TEST(CloseProtocol, NoLengthButTheRightOneIsTaken) {
  const std::string good = encodeCloseRequest(sampleRequest());
  // Lengths 0 to 64, padded with 0x01 when longer than good; only the exact request size may
  // parse, whatever the bytes.
  for (std::size_t length = 0; length <= 2 * kCloseRequestSize; ++length) {
    std::string bytes = good;
    bytes.resize(length, '\x01');
    EXPECT_EQ(parseCloseRequest(bytes).has_value(), length == kCloseRequestSize) << length;
  }
}

TEST(CloseProtocol, AnswersComeBackAsSentWithTheirReasonCutAndPrintable) {
  // Each answer holds kind, refusal, sequence and reason; the cases include the largest sequence
  // and a reason of exactly kLongestReason characters.
  const CloseAnswer answers[] = {
      {CloseAnswerKind::Ready, Refusal::None, 0, ""},
      {CloseAnswerKind::Ready, Refusal::PrivilegeMissing, 0, "no CAP_NET_ADMIN"},
      {CloseAnswerKind::Closed, Refusal::None, 9, ""},
      {CloseAnswerKind::AlreadyGone, Refusal::None, 0xffffffff, ""},
      {CloseAnswerKind::Refused, Refusal::BadRequest, 0, "bad request: port 0"},
      {CloseAnswerKind::Refused, Refusal::Failed, 4, std::string(kLongestReason, 'x')},
      {CloseAnswerKind::Watching, Refusal::None, 12, ""},
  };
  for (const CloseAnswer& answer : answers) {
    EXPECT_EQ(parseCloseAnswer(encodeCloseAnswer(answer)), answer);
  }
  const CloseAnswer odd{CloseAnswerKind::Refused, Refusal::Failed, 1,
                        "line\r\nend\x01" + std::string(300, 'y')};
  const auto parsed = parseCloseAnswer(encodeCloseAnswer(odd));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->reason.size(), kLongestReason);
  EXPECT_EQ(parsed->reason.substr(0, 10), "line??end?");
}

TEST(CloseProtocol, MalformedAnswersAreNotTaken) {
  const std::string closed = encodeCloseAnswer({CloseAnswerKind::Closed, Refusal::None, 1, ""});
  const std::string refused =
      encodeCloseAnswer({CloseAnswerKind::Refused, Refusal::Failed, 1, "why"});
  auto with = [](std::string bytes, std::size_t offset, char value) {
    bytes[offset] = value;
    return bytes;
  };
  // Offsets: byte 0 version, byte 1 kind, byte 2 refusal, byte 3 reason length. Kinds 6 and 7
  // belong to notices; a Closed answer may carry no refusal and a Refused one must carry one. A
  // reason length the bytes cannot hold, extra bytes, an unprintable reason byte or an oversized
  // message are all refused.
  const std::string cases[] = {
      "",
      closed.substr(0, kCloseAnswerHeaderSize - 1),
      with(closed, 0, 2),      // version
      with(closed, 1, 0),      // kind
      with(closed, 1, 6),      // a notice's kind
      with(closed, 1, 7),      // a notice's kind
      with(closed, 2, 1),      // a closure with a refusal
      with(refused, 2, 0),     // a refusal without one
      with(refused, 2, 4),     // unknown refusal
      with(closed, 3, 1),      // reason longer than the bytes
      refused + "!",           // bytes beyond the reason
      with(refused, 9, '\n'),  // not printable
      with(encodeCloseAnswer({CloseAnswerKind::Ready, Refusal::None, 0, ""}), 2, 2),
      with(encodeCloseAnswer({CloseAnswerKind::Watching, Refusal::None, 3, ""}), 2, 1),
      closed + std::string(kLongestCloseAnswer, 'x'),
  };
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(parseCloseAnswer(bytes)) << testing::PrintToString(bytes);
  }
}

TEST(CloseProtocol, NoticesComeBackAsSentAndAreToldFromAnswersByTheirKind) {
  // Notice fields in order: kind, source address, destination address, source port, destination
  // port.
  const ConnectionNotice connection{ConnectionNotice::Kind::NewConnection, 0x7F000001, 0x7F000002,
                                    41116, 5555};
  const std::string bytes = encodeConnectionNotice(connection);
  EXPECT_EQ(bytes, std::string("\x01\x06\x04\0\x7f\0\0\x01\x7f\0\0\x02\xa0\x9c\x15\xb3", 16));
  EXPECT_EQ(parseConnectionNotice(bytes), connection);
  const ConnectionNotice lost{ConnectionNotice::Kind::Lost};
  EXPECT_EQ(encodeConnectionNotice(lost), std::string("\x01\x07\0\0", 4));
  EXPECT_EQ(parseConnectionNotice(encodeConnectionNotice(lost)), lost);

  // messageKind reads byte 1, which is 6 for a new-connection notice and 5 for a Watching answer;
  // a single byte has no kind.
  EXPECT_EQ(messageKind(bytes), 6);
  EXPECT_EQ(messageKind(encodeCloseAnswer({CloseAnswerKind::Watching, Refusal::None, 1, ""})), 5);
  EXPECT_EQ(messageKind("\x01"), std::nullopt);
  EXPECT_FALSE(parseCloseAnswer(bytes));
  // Even a well-formed answer is not taken as a notice.
  EXPECT_FALSE(parseConnectionNotice(
      encodeCloseAnswer({CloseAnswerKind::Closed, Refusal::None, 0x07000000, ""})));
}

TEST(CloseProtocol, MalformedNoticesAreNotTaken) {
  const std::string connection = encodeConnectionNotice(
      {ConnectionNotice::Kind::NewConnection, 0x7F000001, 0x7F000002, 41116, 5555});
  const std::string lost = encodeConnectionNotice({ConnectionNotice::Kind::Lost});
  // Replaces bytes at offset, so each case changes just the one field named in its comment.
  auto with = [](std::string bytes, std::size_t offset, std::string value) {
    return bytes.replace(offset, value.size(), value);
  };
  // A lost notice is exactly four bytes and a new-connection notice exactly
  // kNewConnectionNoticeSize; each kind must come at its own length, with the family byte, zero
  // bytes and nonzero ports checked.
  const std::string cases[] = {
      "",
      "\x01",
      connection.substr(0, kNewConnectionNoticeSize - 1),
      connection + '\0',
      lost.substr(0, 3),
      lost + '\0',
      lost + connection.substr(4),                 // a loss at a new connection's length
      with(connection, 1, "\x07"),                 // ... and the other way round
      with(connection, 0, "\x02"),                 // version
      with(lost, 0, "\x02"),                       // version
      with(connection, 1, "\x05"),                 // an answer's kind
      with(connection, 2, "\x06"),                 // family
      with(connection, 3, "\x01"),                 // zero byte
      with(lost, 2, "\x01"),                       // zero byte
      with(lost, 3, "\x01"),                       // zero byte
      with(connection, 12, std::string(2, '\0')),  // source port 0
      with(connection, 14, std::string(2, '\0')),  // destination port 0
  };
  for (const std::string& bytes : cases) {
    EXPECT_FALSE(parseConnectionNotice(bytes)) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace hedgerow
