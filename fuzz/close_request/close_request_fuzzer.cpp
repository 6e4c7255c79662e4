// The close helper's request parser, and the program's parsers of its
// answers and notices: whatever bytes arrive, a message that parses is
// exactly the one its fields encode to, a close request that parses names a
// connection (no port, cookie, sequence or remote address of 0), and no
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
  if (request) {
    require(bytes.size() == kCloseRequestSize, "only the one length is a request");
    require(encodeCloseRequest(*request) == bytes, "a request encodes back to its bytes");
    require(request->sequence != 0, "a request has a sequence");
    require(request->kind == CloseRequestKind::Watch ||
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
