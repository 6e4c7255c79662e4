// The close helper's filter on the kernel that runs it. Socket filters run
// on AF_UNIX datagram sockets too, so the program is attached to one end of
// such a pair and hand-built events are sent through it: what arrives is
// what the watch would have woken the helper for.
#include "platform/linux/close_helper/conntrack_filter.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conntrack_events.h"

namespace hedgerow {
namespace {

using testing::message;
using testing::networkBytes;
using testing::originalTuple;
using testing::Tuple;

using Ranges = std::vector<AddressRange>;

// Given to every filter built here. An event whose destination matches both this address and this
// port passes even when no range holds it; either one alone does not.
const AnnouncementBeacon kBeacon{0x7F000001, 4000};

// An AF_UNIX datagram pair with the program attached to the receiving end, ends_[1]. Sending on
// ends_[0] and reading back shows whether the filter kept a datagram. Copying is deleted because
// the destructor closes both descriptors.
class FilteredSocket {
 public:
  explicit FilteredSocket(const std::vector<sock_filter>& program) {
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends_), 0);
    // sock_fprog takes a non-const pointer to the instructions, so the program is copied into a
    // local vector first.
    std::vector<sock_filter> code = program;
    const sock_fprog attached{static_cast<unsigned short>(code.size()), code.data()};
    EXPECT_EQ(::setsockopt(ends_[1], SOL_SOCKET, SO_ATTACH_FILTER, &attached, sizeof(attached)), 0)
        << "the kernel refused the program";
  }
  ~FilteredSocket() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  FilteredSocket(const FilteredSocket&) = delete;
  FilteredSocket& operator=(const FilteredSocket&) = delete;

