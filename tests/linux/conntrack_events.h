// Connection tracking events built by hand, laid out as the kernel sends
// them to a NETLINK_NETFILTER socket: for the tests of their reader and of
// the filter that drops them.
#pragma once

#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace hedgerow::testing {

template <typename Value>
std::string hostBytes(Value value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

inline std::string networkBytes(std::uint64_t value, int width) {
  std::string bytes;
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    bytes += static_cast<char>((value >> shift) & 0xff);
  }
  return bytes;
}

// One attribute, padded to 4 bytes as netlink lays them out.
inline std::string attribute(unsigned type, const std::string& payload) {
  std::string bytes = hostBytes(static_cast<std::uint16_t>(NLA_HDRLEN + payload.size())) +
                      hostBytes(static_cast<std::uint16_t>(type)) + payload;
  bytes.resize(NLA_ALIGN(bytes.size()), '\0');
  return bytes;
}

inline std::string nested(unsigned type, const std::string& attributes) {
  return attribute(type | NLA_F_NESTED, attributes);
}

// The fields of a tuple as the kernel sends them; an empty one is left out.
struct Tuple {
  std::string source = networkBytes(0x0A000001, 4);
  std::string destination = networkBytes(0xC0A80001, 4);
  std::string protocol = std::string(1, IPPROTO_TCP);
  std::string sourcePort = networkBytes(50000, 2);
  std::string destinationPort = networkBytes(443, 2);
  // IPv6 addresses, sent instead of the IPv4 ones when not empty.
  std::string source6;
  std::string destination6;
};

inline std::string tuple(unsigned type, const Tuple& t) {
  auto optional = [](unsigned field, const std::string& payload) {
    return payload.empty() ? std::string() : attribute(field, payload);
  };
  const std::string addresses =
      t.source6.empty() && t.destination6.empty()
          ? optional(CTA_IP_V4_SRC, t.source) + optional(CTA_IP_V4_DST, t.destination)
          : optional(CTA_IP_V6_SRC, t.source6) + optional(CTA_IP_V6_DST, t.destination6);
  return nested(type,
                nested(CTA_TUPLE_IP, addresses) +
                    nested(CTA_TUPLE_PROTO, optional(CTA_PROTO_NUM, t.protocol) +
                                                optional(CTA_PROTO_SRC_PORT, t.sourcePort) +
                                                optional(CTA_PROTO_DST_PORT, t.destinationPort)));
}

inline std::string originalTuple(const Tuple& t) {
  return tuple(CTA_TUPLE_ORIG, t);
}

inline std::string message(const std::string& attributes,
                           unsigned type = NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_NEW,
                           std::uint8_t family = AF_INET) {
  nfgenmsg generic{};
  generic.nfgen_family = family;
  generic.version = NFNETLINK_V0;
  nlmsghdr header{};
  header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + sizeof(generic) + attributes.size());
  header.nlmsg_type = static_cast<std::uint16_t>(type);
  header.nlmsg_flags = NLM_F_CREATE | NLM_F_EXCL;
  return hostBytes(header) + hostBytes(generic) + attributes;
}

}  // namespace hedgerow::testing
