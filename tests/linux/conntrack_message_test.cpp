/*
 * Feeds newTcpConnections whole netlink datagrams and checks which connection notices it returns.
 * One case is a captured kernel event. The rest are built with the conntrack_events helpers and
 * then altered byte by byte, so each rule of the reader is tested. It reads only complete new IPv4
 * TCP entries, takes their endpoints from the original tuple, and reads several messages from one
 * datagram. It yields nothing from a message that is malformed or cut short.
 */
#include "platform/linux/close_helper/conntrack_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conntrack_events.h"

namespace hedgerow {
namespace {

using testing::attribute;
using testing::message;
using testing::nested;
using testing::networkBytes;
using testing::originalTuple;
using testing::Tuple;
using Notices = std::vector<ConnectionNotice>;

// What the kernel sent for a loopback connect from 127.0.0.1:41116 to
// 127.0.0.2:5555, as the helper's watch received it: original and reply
// tuple, id, status, timeout, TCP state.
const std::string kCapturedEvent(
    "\xc4\x00\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x02\x00\x00\x00\x34\x00\x01\x80\x14\x00\x01\x80\x08\x00\x01\x00"
    "\x7f\x00\x00\x01\x08\x00\x02\x00\x7f\x00\x00\x02\x1c\x00\x02\x80"
    "\x05\x00\x01\x00\x06\x00\x00\x00\x06\x00\x02\x00\xa0\x9c\x00\x00"
    "\x06\x00\x03\x00\x15\xb3\x00\x00\x34\x00\x02\x80\x14\x00\x01\x80"
    "\x08\x00\x01\x00\x7f\x00\x00\x02\x08\x00\x02\x00\x7f\x00\x00\x01"
    "\x1c\x00\x02\x80\x05\x00\x01\x00\x06\x00\x00\x00\x06\x00\x02\x00"
    "\x15\xb3\x00\x00\x06\x00\x03\x00\xa0\x9c\x00\x00\x08\x00\x0c\x00"
    "\x17\x3e\x66\x5d\x08\x00\x03\x00\x00\x00\x00\x08\x08\x00\x07\x00"
    "\x00\x00\x00\x78\x30\x00\x04\x80\x2c\x00\x01\x80\x05\x00\x01\x00"
    "\x01\x00\x00\x00\x05\x00\x02\x00\x0a\x00\x00\x00\x05\x00\x03\x00"
    "\x00\x00\x00\x00\x06\x00\x04\x00\x03\x00\x00\x00\x06\x00\x05\x00"
    "\x00\x00\x00\x00",
    196);

ConnectionNotice newConnection(std::uint32_t source, std::uint32_t destination,
                               std::uint16_t sourcePort, std::uint16_t destinationPort) {
  return {ConnectionNotice::Kind::NewConnection, source, destination, sourcePort, destinationPort};
}

// The notice expected from a default Tuple, whose fields are the defaults set in
// conntrack_events.h.
const ConnectionNotice kTupleNotice = newConnection(0x0A000001, 0xC0A80001, 50000, 443);

TEST(ConntrackMessage, ReadsTheOriginalDirectionOfWhatTheKernelSent) {
  // The endpoints come from the original tuple, although the event also carries a reply tuple.
  EXPECT_EQ(newTcpConnections(kCapturedEvent),
            Notices{newConnection(0x7F000001, 0x7F000002, 41116, 5555)});
}

TEST(ConntrackMessage, AnnouncesOnlyCompleteNewTcpOverIpv4Entries) {
  const std::string good = message(originalTuple({}));
  auto tupleWith = [](auto change) {
    Tuple t;
    change(t);
    return message(originalTuple(t));
  };
  const std::string reply =
      nested(CTA_TUPLE_REPLY,
             nested(CTA_TUPLE_IP, attribute(CTA_IP_V4_SRC, networkBytes(0x01010101, 4)) +
                                      attribute(CTA_IP_V4_DST, networkBytes(0x02020202, 4))) +
                 nested(CTA_TUPLE_PROTO, attribute(CTA_PROTO_NUM, std::string(1, IPPROTO_TCP)) +
                                             attribute(CTA_PROTO_SRC_PORT, networkBytes(1, 2)) +
                                             attribute(CTA_PROTO_DST_PORT, networkBytes(2, 2))));
  std::string tooLong = good;
  // Adds 4 to the first byte of nlmsg_len, so the message claims more bytes than the datagram
  // holds.
  tooLong[0] = static_cast<char>(tooLong[0] + 4);
  std::string tooShort = good;
  // Sets nlmsg_len to 15, one below the 16-byte header. The case expects nothing even from the
  // good message after it, because a bad length leaves no way to find where the next message
  // starts.
  std::memcpy(tooShort.data(), "\x0f\0\0\0", 4);
  std::string attributeTooLong = good;
  // Byte 20 (the 16-byte netlink header plus the 4-byte generic header) starts the first
  // attribute's length. Growing it by 4 runs the attribute past its message. The good message that
  // follows is still read, because nlmsg_len, not the attribute, marks where it starts.
  attributeTooLong[NLMSG_HDRLEN + 4] = static_cast<char>(attributeTooLong[NLMSG_HDRLEN + 4] + 4);
  // The flag bits of a type do not change it.
  std::string notFlaggedNested = good;
  // Byte 23 is the high byte of the first attribute's type, which holds NLA_F_NESTED. Clearing it
  // leaves the type CTA_TUPLE_ORIG, which must still be read.
  notFlaggedNested[NLMSG_HDRLEN + 7] = 0;

  struct Case {
    const char* what;
    std::string datagram;
    Notices expected;
  };
  // Port 0, a wrong address or port width, another family, a delete message, the expectation
  // subsystem and NLMSG_ERROR each give no notice.
  const Case cases[] = {
      {"complete", good, {kTupleNotice}},
      {"two in one datagram",
       good + tupleWith([](Tuple& t) { t.sourcePort = networkBytes(50001, 2); }),
       {kTupleNotice, newConnection(0x0A000001, 0xC0A80001, 50001, 443)}},
      {"reply tuple first", message(reply + originalTuple({})), {kTupleNotice}},
      {"tuple not flagged nested", notFlaggedNested, {kTupleNotice}},
      {"reply tuple only", message(reply), {}},
      {"no attributes", message(""), {}},
      {"udp", tupleWith([](Tuple& t) { t.protocol = std::string(1, IPPROTO_UDP); }), {}},
      {"no protocol", tupleWith([](Tuple& t) { t.protocol.clear(); }), {}},
      {"no source", tupleWith([](Tuple& t) { t.source.clear(); }), {}},
      {"no destination", tupleWith([](Tuple& t) { t.destination.clear(); }), {}},
      {"no source port", tupleWith([](Tuple& t) { t.sourcePort.clear(); }), {}},
      {"no destination port", tupleWith([](Tuple& t) { t.destinationPort.clear(); }), {}},
      {"port 0", tupleWith([](Tuple& t) { t.destinationPort = networkBytes(0, 2); }), {}},
      {"short address", tupleWith([](Tuple& t) { t.source.pop_back(); }), {}},
      {"long port", tupleWith([](Tuple& t) { t.sourcePort += '\0'; }), {}},
      {"ipv6 family",
       message(originalTuple({}), NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_NEW, AF_INET6),
       {}},
      {"entry deleted",
       message(originalTuple({}), NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_DELETE),
       {}},
      {"expectation",
       message(originalTuple({}), NFNL_SUBSYS_CTNETLINK_EXP << 8 | IPCTNL_MSG_CT_NEW),
       {}},
      {"netlink error", message(originalTuple({}), NLMSG_ERROR), {}},
      {"message longer than the datagram", tooLong, {}},
      {"message shorter than its header, then a good one", tooShort + good, {}},
      {"attribute longer than its message, then a good message",
       attributeTooLong + good,
       {kTupleNotice}},
      {"header cut", good.substr(0, NLMSG_HDRLEN - 1), {}},
      {"generic header cut", message("").substr(0, NLMSG_HDRLEN + 2), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(newTcpConnections(c.datagram), c.expected) << c.what;
  }
}

TEST(ConntrackMessage, NoCutOfARealEventIsReadAsAConnection) {
  // Every proper prefix of the captured event, the empty one included, must give no notice.
  for (std::size_t length = 0; length < kCapturedEvent.size(); ++length) {
    EXPECT_TRUE(newTcpConnections(kCapturedEvent.substr(0, length)).empty()) << length;
  }
}

}  // namespace
}  // namespace hedgerow
