#include "platform/win32/win32_connection_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/connection_table_contract.h"
#include "platform/win32/win32_api.h"

namespace hedgerow {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

// Whether the program runs under Wine, whose SetTcpEntry answers NO_ERROR
// without closing anything.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Loopback sockets of this test only: listeners and pairs connected to them.
class Win32Harness {
 public:
  Win32Harness() {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Win32Harness() {
    for (const auto& [client, server] : pairs_) {
      if (client != INVALID_SOCKET) closesocket(client);
      if (server != INVALID_SOCKET) closesocket(server);
    }
    for (SOCKET s : listeners_) closesocket(s);
    WSACleanup();
  }
  Win32Harness(const Win32Harness&) = delete;
  Win32Harness& operator=(const Win32Harness&) = delete;

  static std::string unavailable() { return {}; }
  static std::string closeLeavesConnectionsOpen() {
    return underWine() ? "Wine's SetTcpEntry answers success without closing anything" : "";
  }
  ConnectionTable& table() { return table_; }

  Connection listen() {
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, SOMAXCONN);
    listeners_.push_back(listener);
    return Connection{kLoopback, portOf(listener), 0, 0, {}};
  }
  std::pair<Connection, int> connect(const Connection& listener) {
    const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopback(listener.localPort);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto found = std::find_if(listeners_.begin(), listeners_.end(),
                                    [&](SOCKET s) { return portOf(s) == listener.localPort; });
    pairs_.emplace_back(client, accept(*found, nullptr, nullptr));
    return {Connection{kLoopback, portOf(client), kLoopback, listener.localPort, {}},
            static_cast<int>(pairs_.size() - 1)};
  }
  bool carriesData(int handle) {
    const auto& [client, server] = pairs_.at(handle);
    const char sent = 'x';
    char got = 0;
    if (send(client, &sent, 1, 0) != 1) return false;
    const DWORD patience = 1000;
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&patience),
               sizeof patience);
    return recv(server, &got, 1, 0) == 1 && got == sent;
  }
  void abort(int handle) {
    auto& [client, server] = pairs_.at(handle);
    const linger now{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&now), sizeof now);
    closesocket(client);
    closesocket(server);
    client = server = INVALID_SOCKET;
  }

 private:
  static sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    address.sin_port = htons(port);
    return address;
  }
  static std::uint16_t portOf(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

  Win32ConnectionTable table_;
  std::vector<SOCKET> listeners_;
  std::deque<std::pair<SOCKET, SOCKET>> pairs_;
};

using Harnesses = ::testing::Types<Win32Harness>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ConnectionTableContract, Harnesses);

TEST(Win32ConnectionTable, CloseOutcomesReadFromTheSystemsCodes) {
  struct Case {
    unsigned long code;
    Outcome::Kind kind;
  };
  const Case cases[] = {
      {NO_ERROR, Outcome::Kind::Done},
      {ERROR_NOT_FOUND, Outcome::Kind::AlreadyGone},
      {ERROR_ACCESS_DENIED, Outcome::Kind::PrivilegeMissing},
      {317, Outcome::Kind::PrivilegeMissing},
      {ERROR_INVALID_PARAMETER, Outcome::Kind::Failed},
  };
  for (const Case& c : cases) {
    const Outcome outcome = closeOutcomeFor(c.code);
    EXPECT_EQ(outcome.kind(), c.kind) << c.code;
    EXPECT_EQ(outcome.reason().empty(), outcome.ok()) << c.code;
  }
  EXPECT_NE(closeOutcomeFor(ERROR_ACCESS_DENIED).reason().find("Run as administrator"),
            std::string::npos);
}

}  // namespace
}  // namespace hedgerow
