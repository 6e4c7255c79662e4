/*
 * Serves watched descriptors with poll on the calling thread. watcher hands out a function that
 * stores a descriptor and its callback in watched_ under a fresh id and returns a Watch, whose
 * destruction erases that id again. runUntil and serveUntil both loop over serveOnce, which polls
 * a snapshot of the watched descriptors and calls the callback of each ready one that is still
 * registered.
 */
#include "poll_loop.h"

#include <poll.h>

#include <memory>
#include <utility>
#include <vector>

namespace hedgerow::testing {

class PollLoop::Watch : public DescriptorWatch {
 public:
  Watch(PollLoop& loop, int id) : loop_(loop), id_(id) {}
  // Erases by id, so the loop must still exist when a watch is destroyed.
  ~Watch() override { loop_.watched_.erase(id_); }

 private:
  PollLoop& loop_;
  int id_;
};

WatchDescriptor PollLoop::watcher() {
  return [this](int descriptor, std::function<void()> readable) {
    // Ids only grow and are never reused, so a stale id from a snapshot cannot reach a newer
    // watch.
    const int id = nextId_++;
    watched_[id] = Watched{descriptor, std::move(readable)};
    return std::unique_ptr<DescriptorWatch>(std::make_unique<Watch>(*this, id));
  };
}

// done is checked before each poll, so a condition that already holds returns true without
// polling; the 1 ms poll keeps the deadline and between close to time.
bool PollLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                        const std::function<void()>& between) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    serveOnce(1);
    if (between) between();
  }
  return true;
}

void PollLoop::serveUntil(std::chrono::steady_clock::time_point until) {
  for (;;) {
    // Rounded up so that 0.3 ms left becomes 1 ms instead of 0, which would end the loop before
    // the time given.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    serveOnce(static_cast<int>(left.count()));
  }
}

void PollLoop::serveOnce(int timeout) {
  // Ids are kept alongside the pollfds because callbacks may change watched_ while the results are
  // being served.
  std::vector<int> ids;
  std::vector<pollfd> descriptors;
  for (const auto& [id, watched] : watched_) {
    ids.push_back(id);
    descriptors.push_back(pollfd{watched.descriptor, POLLIN, 0});
  }
  // On timeout or error nothing is served.
  if (::poll(descriptors.data(), descriptors.size(), timeout) <= 0) return;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (descriptors[i].revents == 0) continue;
    // A call may end other watches, or its own.
    const auto found = watched_.find(ids[i]);
    if (found == watched_.end()) continue;
    // Copied before the call, so the callback survives even when it ends its own watch.
    const std::function<void()> readable = found->second.readable;
    readable();
  }
}

}  // namespace hedgerow::testing
