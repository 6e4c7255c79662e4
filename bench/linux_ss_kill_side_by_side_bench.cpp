// Hedgerow's guard next to the shell loop an administrator would write
// instead, `while :; do ss -K dst 127.0.0.2/32; sleep <interval>; done`, in
// one run: the same churn, the same 300 blocked loopback connects (the same
// pauses between them) and the same interval, one closer after the other.
// Connection tracking is on throughout (every closer sees the same
// system), so the guard is run twice: polling, and closing as new
// connections are announced. For each: connect-to-abort p50 and p99, blocked
// connects left open, and the CPU time of the closer (the guard's thread and,
// with events, its close helper; the loop's shell with every ss and sleep it
// ran); then the ratios loop / guard. Needs a network namespace of its own
// (root): the closers destroy sockets, and ss -K needs CAP_NET_ADMIN.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "../tests/linux/netns_support.h"
#include "../tests/linux/poll_loop.h"
#include "blocklist/block_table.h"
#include "guard/aggression.h"
#include "guard/guard.h"
#include "loopback_traffic.h"
#include "platform/linux/helper_closing_connection_table.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

using bench::AbortLatency;
using bench::childrenCpuMs;
using bench::Clock;
using bench::threadCpuMs;

constexpr const char* kBlocked = "127.0.0.2";

struct CloserRun {
  AbortLatency latency;
  bool watching = false;  // the guard heard new connections announced
  double cpuMs = 0;
  double wallMs = 0;  // from the first blocked connect to the last abort
};

class SilentListener : public GuardListener {
 public:
  void closed(const std::string&, const std::string&) override {}
  void refused(const std::string&, const std::string&, const std::string&, bool) override {}
};

// The guard as the window runs it: a tick every interval on one thread,
// which serves the close helper's announcements in between. Polling, it
// closes itself (as root); with events, through the real close helper (as a
// program that is not root), whose CPU time counts too.
struct GuardCase {
  const char* name;
  bool events;
};
constexpr GuardCase kGuardCases[] = {
    {"guard", false},
    {"guard_events", true},
};

CloserRun runGuard(bench::LoopbackTraffic& traffic, std::chrono::milliseconds interval,
                   const GuardCase& setUp) {
  CloserRun run;
  const double helperBefore = childrenCpuMs();
  {
    testing::PollLoop loop;
    SockDiagConnectionTable systemTable;
    std::unique_ptr<HelperClosingConnectionTable> helper;
    if (setUp.events) {
      helper = std::make_unique<HelperClosingConnectionTable>(
          systemTable, HEDGEROW_CLOSE_HELPER_BINARY, loop.watcher());
    }
    ConnectionTable& table = helper ? static_cast<ConnectionTable&>(*helper) : systemTable;
    BlockTable blocks;
    addEntryText(blocks, std::string("Bench:") + kBlocked);
    SilentListener listener;
    Guard guard(table, blocks, listener);
    run.watching = setUp.events && guard.watchNewConnections().ok();
    const auto start = Clock::now();
    run.latency = traffic.run(interval, [&](const std::atomic<bool>& done) {
      const double cpuBefore = threadCpuMs();
      auto next = Clock::now();
      while (!done) {
        guard.tick();
        next += interval;
        loop.serveUntil(next);
      }
      run.cpuMs = threadCpuMs() - cpuBefore;
    });
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // The helper has ended and been waited for.
  run.cpuMs += childrenCpuMs() - helperBefore;
  return run;
}

// The shell loop, in a process group of its own. It ends at the next pause
// between commands once told, so that every ss and sleep it started has been
// waited for and counts in its CPU time.
CloserRun runShellLoop(bench::LoopbackTraffic& traffic, std::chrono::milliseconds interval) {
  char seconds[16];
  std::snprintf(seconds, sizeof(seconds), "%.3f", static_cast<double>(interval.count()) / 1e3);
  const std::string script = std::string("trap 'exit 0' TERM; exec >/dev/null 2>&1; ") +
                             "while :; do ss -K dst " + kBlocked + "/32; sleep " + seconds +
                             "; done";
  CloserRun run;
  const auto start = Clock::now();
  run.latency = traffic.run(interval, [&](const std::atomic<bool>& done) {
    const double cpuBefore = childrenCpuMs();
    const pid_t loop = ::fork();
    if (loop == 0) {
      ::setpgid(0, 0);
      ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (loop < 0) return;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(loop, SIGTERM);
    int status = 0;
    ::waitpid(loop, &status, 0);
    run.cpuMs = childrenCpuMs() - cpuBefore;
  });
  run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return run;
}

void report(benchmark::State& state, const std::string& closer, const CloserRun& run) {
  state.counters[closer + "_p50_ms"] = run.latency.p50Ms;
  state.counters[closer + "_p99_ms"] = run.latency.p99Ms;
  state.counters[closer + "_p99_unpaused_ms"] = run.latency.p99UnpausedMs;
  state.counters[closer + "_left_open"] = run.latency.notAborted;
  state.counters[closer + "_cpu_ms"] = run.cpuMs;
  if (run.watching) state.counters[closer + "_watching"] = 1;
  // The closer's CPU time as a share of one core over the run.
  state.counters[closer + "_cpu_percent"] = run.wallMs > 0 ? run.cpuMs / run.wallMs * 100 : 0.0;
}

double ratio(double x, double y) {
  return y > 0 ? x / y : 0.0;
}

void BM_GuardBesideShellLoopOfSsKill(benchmark::State& state) {
  static const bool ownNamespace = testing::enterOwnNetworkNamespace();
  if (!ownNamespace) {
    state.SkipWithError("needs a network namespace of its own (run as root)");
    return;
  }
  testing::stopTrackingConnections();
  state.counters["tracking"] = testing::trackConnections();
  const auto interval =
      std::chrono::milliseconds(intervalForAggression(static_cast<int>(state.range(0))));
  bench::LoopbackTraffic traffic(kBlocked, "127.0.0.3");
  for (auto _ : state) {
    state.counters["interval_ms"] = static_cast<double>(interval.count());
    const CloserRun loop = runShellLoop(traffic, interval);
    report(state, "ss_loop", loop);
    for (const GuardCase& guardCase : kGuardCases) {
      const CloserRun guard = runGuard(traffic, interval, guardCase);
      const std::string name = guardCase.name;
      report(state, name, guard);
      // How many times the loop's figure the guard's is: above 1, the loop
      // costs more or waits longer.
      state.counters["cpu_ss_loop_per_" + name] = ratio(loop.cpuMs, guard.cpuMs);
      state.counters["p50_ss_loop_per_" + name] = ratio(loop.latency.p50Ms, guard.latency.p50Ms);
      state.counters["p99_ss_loop_per_" + name] = ratio(loop.latency.p99Ms, guard.latency.p99Ms);
    }
  }
}
BENCHMARK(BM_GuardBesideShellLoopOfSsKill)
    ->ArgName("aggression")
    ->Arg(90)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace hedgerow
