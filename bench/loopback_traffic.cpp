/*
 * Builds the load the latency benches run under: two listeners on chosen loopback addresses, a
 * churn thread that connects and resets without pause, and a timed loop of kBlockedConnects steps,
 * either connects that wait for an abort (run) or a byte sent round a ring of forked processes
 * (wakeRing). Both loops start a PauseWatcher and the churner first, set done once their steps are
 * over, join the churner, stop the watcher, and pass the samples and pauses to latencyOf.
 * latencyOf reports percentiles over all samples and over the samples no machine pause touched.
 * Two helpers turn clock and rusage readings into milliseconds.
 */
#include "loopback_traffic.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <random>

namespace hedgerow::bench {
namespace {

// Callers holding microseconds multiply them by 1000 before passing them here.
double msOf(long seconds, long nanoseconds) {
  return static_cast<double>(seconds) * 1e3 + static_cast<double>(nanoseconds) / 1e6;
}

// Binds to port 0 and reads the kernel's chosen port back with getsockname, so the returned
// address is one a client can connect to; fd receives the listener.
sockaddr_in listenOn(const char* address, int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &local.sin_addr);
  socklen_t length = sizeof(local);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), length);
  ::listen(fd, 4096);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  return local;
}

// A failed connect closes its socket, so a failed attempt keeps no descriptor.
int connectTo(const sockaddr_in& remote) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Closes with a reset, so that the churn leaves no TIME_WAIT rows behind.
void closeAtOnce(int fd) {
  // Linger on with a zero timeout makes close send a reset instead of a FIN.
  const linger now{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
  ::close(fd);
}

double msOf(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

// Each pass sleeps kStep and records a pause only when it woke more than kStep + kThreshold (4 ms)
// after it began. The pause runs from when it should have woken to when it did: a sleep begun at t
// that ends at t + 10 ms is stored as [t + 1 ms, t + 10 ms], 9 ms.
PauseWatcher::PauseWatcher()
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

void PauseWatcher::finish() {
  // The thread sees the flag only at its next wake, so finish waits up to about one step; the
  // joinable check makes a second call, as the destructor's, do nothing.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<Span> PauseWatcher::pauses() {
  // Returns a copy taken under the lock, as the thread may still be appending.
  const std::lock_guard lock(mutex_);
  return pauses_;
}

double percentileOf(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  // Nearest rank, no interpolation: index floor(p * n), clamped to n - 1. With 300 values, p =
  // 0.99 gives index 297, and p = 1.0 gives 300, clamped to 299, the maximum.
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

namespace {

// Percentiles of the samples, and of those no machine pause overlapped.
AbortLatency latencyOf(const std::vector<Span>& samples, int notAborted,
                       const std::vector<Span>& pauses) {
  std::vector<double> latenciesMs, unpausedMs;
  for (const auto& [start, end] : samples) {
    const double ms = msOf(end - start);
    latenciesMs.push_back(ms);
    const bool paused = std::any_of(pauses.begin(), pauses.end(), [&](const Span& pause) {
      // Strict comparisons: a pause that ends exactly when a sample starts does not count as
      // overlapping it.
      return pause.first < end && pause.second > start;
    });
    if (!paused) unpausedMs.push_back(ms);
  }
  AbortLatency latency;
  latency.aborted = static_cast<int>(latenciesMs.size());
  latency.notAborted = notAborted;
  latency.p50Ms = percentileOf(latenciesMs, 0.50);
  latency.p99Ms = percentileOf(latenciesMs, 0.99);
  latency.maxMs = percentileOf(latenciesMs, 1.0);
  latency.p99UnpausedMs = percentileOf(unpausedMs, 0.99);
  latency.maxUnpausedMs = percentileOf(unpausedMs, 1.0);
  latency.samplesPaused = static_cast<int>(latenciesMs.size() - unpausedMs.size());
  latency.machinePauses = static_cast<int>(pauses.size());
  for (const auto& [from, to] : pauses) latency.machinePausedMs += msOf(to - from);
  return latency;
}

}  // namespace

// listenOn writes the listener fields; this works because the header declares them, with their -1
// defaults, before blocked_ and churn_, so they are initialised first and not reset afterwards.
LoopbackTraffic::LoopbackTraffic(const char* blockedAddress, const char* churnAddress)
    : blocked_(listenOn(blockedAddress, blockedListener_)),
      churn_(listenOn(churnAddress, churnListener_)) {}

LoopbackTraffic::~LoopbackTraffic() {
  ::close(blockedListener_);
  ::close(churnListener_);
}

AbortLatency LoopbackTraffic::run(
    std::chrono::milliseconds interval,
    const std::function<void(const std::atomic<bool>& done)>& closer) {
  std::atomic<bool> done{false};
  std::vector<Span> samples;  // connect() .. abort seen
  PauseWatcher watcher;
  int notAborted = 0;

  std::thread churner = churn(done);

  std::thread victim([&] {
    std::mt19937 random(1);
    // Waits between connects run from 0 to two intervals, in microseconds: a 5 ms interval gives 0
    // to 10,000 µs. Seed 1 repeats the same waits in every run.
    std::uniform_int_distribution<int> pauseUs(0, 2 * static_cast<int>(interval.count()) * 1000);
    for (int i = 0; i < kBlockedConnects; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
      const auto start = Clock::now();
      const int fd = connectTo(blocked_);
      // A connect that fails counts neither as aborted nor as not aborted, so the two totals can
      // add up to less than kBlockedConnects.
      if (fd < 0) continue;
      // After 2 s without data, recv fails with a timeout error instead of ECONNABORTED, and the
      // connect counts as not aborted.
      const timeval patience{2, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
      char byte;
      const ssize_t got = ::recv(fd, &byte, 1, 0);
      // errno is saved at once, before Clock::now or close can change it.
      const int error = errno;
      if (got < 0 && error == ECONNABORTED) {
        samples.emplace_back(start, Clock::now());
      } else {
        ++notAborted;
      }
      ::close(fd);
      // Takes the server end this connect left queued on the listener, so the backlog does not
      // fill; when there is none, the non-blocking accept returns -1 and the loop goes on.
      const int server = ::accept4(blockedListener_, nullptr, nullptr, SOCK_NONBLOCK);
      if (server >= 0) ::close(server);
    }
    done = true;
  });

  // The closer runs on this thread until done; done, samples and notAborted live on this stack, so
  // both threads are joined before they go.
  closer(done);
  victim.join();
  churner.join();
  watcher.finish();
  return latencyOf(samples, notAborted, watcher.pauses());
}

// Keeps 20 connections open, replacing one every millisecond.
std::thread LoopbackTraffic::churn(const std::atomic<bool>& done) {
  // Each pass connects once, resets the accepted server end at once, and keeps the client end;
  // once more than 20 are kept, the oldest is reset. Every end left open is reset when done turns
  // true.
  return std::thread([this, &done] {
    std::deque<int> open;
    while (!done) {
      const int client = connectTo(churn_);
      if (client >= 0) open.push_back(client);
      const int server = ::accept(churnListener_, nullptr, nullptr);
      if (server >= 0) closeAtOnce(server);
      if (open.size() > 20) {
        closeAtOnce(open.front());
        open.pop_front();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int fd : open) closeAtOnce(fd);
  });
}

AbortLatency LoopbackTraffic::wakeRing(std::chrono::milliseconds interval, int wakeUps) {
  // Socket pair i carries the byte from process i to process i + 1 (process
  // 0 and wakeUps are this one). Made before any thread starts, so that
  // the children forked may run on.
  std::vector<std::array<int, 2>> links(static_cast<std::size_t>(wakeUps));
  for (auto& link : links) ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, link.data());
  std::vector<pid_t> children;
  // Forks wakeUps - 1 children; child i reads link i - 1 and writes link i. With wakeUps 4 the
  // byte goes from this process to children 1, 2 and 3 and back, four wake-ups in all.
  for (int i = 1; i < wakeUps; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int in = links[static_cast<std::size_t>(i - 1)][1];
      const int out = links[static_cast<std::size_t>(i)][0];
      // Only its own ends, so that the ring ends when this process closes.
      for (const auto& link : links) {
        for (const int end : link) {
          if (end != in && end != out) ::close(end);
        }
      }
      char byte;
      // A read of 0 bytes, once the parent closes its ends, ends the loop; _exit skips the exit
      // handlers the child inherited.
      while (::read(in, &byte, 1) == 1 && ::write(out, &byte, 1) == 1) {
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  const int first = links.front()[0];
  const int last = links.back()[1];

  std::atomic<bool> done{false};
  std::vector<Span> samples;
  PauseWatcher watcher;
  std::thread churner = churn(done);
  std::mt19937 random(1);
  std::uniform_int_distribution<int> pauseUs(0, 2 * static_cast<int>(interval.count()) * 1000);
  // Round trips that fail are counted where run counts connects that were not aborted.
  int lost = 0;
  for (int i = 0; i < kBlockedConnects; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    const auto start = Clock::now();
    char byte = 1;
    if (::write(first, &byte, 1) == 1 && ::read(last, &byte, 1) == 1) {
      samples.emplace_back(start, Clock::now());
    } else {
      ++lost;
    }
  }
  done = true;
  churner.join();
  watcher.finish();
  // Closing every end lets each child's read return 0 so that it exits; waitpid then reaps them,
  // after which their CPU time appears in childrenCpuMs.
  for (auto& link : links) {
    ::close(link[0]);
    ::close(link[1]);
  }
  for (const pid_t child : children) ::waitpid(child, nullptr, 0);
  return latencyOf(samples, lost, watcher.pauses());
}

double threadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return msOf(now.tv_sec, now.tv_nsec);
}

double childrenCpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  // RUSAGE_CHILDREN covers only children that have ended and been waited for; user and system time
  // are added, with microseconds scaled to nanoseconds.
  return msOf(usage.ru_utime.tv_sec, usage.ru_utime.tv_usec * 1000) +
         msOf(usage.ru_stime.tv_sec, usage.ru_stime.tv_usec * 1000);
}

}  // namespace hedgerow::bench
