// Connect-to-abort latency of the guard on the real system while other
// connections open and close all the time (so the connection count hardly
// moves): 300 blocked loopback connections, each timed from connect() to the
// moment its owner sees the abort. The guard's ticks run on this thread as
// the window timer would run them, and between ticks this thread serves the
// close helper's announcements as the window's loop would. With events 1,
// connection tracking is on and the guard closes through the real close
// helper as a program that is not root does; with events 0, tracking is off
// and the guard (as root) closes on its ticks alone. Needs a network
// namespace of its own (root): it destroys sockets.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/linux/netns_support.h"
#include "../tests/linux/poll_loop.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "fakes/fake_platform.h"
#include "guard/aggression.h"
#include "loopback_traffic.h"
#include "platform/linux/helper_closing_connection_table.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

using bench::childrenCpuMs;
using bench::Clock;
using bench::threadCpuMs;

// The real binding, timing the snapshots and closes the scans make.
class TimedConnectionTable : public ConnectionTable {
 public:
  Outcome snapshot(std::vector<Connection>& connections) override {
    const auto start = Clock::now();
    Outcome outcome = table.snapshot(connections);
    readMsMax = std::max(readMsMax, msSince(start));
    return outcome;
  }
  Outcome close(const Connection& connection) override {
    const auto start = Clock::now();
    Outcome outcome = table.close(connection);
    closeMsMax = std::max(closeMsMax, msSince(start));
    return outcome;
  }
  Outcome snapshotOfRemotes(const std::vector<RemoteRange>& remotes,
                            std::vector<Connection>& connections) override {
    const auto start = Clock::now();
    Outcome outcome = table.snapshotOfRemotes(remotes, connections);
    readMsMax = std::max(readMsMax, msSince(start));
    return outcome;
  }
  Outcome find(std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t remoteAddress,
               std::uint16_t remotePort, std::vector<Connection>& found) override {
    return table.find(localAddress, localPort, remoteAddress, remotePort, found);
  }
  ConnectionActivity activity() override { return table.activity(); }
  std::string privilegeAdvice(const std::string& programPath) const override {
    return table.privilegeAdvice(programPath);
  }

  static double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  SockDiagConnectionTable table;
  double readMsMax = 0, closeMsMax = 0;
};

