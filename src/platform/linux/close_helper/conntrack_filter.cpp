#include "platform/linux/close_helper/conntrack_filter.h"

#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>

namespace hedgerow {
namespace {

// What a socket filter answers: the whole datagram, or none of it.
constexpr std::uint32_t kKeep = 0xffffffff;
constexpr std::uint32_t kDrop = 0;
constexpr std::uint32_t kFirstAttribute = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg));

// Words of the program's scratch memory.
enum Scratch : std::uint32_t {
  kOriginalTuple,
  kProtocolNest,
  kDestinationPort,
  kAddressNest,
  kSourceAddress,
  kDestinationAddress,
  kScratchWords,
};

// A program built front to back, with jumps to places named before they
// are reached (classic BPF jumps only forward).
class Assembler {
 public:
  using Label = std::size_t;
  static constexpr Label kNext = static_cast<Label>(-1);

  Label label() {
    places_.push_back(kNext);
    return places_.size() - 1;
  }
  void place(Label label) { places_[label] = code_.size(); }
  void op(std::uint16_t code, std::uint32_t k = 0) { code_.push_back({code, 0, 0, k}); }
  void jump(std::uint16_t test, std::uint32_t k, Label whenTrue, Label whenFalse) {
    jumps_.push_back({code_.size(), whenTrue, whenFalse, false});
    op(static_cast<std::uint16_t>(BPF_JMP | test | BPF_K), k);
  }
  void jumpAlways(Label to) {
    jumps_.push_back({code_.size(), to, kNext, true});
    op(BPF_JMP | BPF_JA);
  }
  // The program, or none when a jump does not reach its place.
  std::vector<sock_filter> finish() {
    for (const Jump& jump : jumps_) {
      sock_filter& instruction = code_[jump.at];
      const auto offset = [&](Label label) -> std::size_t {
        return label == kNext ? 0 : places_[label] - jump.at - 1;
      };
      if (jump.always) {
        instruction.k = static_cast<std::uint32_t>(offset(jump.whenTrue));
        continue;
      }
      const std::size_t whenTrue = offset(jump.whenTrue);
      const std::size_t whenFalse = offset(jump.whenFalse);
      if (whenTrue > 255 || whenFalse > 255) return {};
      instruction.jt = static_cast<std::uint8_t>(whenTrue);
      instruction.jf = static_cast<std::uint8_t>(whenFalse);
    }
    return code_;
  }

 private:
  struct Jump {
    std::size_t at;
    Label whenTrue;
    Label whenFalse;
    bool always;
  };
  std::vector<sock_filter> code_;
  std::vector<std::size_t> places_;
  std::vector<Jump> jumps_;
};
using Label = Assembler::Label;

// With A the offset of a nested attribute: A becomes the offset of its
// attribute of type, or the program goes to missing when it has none.
void findNested(Assembler& a, std::uint32_t type, Label missing) {
  a.op(BPF_LDX | BPF_IMM, type);
  a.op(BPF_LD | BPF_W | BPF_ABS, SKF_AD_OFF + SKF_AD_NLATTR_NEST);
  a.jump(BPF_JEQ, 0, missing, Assembler::kNext);
}

// With A the offset of an attribute: A becomes its payload of width bytes
// (1, 2 or 4), read as a number in network order, or the program goes to
// unexpected when the attribute's length is not that of such a payload. The
// length is what keeps the load inside the datagram: a load beyond it would
// drop the event.
void loadPayload(Assembler& a, std::uint16_t width, Label unexpected) {
  // Attribute lengths are in host order; a half-word load reads them as if
  // they were in network order.
  const std::uint16_t length = static_cast<std::uint16_t>(NLA_HDRLEN + width);
  unsigned char bytes[2];
  std::memcpy(bytes, &length, sizeof(bytes));
  a.op(BPF_MISC | BPF_TAX);
  a.op(BPF_LD | BPF_H | BPF_IND, 0);
  a.jump(BPF_JEQ, static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1]), Assembler::kNext,
         unexpected);
  const std::uint16_t size = width == 1 ? BPF_B : width == 2 ? BPF_H : BPF_W;
  a.op(static_cast<std::uint16_t>(BPF_LD | size | BPF_IND), NLA_HDRLEN);
}

// With A an address: keeps the event when a range of ends holds it, or goes
// to notFound. The ranges are ascending, so a run whose last address is
// below A is skipped at once, and within a run the first range whose last
// address is not below A either holds it or none does.
void testEnd(Assembler& a, const std::vector<AddressRange>& ends, Label notFound) {
  for (std::size_t start = 0; start < ends.size(); start += kFilterRangesPerRun) {
    const std::size_t end = std::min(start + kFilterRangesPerRun, ends.size());
    const Label nextRun = a.label();
    const Label inside = a.label();
    const Label outside = a.label();
    a.jump(BPF_JGT, ends[end - 1].last, nextRun, Assembler::kNext);
    for (std::size_t i = start; i + 1 < end; ++i) {
      const Label nextRange = a.label();
      a.jump(BPF_JGT, ends[i].last, nextRange, Assembler::kNext);
      a.jump(BPF_JGE, ends[i].first, inside, outside);
      a.place(nextRange);
    }
    a.jump(BPF_JGE, ends[end - 1].first, inside, outside);
    a.place(inside);
    a.op(BPF_RET | BPF_K, kKeep);
    a.place(outside);
    a.jumpAlways(notFound);
    a.place(nextRun);
  }
}

}  // namespace

