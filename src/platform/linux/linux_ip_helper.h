// The TCP connection table on Linux: read through a NETLINK_SOCK_DIAG dump,
// connections closed with SOCK_DESTROY, activity from /proc/net/snmp.
// All of it applies to the network namespace the object was created in.
// Not thread-safe: one user at a time (the user-interface thread).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ip_helper.h"

namespace hedgerow {

class LinuxIpHelper : public IpHelper {
 public:
  // How the table is read: in one walk of the kernel's connection hash for
  // both families, or one walk per family. OneWalk turns into PerFamily by
  // itself on a kernel that refuses the combined request.
  enum class TableRead { OneWalk, PerFamily };

  LinuxIpHelper();
  explicit LinuxIpHelper(TableRead read);
  ~LinuxIpHelper() override;
  LinuxIpHelper(const LinuxIpHelper&) = delete;
  LinuxIpHelper& operator=(const LinuxIpHelper&) = delete;

  // Every IPv4 TCP socket in every state, and every IPv6 socket whose peer is
  // an IPv4 address (::ffff:a.b.c.d), as MIB rows with the socket cookie.
  // Returns 0, or an errno value with the table empty.
  std::uint32_t GetTcpTable(std::vector<MibTcpRow>& table, bool sorted) override;
  // Destroys exactly the socket of a row that GetTcpTable returned: the
  // kernel checks the cookie, so a socket that has meanwhile gone (or been
  // replaced on the same addresses, a listener say) is never touched and
  // reads as AlreadyGone. Needs CAP_NET_ADMIN; without it the answer is
  // Refused with privilegeMissing. Rows without a cookie are refused.
  CloseResult SetTcpEntry(const MibTcpRow& row) override;
  std::optional<std::string> inet_ntoa(std::uint32_t address) override;
  // ActiveOpens, PassiveOpens and CurrEstab of the Tcp line in
  // /proc/net/snmp: one read of an open file, no allocation. When they cannot
  // be read, each call returns a new value, so that the guard scans on every
  // tick rather than go blind.
  TcpActivity tcpActivity() override;
  std::string privilegeAdvice(const std::string& programPath) const override;

 private:
  std::uint32_t dumpBothFamilies(std::vector<MibTcpRow>& table);
  std::uint32_t dumpFamilyByFamily(std::vector<MibTcpRow>& table);
  std::uint32_t dump(std::uint8_t family, std::vector<MibTcpRow>& table);
  void addRow(const void* message, std::vector<MibTcpRow>& table);

  int dumpSocket_ = -1;
  int destroySocket_ = -1;
  int snmpFile_ = -1;
  bool oneWalk_ = true;
  std::uint32_t sequence_ = 0;
  std::uint64_t unreadableActivity_ = 0;
  // Replies land here; 4-byte aligned, as netlink headers need.
  std::vector<std::uint32_t> replies_;
  std::array<char, 8192> snmpText_{};
  // Interface of the sockets bound to one (by cookie): the kernel matches it
  // when it looks the socket up again. Nearly always empty.
  std::unordered_map<std::uint64_t, std::uint32_t> boundInterface_;
};

}  // namespace hedgerow