void BM_ConnectToAbortUnderChurn(benchmark::State& state) {
  static const bool ownNamespace = testing::enterOwnNetworkNamespace();
  if (!ownNamespace) {
    state.SkipWithError("needs a network namespace of its own (run as root)");
    return;
  }
  const bool events = state.range(1) != 0;
  if (events ? !testing::trackConnections() : (testing::stopTrackingConnections(), false)) {
    state.SkipWithError("connection tracking cannot be turned on here (needs nft)");
    return;
  }
  bench::LoopbackTraffic traffic("127.0.0.2", "127.0.0.3");
  for (auto _ : state) {
    const double childrenBefore = childrenCpuMs();
    double tickMsTotal = 0, tickMsMax = 0, cpuMs = 0, wallMs = 0, readMsMax = 0, closeMsMax = 0;
    int ticks = 0, lateTicks = 0;
    bool watching = false;
    std::chrono::milliseconds interval{};
    bench::AbortLatency latency;
    {
      testing::PollLoop loop;
      fakes::FakePlatform fake;
      TimedConnectionTable ip;
      // With events, closes go through the real close helper (which ends,
      // and is waited for, when this scope does).
      std::unique_ptr<HelperClosingConnectionTable> helper;
      if (events) {
        helper = std::make_unique<HelperClosingConnectionTable>(ip, HEDGEROW_CLOSE_HELPER_BINARY,
                                                                loop.watcher());
      }
      ConnectionTable& table = helper ? static_cast<ConnectionTable&>(*helper) : ip;
      Platform platform{fake.ui,       fake.process, fake.files,          table,
                        fake.trayIcon, fake.opener,  fake.schemeRegistrar};
      BlockTable blocks;
      MainWindow form(platform, blocks);
      form.start();
      watching =
          bindMainWindowControls(fake.main()).statusPane.text().find(kWatchingAnnouncementsLine) !=
          std::string::npos;
      form.addEntryText("Bench:127.0.0.2");
      fakes::fakeOf(bindMainWindowControls(fake.main()).aggressionSlider)
          .click(static_cast<int>(state.range(0)));
      interval = std::chrono::milliseconds(form.guardTimer().interval());

      const auto start = Clock::now();
      // The window timer: a tick every interval on this (the UI) thread.
      latency = traffic.run(interval, [&](const std::atomic<bool>& done) {
        const double cpuBefore = threadCpuMs();
        auto next = Clock::now();
        while (!done) {
          const auto tickStart = Clock::now();
          // A tick that starts well after its time shows the machine did not
          // run this thread (other load, or a paused virtual CPU): latency
          // the guard cannot help.
          if (tickStart - next > std::chrono::milliseconds(5)) ++lateTicks;
          form.onGuardTimer();
          const double tickMs = TimedConnectionTable::msSince(tickStart);
          tickMsTotal += tickMs;
          tickMsMax = std::max(tickMsMax, tickMs);
          ++ticks;
          next += interval;
          loop.serveUntil(next);
        }
        cpuMs = threadCpuMs() - cpuBefore;
      });
      wallMs = TimedConnectionTable::msSince(start);
      readMsMax = ip.readMsMax;
      closeMsMax = ip.closeMsMax;
    }
    const double helperCpuMs = childrenCpuMs() - childrenBefore;

    state.counters["interval_ms"] = static_cast<double>(interval.count());
    state.counters["watching"] = watching;
    state.counters["aborted"] = latency.aborted;
    state.counters["not_aborted"] = latency.notAborted;
    state.counters["p50_ms"] = latency.p50Ms;
    state.counters["p99_ms"] = latency.p99Ms;
    // The guard's own figure: samples that no machine pause overlapped.
    state.counters["p99_unpaused_ms"] = latency.p99UnpausedMs;
    state.counters["max_unpaused_ms"] = latency.maxUnpausedMs;
    state.counters["samples_paused"] = latency.samplesPaused;
    state.counters["machine_pauses"] = latency.machinePauses;
    state.counters["machine_paused_ms"] = latency.machinePausedMs;
    state.counters["tick_mean_ms"] = ticks ? tickMsTotal / ticks : 0.0;
    state.counters["tick_max_ms"] = tickMsMax;
    state.counters["late_ticks"] = lateTicks;
    state.counters["read_max_ms"] = readMsMax;
    state.counters["close_max_ms"] = closeMsMax;
    state.counters["max_ms"] = latency.maxMs;
    // CPU as a share of one core over the run: the guard's thread, and the
    // close helper (with events).
    state.counters["guard_cpu_percent"] = wallMs > 0 ? cpuMs / wallMs * 100 : 0.0;
    state.counters["helper_cpu_percent"] = wallMs > 0 ? helperCpuMs / wallMs * 100 : 0.0;
  }
}
BENCHMARK(BM_ConnectToAbortUnderChurn)
    ->ArgNames({"aggression", "events"})
    ->ArgsProduct({{100, 90, 50, 5}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// What the machine itself gives under the same churn and pauses: four
// sleeping processes woken in turn, as many as a close through the close
// helper wakes (the helper, the program, the helper, the connection's
// owner). A p99 here near the guard's says that its tail is the machine's.
void BM_FourWakeUpsUnderChurn(benchmark::State& state) {
  static const bool ownNamespace = testing::enterOwnNetworkNamespace();
  if (!ownNamespace) {
    state.SkipWithError("needs a network namespace of its own (run as root)");
    return;
  }
  bench::LoopbackTraffic traffic("127.0.0.2", "127.0.0.3");
  const auto interval =
      std::chrono::milliseconds(intervalForAggression(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    const bench::AbortLatency latency = traffic.wakeRing(interval, 4);
    state.counters["interval_ms"] = static_cast<double>(interval.count());
    state.counters["p50_ms"] = latency.p50Ms;
    state.counters["p99_ms"] = latency.p99Ms;
    state.counters["max_ms"] = latency.maxMs;
    state.counters["p99_unpaused_ms"] = latency.p99UnpausedMs;
  }
}
BENCHMARK(BM_FourWakeUpsUnderChurn)
    ->ArgName("aggression")
    ->Arg(100)
    ->Arg(90)
    ->Arg(50)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace hedgerow