  // Whether bytes arrive whole at the filtered end.
  bool passes(const std::string& bytes) {
    EXPECT_EQ(::send(ends_[0], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    // One byte longer than what was sent, so a datagram that arrived longer would show as a length
    // mismatch instead of being cut to fit.
    std::string received(bytes.size() + 1, '\0');
    // MSG_DONTWAIT makes a dropped datagram return -1 at once instead of blocking the test. A
    // filter that trims instead of dropping shows as a short count.
    const ssize_t got = ::recv(ends_[1], received.data(), received.size(), MSG_DONTWAIT);
    return got == static_cast<ssize_t>(bytes.size()) && received.substr(0, bytes.size()) == bytes;
  }

 private:
  int ends_[2] = {-1, -1};
};

// A new TCP connection event whose original tuple carries the given addresses and destination
// port. The source port keeps Tuple's default of 50000.
std::string event(std::uint32_t source, std::uint32_t destination,
                  std::uint16_t destinationPort = 443) {
  Tuple t;
  t.source = networkBytes(source, 4);
  t.destination = networkBytes(destination, 4);
  t.destinationPort = networkBytes(destinationPort, 2);
  return message(originalTuple(t));
}

// The answer the filter is checked against: a linear scan over inclusive ranges.
bool holds(const Ranges& ranges, std::uint32_t address) {
  for (const AddressRange& range : ranges) {
    if (range.first <= address && address <= range.last) return true;
  }
  return false;
}

TEST(ConntrackFilter, DropsOnlyWhatIsCertainlyNotWanted) {
  // Sixteen addresses, a range of one, and the top 256 addresses ending at 0xFFFFFFFF, so the
  // filter's upper compare is exercised at the very end of the address space.
  const Ranges ranges = {
      {0x0A000010, 0x0A00001F}, {0x7F000002, 0x7F000002}, {0xFFFFFF00, 0xFFFFFFFF}};
  constexpr std::uint32_t kOutside = 0xC0A80001;
  auto tupleWith = [](auto change) {
    Tuple t;
    t.source = networkBytes(kOutside, 4);
    t.destination = networkBytes(0x0A000010, 4);
    change(t);
    return message(originalTuple(t));
  };
  Tuple reply;
  reply.destination = networkBytes(0x0A000010, 4);
  const std::string inside = event(kOutside, 0x0A000010);
  struct Case {
    const char* what;
    std::string event;
    bool passes;
  };
  // What the filter cannot read for certain is let through for the reader to judge: no original
  // tuple, no protocol, missing or wrongly sized addresses, no destination port (so the beacon
  // cannot be ruled out), a message cut short. In "reply tuple first", substr(20) skips the
  // 16-byte netlink header and the 4-byte generic header of inside, keeping only its attributes.
  // "cut in the addresses" ends at byte 40, right after the destination attribute's 4-byte header:
  // 20 header bytes, two 4-byte nest headers, then the 8-byte source attribute. Only UDP, IPv6 and
  // complete IPv4 TCP tuples with no match are dropped.
  const Case cases[] = {
      {"destination inside", inside, true},
      {"source inside", event(0x0A000015, kOutside), true},
      {"neither inside", event(kOutside, 0x08080808), false},
      {"first of a range", event(kOutside, 0x0A000010), true},
      {"last of a range", event(kOutside, 0x0A00001F), true},
      {"below a range", event(kOutside, 0x0A00000F), false},
      {"above a range", event(0x0A000020, kOutside), false},
      {"range of one", event(0x7F000002, kOutside), true},
      {"next to the range of one", event(0x7F000003, 0x7F000001), false},
      {"the highest address", event(kOutside, 0xFFFFFFFF), true},
      {"address 0", event(0, kOutside), false},
      {"the beacon", event(kOutside, kBeacon.address, kBeacon.port), true},
      {"the beacon's address, another port", event(kOutside, kBeacon.address, 4001), false},
      {"the beacon's port, another address", event(kOutside, 0x7F000003, kBeacon.port), false},
      {"udp", tupleWith([](Tuple& t) { t.protocol = std::string(1, IPPROTO_UDP); }), false},
      {"ipv6 tuple", tupleWith([](Tuple& t) {
         t.source6 = std::string(15, '\0') + '\x01';
         t.destination6 = std::string(15, '\0') + '\x02';
       }),
       false},
      {"no original tuple", message(testing::tuple(CTA_TUPLE_REPLY, reply)), true},
      {"reply tuple first", message(testing::tuple(CTA_TUPLE_REPLY, {}) + inside.substr(20)), true},
      {"no protocol", tupleWith([](Tuple& t) { t.protocol.clear(); }), true},
      {"no destination port", tupleWith([](Tuple& t) {
         t.destination = networkBytes(0x08080808, 4);
         t.destinationPort.clear();
       }),
       true},
      {"no addresses", tupleWith([](Tuple& t) { t.source.clear(), t.destination.clear(); }), true},
      {"short source address", tupleWith([](Tuple& t) { t.source.pop_back(); }), true},
      {"long destination address", tupleWith([](Tuple& t) { t.destination += '\0'; }), true},
      {"cut in the addresses", event(kOutside, 0x08080808).substr(0, 40), true},
      {"no attributes", message(""), true},
  };
  // One socket serves every case, because each datagram is read back before the next one is sent.
  FilteredSocket socket(conntrackFilter(ranges, kBeacon));
  for (const Case& c : cases) {
    EXPECT_EQ(socket.passes(c.event), c.passes) << c.what;
  }
}

TEST(ConntrackFilter, PassesWhatTheKernelSentForAConnectionToARange) {
  // A loopback connect from 127.0.0.1:41116 to 127.0.0.2:5555, as captured.
  const std::string captured = event(0x7F000001, 0x7F000002, 5555);
  FilteredSocket narrowed(conntrackFilter({{0x7F000002, 0x7F000002}}, kBeacon));
  EXPECT_TRUE(narrowed.passes(captured));
  FilteredSocket elsewhere(conntrackFilter({{0x7F000005, 0x7F000009}}, kBeacon));
  // The same event must drop once the only range misses both of its addresses.
  EXPECT_FALSE(elsewhere.passes(captured));
}

// Many ranges, spread over the address space with gaps of every size:
// every edge of every range, at either end, as the reference says.
Ranges spreadRanges(std::size_t count) {
  // Range i spans i % 7 addresses beyond its first, and the next range starts at least 2 past its
  // last, so ranges never touch and first - 1 and last + 1 always fall outside. For example, i = 0
  // gives {0x01000000, 0x01000000} and the next start is 0x01000002. Then i = 1 gives {0x01000002,
  // 0x01000003}, and next moves on by 1 + 2 + 2919.
  Ranges ranges;
  std::uint32_t next = 0x01000000;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t width = static_cast<std::uint32_t>(i % 7);
    ranges.push_back({next, next + width});
    next += width + 2 + static_cast<std::uint32_t>((i * 7919) % 5000);
  }
  return ranges;
}

TEST(ConntrackFilter, TestsEveryEdgeOfAsManyRangesAsFitAndCoarsensMore) {
  constexpr std::uint32_t kOutside = 0xDF000001;
  for (const std::size_t count :
       {std::size_t{1}, kFilterRangesPerRun, kFilterRangesPerRun + 1, mostFilteredRanges()}) {
    const Ranges ranges = spreadRanges(count);
    const std::vector<sock_filter> program = conntrackFilter(ranges, kBeacon);
    // conntrackFilterLength must predict the program's exact size for each count.
    EXPECT_EQ(program.size(), conntrackFilterLength(count)) << count;
    FilteredSocket socket(program);
    for (const AddressRange& range : ranges) {
      for (const std::uint32_t address :
           {range.first - 1, range.first, range.last, range.last + 1}) {
        const bool inside = holds(ranges, address);
        // Each edge is tried as both destination and source, with kOutside on the other side,
        // since either address inside a range must let the event through.
        ASSERT_EQ(socket.passes(event(kOutside, address)), inside) << std::hex << address;
        ASSERT_EQ(socket.passes(event(address, kOutside)), inside) << std::hex << address;
      }
    }
  }
  EXPECT_LE(conntrackFilterLength(mostFilteredRanges()), std::size_t{BPF_MAXINSNS});
  EXPECT_GT(conntrackFilterLength(mostFilteredRanges() + 1), std::size_t{BPF_MAXINSNS});

  // More ranges than fit: fewer, wider ones, still holding every address.
  const Ranges many = spreadRanges(kMostAnnouncedRanges);
  const std::vector<sock_filter> program = conntrackFilter(many, kBeacon);
  EXPECT_EQ(program.size(), conntrackFilterLength(mostFilteredRanges()));
  FilteredSocket socket(program);
  for (const AddressRange& range : many) {
    ASSERT_TRUE(socket.passes(event(kOutside, range.first))) << std::hex << range.first;
    ASSERT_TRUE(socket.passes(event(range.last, kOutside))) << std::hex << range.last;
  }
  // The first range starts at 0x01000000, so 0x00FFFFFF lies below all of them, and
  // many.back().last + 1 lies above all of them. Coarsening widens ranges only between existing
  // ones.
  EXPECT_FALSE(socket.passes(event(kOutside, 0x00FFFFFF)));
  EXPECT_FALSE(socket.passes(event(kOutside, many.back().last + 1)));
}

TEST(CoarsenRanges, JoinsWhatTouchesAndThenClosesTheSmallestGaps) {
  struct Case {
    const char* what;
    Ranges ranges;
    std::size_t most;
    Ranges expected;
  };
  // Ranges are sorted, and overlapping or touching ones are merged first: {1,3}, {4,4} and {5,9}
  // become {1,9}. Then the smallest gaps are closed until at most `most` remain. In
  // {0},{10},{12},{100} the gaps hold 9, 1 and 87 addresses, so {10,12} forms first and {0,12}
  // forms next. With equal gaps of 4, the lower one is closed.
  const Case cases[] = {
      {"few enough", {{1, 3}, {7, 9}}, 2, {{1, 3}, {7, 9}}},
      {"unordered, overlapping and touching",
       {{20, 30}, {5, 9}, {1, 3}, {4, 4}, {25, 40}},
       10,
       {{1, 9}, {20, 40}}},
      {"one gap too many",
       {{0, 0}, {10, 10}, {12, 12}, {100, 100}},
       3,
       {{0, 0}, {10, 12}, {100, 100}}},
      {"two gaps too many", {{0, 0}, {10, 10}, {12, 12}, {100, 100}}, 2, {{0, 12}, {100, 100}}},
      {"ties close the lower gap", {{0, 0}, {5, 5}, {10, 10}}, 2, {{0, 5}, {10, 10}}},
      {"one", {{0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}}, 1, {{0, 0xFFFFFFFF}}},
      {"none", {}, 4, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coarsenRanges(c.ranges, c.most), c.expected) << c.what;
  }
  // 5000 spread ranges cut down to exactly 100, with every original endpoint still covered.
  const Ranges many = spreadRanges(5000);
  const Ranges coarse = coarsenRanges(many, 100);
  ASSERT_EQ(coarse.size(), 100u);
  for (const AddressRange& range : many) {
    EXPECT_TRUE(holds(coarse, range.first) && holds(coarse, range.last)) << range.first;
  }
}

}  // namespace
}  // namespace hedgerow
