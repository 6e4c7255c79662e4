// The guard's idle tick on the real system: one read of the TCP activity
// counters, with 1,000 loopback connections open, next to the full table
// dump a tick would otherwise need. Runs in a network namespace of its own
// when it may (root), else on the host's loopback (it closes nothing).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "../tests/linux/netns_support.h"
#include "guard/activity_watch.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

// Listener and both ends of count connections to it, kept open for the
// whole run: on 127.0.0.1, or on ::1.
std::vector<int> openConnections(int count, bool ipv6 = false) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);

  std::vector<int> fds;
  sockaddr_storage address{};
  socklen_t length = 0;
  if (ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    length = sizeof(v6);
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof(v4);
  }
  auto* at = reinterpret_cast<sockaddr*>(&address);
  const int listener = ::socket(address.ss_family, SOCK_STREAM, 0);
  if (::bind(listener, at, length) != 0 || ::listen(listener, 4096) != 0 ||
      ::getsockname(listener, at, &length) != 0) {
    return fds;
  }
  fds.push_back(listener);
  for (int i = 0; i < count; ++i) {
    const int client = ::socket(address.ss_family, SOCK_STREAM, 0);
    if (client < 0 || ::connect(client, at, length) != 0) break;
    fds.push_back(client);
    fds.push_back(::accept(listener, nullptr, nullptr));
  }
  return fds;
}

struct Setup {
  Setup() {
    ownNamespace = testing::enterOwnNetworkNamespace();
    fds = openConnections(1000);
  }
  bool ownNamespace = false;
  std::vector<int> fds;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_ActivityRead(benchmark::State& state) {
  state.counters["connections"] = static_cast<double>(setup().fds.size() / 2);
  state.counters["own_namespace"] = setup().ownNamespace;
  SockDiagConnectionTable ip;
  for (auto _ : state) benchmark::DoNotOptimize(ip.activity());
}
BENCHMARK(BM_ActivityRead)->Unit(benchmark::kMicrosecond);

// What a tick at aggression 100 (every 5 ms) costs when nothing changed;
// percent_of_core_at_5ms is that cost as a share of the 5 ms.
void BM_IdleTick(benchmark::State& state) {
  setup();
  SockDiagConnectionTable ip;
  int scans = 0;
  ActivityWatch watch(ip, [&] { ++scans; });
  watch.tick();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) watch.tick();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["scans"] = scans;
  // A plain number: a rate counter would print it with a time unit.
  state.counters["percent_of_core_at_5ms"] =
      elapsed.count() / static_cast<double>(state.iterations()) / 0.005 * 100.0;
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// The whole table in one walk of the kernel's connection hash (the default)
// against one walk per address family.
void BM_FullTableDump(benchmark::State& state) {
  setup();
  SockDiagConnectionTable ip(static_cast<SockDiagConnectionTable::TableRead>(state.range(0)));
  std::vector<Connection> connections;
  for (auto _ : state) {
    ip.snapshot(connections);
    benchmark::DoNotOptimize(connections.data());
  }
  state.counters["rows"] = static_cast<double>(connections.size());
}
BENCHMARK(BM_FullTableDump)
    ->ArgName("per_family")
    ->Arg(static_cast<int>(SockDiagConnectionTable::TableRead::OneWalk))
    ->Arg(static_cast<int>(SockDiagConnectionTable::TableRead::PerFamily))
    ->Unit(benchmark::kMicrosecond);

// The same dump with 4,000 IPv6 connections (::1, 8,000 rows) beside the
// IPv4 ones: rows the kernel's filter keeps from ever being sent. Runs last,
// as it leaves them open.
void BM_FullTableDumpBesideIpv6(benchmark::State& state) {
  setup();
  static const std::vector<int> ipv6 = openConnections(4000, true);
  SockDiagConnectionTable ip(static_cast<SockDiagConnectionTable::TableRead>(state.range(0)));
  std::vector<Connection> connections;
  for (auto _ : state) {
    ip.snapshot(connections);
    benchmark::DoNotOptimize(connections.data());
  }
  state.counters["rows"] = static_cast<double>(connections.size());
  state.counters["ipv6_connections"] = static_cast<double>(ipv6.size() / 2);
}
BENCHMARK(BM_FullTableDumpBesideIpv6)
    ->ArgName("per_family")
    ->Arg(static_cast<int>(SockDiagConnectionTable::TableRead::OneWalk))
    ->Arg(static_cast<int>(SockDiagConnectionTable::TableRead::PerFamily))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hedgerow
