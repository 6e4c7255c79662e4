#include "poll_loop.h"

#include <poll.h>

#include <memory>
#include <utility>
#include <vector>

namespace hedgerow::testing {

class PollLoop::Watch : public DescriptorWatch {
 public:
  Watch(PollLoop& loop, int id) : loop_(loop), id_(id) {}
  ~Watch() override { loop_.watched_.erase(id_); }

 private:
  PollLoop& loop_;
  int id_;
};

WatchDescriptor PollLoop::watcher() {
  return [this](int descriptor, std::function<void()> readable) {
    const int id = nextId_++;
    watched_[id] = Watched{descriptor, std::move(readable)};
    return std::unique_ptr<DescriptorWatch>(std::make_unique<Watch>(*this, id));
  };
}

bool PollLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                        const std::function<void()>& between) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::vector<int> ids;
    std::vector<pollfd> descriptors;
    for (const auto& [id, watched] : watched_) {
      ids.push_back(id);
      descriptors.push_back(pollfd{watched.descriptor, POLLIN, 0});
    }
    ::poll(descriptors.data(), descriptors.size(), 1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (descriptors[i].revents == 0) continue;
      // A call may end other watches, or its own.
      const auto found = watched_.find(ids[i]);
      if (found == watched_.end()) continue;
      const std::function<void()> readable = found->second.readable;
      readable();
    }
    if (between) between();
  }
  return true;
}

}  // namespace hedgerow::testing
