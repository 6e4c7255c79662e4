// Connect-to-abort latency of the guard on the real system while other
// connections open and close all the time (so the connection count hardly
// moves): 300 blocked loopback connections, each timed from connect() to the
// moment its owner sees the abort. The guard's ticks run on this thread as
// the window timer would run them. Needs a network namespace of its own
// (root): it destroys sockets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../tests/linux/netns_support.h"
#include "app/main_window.h"
#include "fakes/fake_platform.h"
#include "loopback_traffic.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

using bench::Clock;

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
  fakes::FakePlatform fake;
  TimedConnectionTable ip;
  Platform platform{fake.ui,       fake.process, fake.files,          ip,
                    fake.trayIcon, fake.opener,  fake.schemeRegistrar};
  BlockTable table;
  MainWindow form(platform, table);
  form.start();
  form.addEntryText("Bench:127.0.0.2");
  fakes::fakeOf(bindMainWindowControls(fake.main()).aggressionSlider)
      .click(static_cast<int>(state.range(0)));
  const auto interval = std::chrono::milliseconds(form.guardTimer().interval());

  bench::LoopbackTraffic traffic("127.0.0.2", "127.0.0.3");
  for (auto _ : state) {
    double tickMsTotal = 0, tickMsMax = 0;
    int ticks = 0, lateTicks = 0;
    // The window timer: a tick every interval on this (the UI) thread.
    const bench::AbortLatency latency = traffic.run(interval, [&](const std::atomic<bool>& done) {
      auto next = Clock::now();
      while (!done) {
        const auto tickStart = Clock::now();
        // A tick that starts well after its time shows the machine did not
        // run this thread (other load, or a paused virtual CPU): latency the
        // guard cannot help.
        if (tickStart - next > std::chrono::milliseconds(5)) ++lateTicks;
        form.onGuardTimer();
        const double tickMs = TimedConnectionTable::msSince(tickStart);
        tickMsTotal += tickMs;
        tickMsMax = std::max(tickMsMax, tickMs);
        ++ticks;
        next += interval;
        std::this_thread::sleep_until(next);
      }
    });

    state.counters["interval_ms"] = static_cast<double>(interval.count());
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
    state.counters["read_max_ms"] = ip.readMsMax;
    state.counters["close_max_ms"] = ip.closeMsMax;
    state.counters["max_ms"] = latency.maxMs;
  }
}
BENCHMARK(BM_ConnectToAbortUnderChurn)
    ->ArgName("aggression")
    ->Arg(100)
    ->Arg(90)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace hedgerow
