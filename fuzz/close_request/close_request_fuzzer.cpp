// The close helper's request parser, and the program's parser of its
// answers: whatever bytes arrive, a message that parses is exactly the one
// its fields encode to, and a request that parses names a connection (no
// port, cookie, sequence or remote address of 0).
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
    require(request->sequence != 0 && request->cookie != 0 && request->remoteAddress != 0 &&
                request->localPort != 0 && request->remotePort != 0,
            "a request names one connection");
  }

  if (const auto answer = parseCloseAnswer(bytes)) {
    require(encodeCloseAnswer(*answer) == bytes, "an answer encodes back to its bytes");
    require(answer->reason.size() <= kLongestReason, "a reason is short");
  }
  return 0;
}
