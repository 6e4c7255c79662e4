// The close helper's request parser, and the program's parsers of its
// answers and notices: whatever bytes arrive, a message that parses is
// exactly the one its fields encode to, a close request that parses names a
// connection (no port, cookie, sequence or remote address of 0), an
// announce-only request has a beacon and ascending, disjoint ranges, and no
// bytes are both an answer and a notice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/linux/close_helper/close_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  using fuzz::require;
  const std::string_view bytes = fuzz::inputText(data, size);

  std::string problem;
  const auto request = parseCloseRequest(bytes, &problem);
  require(request.has_value() == problem.empty(), "a refusal says why, a request does not");
  if (request && request->kind == CloseRequestKind::AnnounceOnly) {
    require(bytes.size() == kAnnounceOnlyHeaderSize + 8 * request->ranges.size() &&
                request->ranges.size() <= kMostAnnouncedRanges,
            "an announce-only request is as long as its ranges");
    require(request->beaconAddress != 0 && request->beaconPort != 0, "it names its beacon");
    for (std::size_t i = 0; i < request->ranges.size(); ++i) {
      const AddressRange& range = request->ranges[i];
      require(range.first <= range.last, "a range starts before it ends");
      require(i == 0 || range.first > request->ranges[i - 1].last, "ranges ascend, disjoint");
    }
  } else if (request) {
    require(bytes.size() == kCloseRequestSize, "only the one length is a request");
  }
  if (request) {
    require(encodeCloseRequest(*request) == bytes, "a request encodes back to its bytes");
    require(request->sequence != 0, "a request has a sequence");
    require(request->kind != CloseRequestKind::Close ||
                (request->cookie != 0 && request->remoteAddress != 0 && request->localPort != 0 &&
                 request->remotePort != 0),
            "a close request names one connection");
  }

  if (const auto answer = parseCloseAnswer(bytes)) {
    require(encodeCloseAnswer(*answer) == bytes, "an answer encodes back to its bytes");
    require(answer->reason.size() <= kLongestReason, "a reason is short");
  }

  if (const auto notice = parseConnectionNotice(bytes)) {
    require(encodeConnectionNotice(*notice) == bytes, "a notice encodes back to its bytes");
    require(!parseCloseAnswer(bytes), "a notice is never an answer");
    require(messageKind(bytes) == static_cast<std::uint8_t>(notice->kind),
            "a notice's kind is its second byte");
  }
  return 0;
}
