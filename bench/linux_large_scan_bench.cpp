// One scan of the real connection table with 50,000 loopback connections
// open (100,000 rows with both ends), a hundred of them blocked: every
// blocked one must be closed, however large the table. Needs a network
// namespace of its own (root): it destroys sockets.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../tests/linux/loopback_support.h"
#include "../tests/linux/netns_support.h"
#include "app/main_window.h"
#include "fakes/fake_platform.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

using testing::Listener;
using testing::LoopbackConnection;

constexpr int kConnections = 50000;
constexpr int kBlocked = 100;
constexpr int kPerHolder = 8000;  // both ends in one process: 16,000 files

bool allowManyFiles() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = limit.rlim_max;
  return limit.rlim_cur >= 2 * kPerHolder + 100 && ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Child processes that hold the bystanders' connections open (one process
// may not hold 100,000 files) until the benchmark ends.
class Holders {
 public:
  Holders(const std::vector<Listener>& listeners, int connections) {
    int control[2];
    if (::pipe(control) != 0) return;
    for (int first = 0; first < connections; first += kPerHolder) {
      int ready[2];
      if (::pipe(ready) != 0) break;
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(control[1]);
        std::vector<LoopbackConnection> held;
        for (int i = first; i < std::min(connections, first + kPerHolder); ++i) {
          held.push_back(testing::connectTo(listeners[i % listeners.size()]));
        }
        const char byte = 1;
        [[maybe_unused]] auto written = ::write(ready[1], &byte, 1);
        char end;
        [[maybe_unused]] auto read = ::read(control[0], &end, 1);
        ::_exit(0);
      }
      ::close(ready[1]);
      char byte = 0;
      if (child > 0 && ::read(ready[0], &byte, 1) == 1) children_.push_back(child);
      ::close(ready[0]);
    }
    ::close(control[0]);
    release_ = control[1];
  }
  ~Holders() {
    if (release_ >= 0) ::close(release_);
    for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
  }
  int count() const { return static_cast<int>(children_.size()); }

 private:
  std::vector<pid_t> children_;
  int release_ = -1;
};

void BM_ScanFiftyThousandConnections(benchmark::State& state) {
  if (!testing::enterOwnNetworkNamespace() || !allowManyFiles()) {
    state.SkipWithError("needs root for a network namespace of its own and 100,000 files");
    return;
  }
  fakes::FakePlatform fake;
  SockDiagConnectionTable ip;
  const Platform platform{fake.ui,       fake.process, fake.files,          ip,
                          fake.trayIcon, fake.opener,  fake.schemeRegistrar};
  BlockTable table;
  MainWindow form(platform, table);
  form.start();
  form.addEntryText("Blocked:127.0.0.3");
  // Entries no connection here reaches, one address prefix each: the filter
  // the kernel runs on every socket grows by one test per entry.
  for (int i = 1; i < state.range(0); ++i) {
    form.addEntryText("Far " + std::to_string(i) + ":10.0." + std::to_string(2 * i) + ".1");
  }

  // Several listeners, so that the client ports of one address suffice.
  std::vector<Listener> open;
  for (int i = 0; i < 4; ++i) open.push_back(testing::listenOn("127.0.0.4"));
  const Listener blocked = testing::listenOn("127.0.0.3");
  const Holders bystanders(open, kConnections - kBlocked);
  if (bystanders.count() * kPerHolder < kConnections - kBlocked) {
    state.SkipWithError("could not open the bystanders' connections");
    return;
  }

  std::size_t rows = 0;
  double readMs = 0;
  int reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<LoopbackConnection> victims;
    for (int i = 0; i < kBlocked; ++i) victims.push_back(testing::connectTo(blocked));
    state.ResumeTiming();

    form.scanConnections();

    state.PauseTiming();
    int aborted = 0;
    for (const LoopbackConnection& victim : victims) {
      aborted += testing::readOutcome(victim.client.get()) == "ECONNABORTED";
    }
    std::vector<Connection> listed;
    const auto readStart = std::chrono::steady_clock::now();
    ip.snapshot(listed);
    readMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart)
            .count();
    ++reads;
    rows = listed.size();
    state.ResumeTiming();
    if (aborted != kBlocked) {
      state.SkipWithError(("only " + std::to_string(aborted) + " of the blocked closed").c_str());
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
  // The table read alone (a snapshot, outside the timed scan): the rest of
  // a scan is matching, closing and telling.
  state.counters["read_ms"] = reads ? readMs / reads : 0.0;
  state.counters["blocked_closed_per_scan"] = kBlocked;
}
BENCHMARK(BM_ScanFiftyThousandConnections)
    ->ArgName("entries")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace hedgerow
