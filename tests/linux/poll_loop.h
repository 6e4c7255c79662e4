// A stand-in for the program's event loop in the Linux tests and benches:
// descriptors watched through a WatchDescriptor are served by poll on the
// calling thread, as Qt's loop serves them in the program.
#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "platform/linux/helper_closing_connection_table.h"

namespace hedgerow::testing {

class PollLoop {
 public:
  PollLoop() = default;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  // What HelperClosingConnectionTable is given; the loop must outlive every
  // watch it makes.
  WatchDescriptor watcher();

  // Serves readable descriptors until done() holds or limit has passed;
  // returns done(). Between polls, between() runs (a guard tick, say).
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                const std::function<void()>& between = {});

  // Serves readable descriptors as they come until the time given, sleeping
  // in poll in between: the loop between two timer ticks.
  void serveUntil(std::chrono::steady_clock::time_point until);

 private:
  struct Watched {
    int descriptor;
    std::function<void()> readable;
  };
  class Watch;

  // Polls once, for at most timeout milliseconds, and serves what is ready.
  void serveOnce(int timeout);

  std::map<int, Watched> watched_;
  int nextId_ = 0;
};

}  // namespace hedgerow::testing
