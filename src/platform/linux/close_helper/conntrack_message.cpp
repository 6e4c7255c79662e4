#include "platform/linux/close_helper/conntrack_message.h"

#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace hedgerow {
namespace {

// Netlink headers and attribute headers are in host byte order, the
// addresses and ports inside the attributes in network byte order. Every
// read copies, as the datagram need not be aligned.
template <typename Value>
Value hostValueAt(std::string_view bytes, std::size_t offset) {
  Value value;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

std::uint64_t networkValue(std::string_view payload) {
  std::uint64_t value = 0;
  for (const char c : payload) value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

// Calls visit(type, payload) for each attribute of a run of attributes, the
// flag bits taken off the type, until the run ends or an attribute's length
// does not fit in what is left.
template <typename Visit>
void forEachAttribute(std::string_view attributes, Visit visit) {
  while (attributes.size() >= NLA_HDRLEN) {
    const auto length = hostValueAt<std::uint16_t>(attributes, 0);
    const auto type = hostValueAt<std::uint16_t>(attributes, 2) & NLA_TYPE_MASK;
    if (length < NLA_HDRLEN || length > attributes.size()) return;
    visit(type, attributes.substr(NLA_HDRLEN, length - NLA_HDRLEN));
    attributes.remove_prefix(std::min<std::size_t>(NLA_ALIGN(length), attributes.size()));
  }
}

// The original tuple (CTA_TUPLE_ORIG's payload) as a notice, when it is a
// complete TCP over IPv4 one.
std::optional<ConnectionNotice> noticeFromTuple(std::string_view tuple) {
  std::optional<std::uint32_t> source;
  std::optional<std::uint32_t> destination;
  std::optional<std::uint16_t> sourcePort;
  std::optional<std::uint16_t> destinationPort;
  bool tcp = false;
  forEachAttribute(tuple, [&](unsigned type, std::string_view payload) {
    if (type == CTA_TUPLE_IP) {
      forEachAttribute(payload, [&](unsigned ipType, std::string_view address) {
        if (address.size() != 4) return;
        if (ipType == CTA_IP_V4_SRC) source = static_cast<std::uint32_t>(networkValue(address));
        if (ipType == CTA_IP_V4_DST) {
          destination = static_cast<std::uint32_t>(networkValue(address));
        }
      });
    } else if (type == CTA_TUPLE_PROTO) {
      forEachAttribute(payload, [&](unsigned protoType, std::string_view value) {
        if (protoType == CTA_PROTO_NUM && value.size() == 1) {
          tcp = static_cast<unsigned char>(value[0]) == IPPROTO_TCP;
        }
        if (value.size() != 2) return;
        if (protoType == CTA_PROTO_SRC_PORT) {
          sourcePort = static_cast<std::uint16_t>(networkValue(value));
        }
        if (protoType == CTA_PROTO_DST_PORT) {
          destinationPort = static_cast<std::uint16_t>(networkValue(value));
        }
      });
    }
  });
  if (!tcp || !source || !destination || !sourcePort || !destinationPort || *sourcePort == 0 ||
      *destinationPort == 0) {
    return std::nullopt;
  }
  ConnectionNotice notice;
  notice.sourceAddress = *source;
  notice.destinationAddress = *destination;
  notice.sourcePort = *sourcePort;
  notice.destinationPort = *destinationPort;
  return notice;
}

// One netlink message's payload (after nlmsghdr) of type "new conntrack entry".
std::optional<ConnectionNotice> noticeFromMessage(std::string_view payload) {
  if (payload.size() < NLMSG_ALIGN(sizeof(nfgenmsg))) return std::nullopt;
  if (hostValueAt<nfgenmsg>(payload, 0).nfgen_family != AF_INET) return std::nullopt;
  std::optional<ConnectionNotice> notice;
  bool seen = false;
  forEachAttribute(payload.substr(NLMSG_ALIGN(sizeof(nfgenmsg))),
                   [&](unsigned type, std::string_view tuple) {
                     if (type != CTA_TUPLE_ORIG || seen) return;
                     seen = true;
                     notice = noticeFromTuple(tuple);
                   });
  return notice;
}

}  // namespace

std::vector<ConnectionNotice> newTcpConnections(std::string_view datagram) {
  constexpr unsigned kNewEntry = NFNL_SUBSYS_CTNETLINK << 8 | IPCTNL_MSG_CT_NEW;
  std::vector<ConnectionNotice> notices;
  while (datagram.size() >= NLMSG_HDRLEN) {
    const auto header = hostValueAt<nlmsghdr>(datagram, 0);
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > datagram.size()) break;
    if (header.nlmsg_type == kNewEntry) {
      const auto notice =
          noticeFromMessage(datagram.substr(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN));
      if (notice) notices.push_back(*notice);
    }
    datagram.remove_prefix(std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), datagram.size()));
  }
  return notices;
}

}  // namespace hedgerow
