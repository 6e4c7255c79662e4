// TEMPORARY, to be deleted when the Linux services are merged: do-nothing
// stand-ins for the services whose real Linux bindings are written
// elsewhere. Each real header is used as soon as it is present.
#pragma once

#if __has_include("platform/linux/posix_files.h")
#include "platform/linux/posix_files.h"
#else
#include "platform/files.h"
namespace hedgerow {
// Stand-in: every file is empty and writes are dropped.
class PosixFiles : public Files {
 public:
  std::optional<FileError> openOrCreate(const std::string&, std::uint64_t& length) override {
    length = 0;
    return std::nullopt;
  }
  std::optional<FileError> readAll(const std::string&, std::string& bytes) override {
    bytes.clear();
    return std::nullopt;
  }
  std::optional<FileError> writeAtomically(const std::string&, std::string_view) override {
    return std::nullopt;
  }
};
}  // namespace hedgerow
#endif

#if __has_include("platform/linux/linux_ip_helper.h")
#include "platform/linux/linux_ip_helper.h"
#else
#include <string>

#include "platform/ip_helper.h"
namespace hedgerow {
// Stand-in: no connections, nothing closed.
class LinuxIpHelper : public IpHelper {
 public:
  std::uint32_t GetTcpTable(std::vector<MibTcpRow>& table, bool) override {
    table.clear();
    return 0;
  }
  CloseResult SetTcpEntry(const MibTcpRow&) override {
    CloseResult result;
    result.outcome = CloseOutcome::AlreadyGone;
    return result;
  }
  std::optional<std::string> inet_ntoa(std::uint32_t address) override {
    return std::to_string(address & 0xff) + "." + std::to_string((address >> 8) & 0xff) + "." +
           std::to_string((address >> 16) & 0xff) + "." + std::to_string(address >> 24);
  }
  TcpActivity tcpActivity() override { return {}; }
};
}  // namespace hedgerow
#endif

#if __has_include("platform/linux/xdg_shell.h")
#include "platform/linux/xdg_shell.h"
#else
#include "platform/shell.h"
namespace hedgerow {
// Stand-in: opens nothing.
class XdgShell : public Shell {
 public:
  std::intptr_t ShellExecuteA(const std::string&, const std::string&, const std::string&,
                              const std::string&, int) override {
    return SE_ERR_FNF;
  }
  void showOpenWith(const std::string&) override {}
};
}  // namespace hedgerow
#endif

#if __has_include("platform/linux/xdg_url_scheme.h")
#include "platform/linux/xdg_url_scheme.h"
#else
#include "platform/url_scheme.h"
namespace hedgerow {
// Stand-in: registers nothing.
class XdgUrlScheme : public UrlSchemeRegistrar {
 public:
  void registerScheme(const std::string&, const std::string&) override {}
};
}  // namespace hedgerow
#endif
