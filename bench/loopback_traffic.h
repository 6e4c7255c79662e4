// What the latency benches do to the real system while a closer runs: a
// churn of loopback connections that keeps the connection count nearly
// still, and 300 connects to a blocked loopback address, each timed from
// connect() to the moment its owner sees the abort. Needs a network
// namespace of its own: the closers destroy sockets.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace hedgerow::bench {

using Clock = std::chrono::steady_clock;
using Span = std::pair<Clock::time_point, Clock::time_point>;

// Watches for the spans in which this machine runs nothing on time: a thread
// that sleeps a millisecond at a time and wakes far later saw a pause of the
// whole machine (a busy virtual host stops its virtual CPUs for tens of
// milliseconds). A latency sample that overlaps such a span measures the host,
// not the closer. A pause of only the closer's CPU goes unseen here, so the
// samples left are, if anything, too slow.
class PauseWatcher {
 public:
  PauseWatcher();
  ~PauseWatcher() { finish(); }
  void finish();
  std::vector<Span> pauses();

 private:
  static constexpr auto kStep = std::chrono::milliseconds(1);
  static constexpr auto kThreshold = std::chrono::milliseconds(3);
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Span> pauses_;
  std::thread thread_;
};

// CPU time in milliseconds: of the calling thread, and of the children this
// process has started and waited for (a close helper that has ended, say).
double threadCpuMs();
double childrenCpuMs();

// The value below which a share p of values lies (0 for none).
double percentileOf(std::vector<double> values, double p);

// Connect-to-abort times of one run, in milliseconds.
struct AbortLatency {
  int aborted = 0;
  int notAborted = 0;  // blocked connects still open after 2 s, or ended otherwise
  double p50Ms = 0, p99Ms = 0, maxMs = 0;
  // The same over the samples no machine pause overlapped.
  double p99UnpausedMs = 0, maxUnpausedMs = 0;
  int samplesPaused = 0;
  int machinePauses = 0;
  double machinePausedMs = 0;
};

class LoopbackTraffic {
 public:
  static constexpr int kBlockedConnects = 300;

  // Listens on blockedAddress (the closer's target) and churnAddress
  // (dotted quads inside 127.0.0.0/8).
  LoopbackTraffic(const char* blockedAddress, const char* churnAddress);
  ~LoopbackTraffic();
  LoopbackTraffic(const LoopbackTraffic&) = delete;
  LoopbackTraffic& operator=(const LoopbackTraffic&) = delete;

  // Runs the churn and the blocked connects (paused at random, 0 to two
  // intervals apart, the same sequence in every run) on threads of their
  // own, and closer on the calling thread; closer must return soon after
  // done turns true, which it does once the last blocked connect has ended.
  AbortLatency run(std::chrono::milliseconds interval,
                   const std::function<void(const std::atomic<bool>& done)>& closer);

  // The floor under any closer that works through sleeping processes, on
  // this machine at this moment: the same churn and the same pauses, and
  // instead of each blocked connect, one byte passed around a ring of
  // processes that each sleep until it comes, timed until it is back, so
  // that wakeUps processes are woken in turn (the closing through the close
  // helper takes four: the helper, the program, the helper, the owner).
  AbortLatency wakeRing(std::chrono::milliseconds interval, int wakeUps);

 private:
  std::thread churn(const std::atomic<bool>& done);
  int blockedListener_ = -1;
  int churnListener_ = -1;
  sockaddr_in blocked_{};
  sockaddr_in churn_{};
};

}  // namespace hedgerow::bench
