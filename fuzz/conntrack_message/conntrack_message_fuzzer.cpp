// The close helper's reader of connection tracking events, which come from
// the kernel but are checked like any outside input: whatever the bytes, it
// reads nothing outside them, and every connection it finds makes a notice
// that Hedgerow takes back exactly.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/linux/close_helper/close_protocol.h"
#include "platform/linux/close_helper/conntrack_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  using fuzz::require;
  const auto notices = newTcpConnections(fuzz::inputText(data, size));
  // The smallest message that names a connection: headers and two nested tuples.
  require(notices.size() <= size / 64, "no more connections than the bytes could hold");
  for (const ConnectionNotice& notice : notices) {
    require(notice.kind == ConnectionNotice::Kind::NewConnection, "only new connections");
    require(parseConnectionNotice(encodeConnectionNotice(notice)) == notice,
            "a connection found is one Hedgerow reads back");
  }
  return 0;
}
