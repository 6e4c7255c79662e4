// Connect-to-abort latency of the guard on the real system while other
// connections open and close all the time (so the connection count hardly
// moves): 300 blocked loopback connections, each timed from connect() to the
// moment its owner sees the abort. The guard's ticks run on this thread as
// the window timer would run them. Needs a network namespace of its own
// (root): it destroys sockets.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "../tests/linux/netns_support.h"
#include "app/main_window.h"
#include "fakes/fake_platform.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlockedConnections = 300;

sockaddr_in listenOn(const char* address, int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &local.sin_addr);
  socklen_t length = sizeof(local);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), length);
  ::listen(fd, 4096);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  return local;
}

int connectTo(const sockaddr_in& remote) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closes with a reset, so that the churn leaves no TIME_WAIT rows behind.
void closeAtOnce(int fd) {
  const linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
  ::close(fd);
}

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

// Watches for the spans in which this machine runs nothing on time: a thread
// that sleeps a millisecond at a time and wakes far later saw a pause of the
// whole machine (a busy virtual host stops its virtual CPUs for tens of
// milliseconds). A latency sample that overlaps such a span measures the host,
// not the guard. A pause of only the guard's CPU goes unseen here, so the
// samples left are, if anything, too slow.
class PauseWatcher {
 public:
  using Span = std::pair<Clock::time_point, Clock::time_point>;

  PauseWatcher()
      : thread_([this] {
          while (!stop_) {
            const auto before = Clock::now();
            std::this_thread::sleep_for(kStep);
            const auto after = Clock::now();
            if (after - before > kStep + kThreshold) {
              const std::lock_guard lock(mutex_);
              pauses_.emplace_back(before + kStep, after);
            }
          }
        }) {}
  ~PauseWatcher() { finish(); }

  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<Span> pauses() {
    const std::lock_guard lock(mutex_);
    return pauses_;
  }

 private:
  static constexpr auto kStep = std::chrono::milliseconds(1);
  static constexpr auto kThreshold = std::chrono::milliseconds(3);
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Span> pauses_;
  std::thread thread_;
};

double percentileOf(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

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

  int blockedListener = -1, churnListener = -1;
  const sockaddr_in blocked = listenOn("127.0.0.2", blockedListener);
  const sockaddr_in churn = listenOn("127.0.0.3", churnListener);

  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::vector<PauseWatcher::Span> samples;  // connect() .. abort seen
    PauseWatcher watcher;
    int notAborted = 0;

    // Keeps 20 connections open, replacing one every millisecond.
    std::thread churner([&] {
      std::deque<int> open;
      while (!done) {
        const int client = connectTo(churn);
        if (client >= 0) open.push_back(client);
        const int server = ::accept(churnListener, nullptr, nullptr);
        if (server >= 0) closeAtOnce(server);
        if (open.size() > 20) {
          closeAtOnce(open.front());
          open.pop_front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      for (int fd : open) closeAtOnce(fd);
    });

    std::thread victim([&] {
      std::mt19937 random(1);
      std::uniform_int_distribution<int> pauseUs(0, 2 * static_cast<int>(interval.count()) * 1000);
      for (int i = 0; i < kBlockedConnections; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        const auto start = Clock::now();
        const int fd = connectTo(blocked);
        if (fd < 0) continue;
        const timeval patience{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        const int error = errno;
        if (got < 0 && error == ECONNABORTED) {
          samples.emplace_back(start, Clock::now());
        } else {
          ++notAborted;
        }
        ::close(fd);
        const int server = ::accept4(blockedListener, nullptr, nullptr, SOCK_NONBLOCK);
        if (server >= 0) ::close(server);
      }
      done = true;
    });

    // The window timer: a tick every interval on this (the UI) thread.
    auto next = Clock::now();
    double tickMsTotal = 0, tickMsMax = 0;
    int ticks = 0, lateTicks = 0;
    while (!done) {
      const auto tickStart = Clock::now();
      // A tick that starts well after its time shows the machine did not run
      // this thread (other load, or a paused virtual CPU): latency the guard
      // cannot help.
      if (tickStart - next > std::chrono::milliseconds(5)) ++lateTicks;
      form.onGuardTimer();
      const double tickMs =
          std::chrono::duration<double, std::milli>(Clock::now() - tickStart).count();
      tickMsTotal += tickMs;
      tickMsMax = std::max(tickMsMax, tickMs);
      ++ticks;
      next += interval;
      std::this_thread::sleep_until(next);
    }
    victim.join();
    churner.join();
    watcher.finish();

    const std::vector<PauseWatcher::Span> pauses = watcher.pauses();
    std::vector<double> latenciesMs, unpausedMs;
    for (const auto& [start, end] : samples) {
      const double ms = std::chrono::duration<double, std::milli>(end - start).count();
      latenciesMs.push_back(ms);
      const bool paused = std::any_of(pauses.begin(), pauses.end(), [&](const auto& pause) {
        return pause.first < end && pause.second > start;
      });
      if (!paused) unpausedMs.push_back(ms);
    }
    double pausedMs = 0;
    for (const auto& [from, to] : pauses)
      pausedMs += std::chrono::duration<double, std::milli>(to - from).count();

    state.counters["interval_ms"] = static_cast<double>(interval.count());
    state.counters["aborted"] = static_cast<double>(latenciesMs.size());
    state.counters["not_aborted"] = notAborted;
    state.counters["p50_ms"] = percentileOf(latenciesMs, 0.50);
    state.counters["p99_ms"] = percentileOf(latenciesMs, 0.99);
    // The guard's own figure: samples that no machine pause overlapped.
    state.counters["p99_unpaused_ms"] = percentileOf(unpausedMs, 0.99);
    state.counters["max_unpaused_ms"] = percentileOf(unpausedMs, 1.0);
    state.counters["samples_paused"] = static_cast<double>(latenciesMs.size() - unpausedMs.size());
    state.counters["machine_pauses"] = static_cast<double>(pauses.size());
    state.counters["machine_paused_ms"] = pausedMs;
    state.counters["tick_mean_ms"] = ticks ? tickMsTotal / ticks : 0.0;
    state.counters["tick_max_ms"] = tickMsMax;
    state.counters["late_ticks"] = lateTicks;
    state.counters["read_max_ms"] = ip.readMsMax;
    state.counters["close_max_ms"] = ip.closeMsMax;
    state.counters["max_ms"] = percentileOf(latenciesMs, 1.0);
  }
  ::close(blockedListener);
  ::close(churnListener);
}
BENCHMARK(BM_ConnectToAbortUnderChurn)
    ->ArgName("aggression")
    ->Arg(100)
    ->Arg(90)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace hedgerow
