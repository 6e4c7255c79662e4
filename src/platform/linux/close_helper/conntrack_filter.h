// The classic BPF program that the close helper attaches to its watch on
// new connections, so that the kernel drops the announcement of a
// connection nobody could close before anyone wakes for it. Pure (ranges in,
// instructions out), so that it can be tested on any socket that runs
// filters. It reads each event as connection tracking sends it (one message
// per datagram: nlmsghdr, nfgenmsg, attributes) and, when unsure, keeps it:
// what it lets through, the helper's own reader still checks.
#pragma once

#include <linux/filter.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/linux/close_helper/close_protocol.h"

namespace hedgerow {

// Where the program's own probe connections go: they are kept whatever the
// ranges, so that the program can tell that announcements still come.
struct AnnouncementBeacon {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// Ranges that cover every address of ranges, and perhaps more, at most most
// of them (most > 0), ascending and disjoint: overlapping and touching ones
// are joined, and while there are too many, the two neighbours with the
// smallest gap between them become one (announcing more is safe, announcing
// less never is).
std::vector<AddressRange> coarsenRanges(std::vector<AddressRange> ranges, std::size_t most);

// Each end (source, destination) is tested against runs of this many
// ranges: one test skips a run whose last address is below the end's, so
// that a test costs tens of instructions rather than one per range.
inline constexpr std::size_t kFilterRangesPerRun = 32;

// The length of the program for that many ranges: the tuple's reading, and
// per end, two instructions per range and two more per run.
constexpr std::size_t conntrackFilterLength(std::size_t ranges) {
  constexpr std::size_t kTupleReading = 67;
  const std::size_t runs = (ranges + kFilterRangesPerRun - 1) / kFilterRangesPerRun;
  return kTupleReading + 2 * (2 * ranges + 2 * runs);
}

// How many ranges a program can test before they must be coarsened: the
// kernel takes at most BPF_MAXINSNS instructions.
constexpr std::size_t mostFilteredRanges() {
  std::size_t ranges = 0;
  while (conntrackFilterLength(ranges + 1) <= BPF_MAXINSNS) ++ranges;
  return ranges;
}

// The program that keeps an event unless it is certainly not wanted: a
// protocol other than TCP, an IPv6 tuple, or an IPv4 tuple with neither
// address in ends (coarsened to mostFilteredRanges() when longer) whose
// destination is not the beacon's address and port. Events it cannot read
// (an attribute missing or of an unexpected length) are kept. ends must be
// ascending and disjoint.
std::vector<sock_filter> conntrackFilter(const std::vector<AddressRange>& ends,
                                         const AnnouncementBeacon& beacon);

}  // namespace hedgerow