std::vector<AddressRange> coarsenRanges(std::vector<AddressRange> ranges, std::size_t most) {
  std::sort(ranges.begin(), ranges.end(), [](const AddressRange& x, const AddressRange& y) {
    return std::tie(x.first, x.last) < std::tie(y.first, y.last);
  });
  std::vector<AddressRange> joined;
  for (const AddressRange& range : ranges) {
    if (!joined.empty() && std::uint64_t{range.first} <= std::uint64_t{joined.back().last} + 1) {
      joined.back().last = std::max(joined.back().last, range.last);
    } else {
      joined.push_back(range);
    }
  }
  most = std::max<std::size_t>(most, 1);
  if (joined.size() <= most) return joined;
  // Gap i lies between joined[i] and joined[i + 1]; the smallest close first.
  std::vector<std::size_t> gaps(joined.size() - 1);
  std::iota(gaps.begin(), gaps.end(), std::size_t{0});
  const auto width = [&](std::size_t gap) { return joined[gap + 1].first - joined[gap].last; };
  const std::size_t closing = joined.size() - most;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(closing - 1),
                   gaps.end(), [&](std::size_t x, std::size_t y) {
                     return std::make_pair(width(x), x) < std::make_pair(width(y), y);
                   });
  std::vector<bool> closes(gaps.size(), false);
  for (std::size_t i = 0; i < closing; ++i) closes[gaps[i]] = true;
  std::vector<AddressRange> coarse{joined.front()};
  for (std::size_t i = 1; i < joined.size(); ++i) {
    if (closes[i - 1]) {
      coarse.back().last = joined[i].last;
    } else {
      coarse.push_back(joined[i]);
    }
  }
  return coarse;
}

std::vector<sock_filter> conntrackFilter(const std::vector<AddressRange>& given,
                                         const AnnouncementBeacon& beacon) {
  const std::vector<AddressRange> ends =
      given.size() > mostFilteredRanges() ? coarsenRanges(given, mostFilteredRanges()) : given;
  Assembler a;
  const Label keep = a.label();
  const Label drop = a.label();
  const Label notIpv4 = a.label();
  const Label destination = a.label();
  const Label source = a.label();
  const Label neither = a.label();

  // The kernel's checker follows the code past every return as if it went
  // on, so a word read after one must have been written on every way there.
  a.op(BPF_LD | BPF_IMM, 0);
  for (std::uint32_t word = 0; word < kScratchWords; ++word) a.op(BPF_ST, word);
  a.op(BPF_LD | BPF_IMM, kFirstAttribute);
  a.op(BPF_LDX | BPF_IMM, CTA_TUPLE_ORIG);
  a.op(BPF_LD | BPF_W | BPF_ABS, SKF_AD_OFF + SKF_AD_NLATTR);
  a.jump(BPF_JEQ, 0, keep, Assembler::kNext);
  a.op(BPF_ST, kOriginalTuple);

  findNested(a, CTA_TUPLE_PROTO, keep);
  a.op(BPF_ST, kProtocolNest);
  findNested(a, CTA_PROTO_NUM, keep);
  loadPayload(a, 1, keep);
  a.jump(BPF_JEQ, IPPROTO_TCP, Assembler::kNext, drop);
  a.op(BPF_LD | BPF_MEM, kProtocolNest);
  findNested(a, CTA_PROTO_DST_PORT, keep);
  loadPayload(a, 2, keep);
  a.op(BPF_ST, kDestinationPort);

  a.op(BPF_LD | BPF_MEM, kOriginalTuple);
  findNested(a, CTA_TUPLE_IP, keep);
  a.op(BPF_ST, kAddressNest);
  findNested(a, CTA_IP_V4_SRC, notIpv4);
  loadPayload(a, 4, keep);
  a.op(BPF_ST, kSourceAddress);
  a.op(BPF_LD | BPF_MEM, kAddressNest);
  findNested(a, CTA_IP_V4_DST, keep);
  loadPayload(a, 4, keep);
  a.op(BPF_ST, kDestinationAddress);

  a.jump(BPF_JEQ, beacon.address, Assembler::kNext, destination);
  a.op(BPF_LD | BPF_MEM, kDestinationPort);
  a.jump(BPF_JEQ, beacon.port, keep, destination);

  // No IPv4 source: an IPv6 tuple is certainly not wanted, anything else
  // may be.
  a.place(notIpv4);
  a.op(BPF_LD | BPF_MEM, kAddressNest);
  findNested(a, CTA_IP_V6_DST, keep);
  a.place(drop);
  a.op(BPF_RET | BPF_K, kDrop);
  a.place(keep);
  a.op(BPF_RET | BPF_K, kKeep);

  a.place(destination);
  a.op(BPF_LD | BPF_MEM, kDestinationAddress);
  testEnd(a, ends, source);
  a.place(source);
  a.op(BPF_LD | BPF_MEM, kSourceAddress);
  testEnd(a, ends, neither);
  a.place(neither);
  a.op(BPF_RET | BPF_K, kDrop);
  return a.finish();
}

}  // namespace hedgerow
