// The connection table of a Hedgerow that does not run as root: it reads the
// table itself (a sock_diag dump needs no privilege) and asks its close
// helper (hedgerow-close-helper, which alone holds CAP_NET_ADMIN) to close a
// connection. The helper is started on first need with an empty environment
// and one end of a socket pair, and ends when the program does.
// Not thread-safe: one user at a time (the user-interface thread, which must
// stay the thread that started the helper: the helper ends with it).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/connection_table.h"
#include "platform/linux/close_helper/close_protocol.h"

namespace hedgerow {

// The group whose members may run the close helper.
inline constexpr const char* kCloseHelperGroup = "hedgerow";
inline constexpr const char* kCloseHelperName = "hedgerow-close-helper";

// Where the program at programDirectory finds its helper: installed, in
// programDirectory/HEDGEROW_CLOSE_HELPER_FROM_PROGRAM (bin/../libexec/
// hedgerow/); in a build tree or a copied folder, beside the program. The
// first that exists; the installed place when neither does. Never PATH.
std::string closeHelperPath(const std::string& programDirectory);

// Whether the program at programDirectory is an installed one: its helper
// is in the installed place.
bool installedProgram(const std::string& programDirectory);

// What keeps the helper from closing, as closingPossible finds it.
enum class CloseHelperProblem {
  Missing,       // no file at the helper's path
  NotPermitted,  // the user may not run it
  NoCapability,  // it runs, but without CAP_NET_ADMIN
  Broken,        // it did not start or answer as it should
};

// How the helper file and the user stand, for the advice.
struct CloseHelperSetup {
  std::string userName;
  bool installedForGroup = false;  // owned by root and the group, mode 0750
  bool userListed = false;         // the group lists the user
  bool processInGroup = false;     // this process has the group already
};

// The status pane's sentence: what is wrong and the one command that fixes
// it, with the path quoted so that it pastes.
std::string closeHelperAdvice(CloseHelperProblem problem, const std::string& helperPath,
                              const CloseHelperSetup& setup, const std::string& detail);

// A descriptor being watched for something to read, for as long as the
// object lives.
class DescriptorWatch {
 public:
  virtual ~DescriptorWatch() = default;
};

// How the table reaches the program's event loop: calls readable (on the
// user-interface thread) whenever descriptor has something to read. Qt's
// loop in the program, a poll loop in tests.
using WatchDescriptor =
    std::function<std::unique_ptr<DescriptorWatch>(int descriptor, std::function<void()> readable)>;

class HelperClosingConnectionTable : public ConnectionTable {
 public:
  // Reads go to table (which must outlive this); closes to the helper at
  // helperPath. Without watchDescriptor no announcements can be heard.
  HelperClosingConnectionTable(ConnectionTable& table, std::string helperPath,
                               WatchDescriptor watchDescriptor = {});
  // Closes the channel, so the helper ends, and reaps it.
  ~HelperClosingConnectionTable() override;
  HelperClosingConnectionTable(const HelperClosingConnectionTable&) = delete;
  HelperClosingConnectionTable& operator=(const HelperClosingConnectionTable&) = delete;

  Outcome snapshot(std::vector<Connection>& connections) override;
  Outcome snapshotOfRemotes(const std::vector<RemoteRange>& remotes,
                            std::vector<Connection>& connections) override;
  // Asks the helper; Done, AlreadyGone, PrivilegeMissing (the helper cannot
  // be run or lacks the capability) or Failed (no answer in time, say; the
  // helper is then started afresh). While the helper cannot close, a new
  // start is tried at most every few seconds, so a fix made while Hedgerow
  // runs takes effect without a restart.
  Outcome close(const Connection& connection) override;
  ConnectionActivity activity() override;
  // Looked up by the table, which needs no privilege for it.
  Outcome find(std::uint32_t localAddress, std::uint16_t localPort, std::uint32_t remoteAddress,
               std::uint16_t remotePort, std::vector<Connection>& found) override {
    return table_.find(localAddress, localPort, remoteAddress, remotePort, found);
  }
  // Starts the helper if need be: Done when it holds CAP_NET_ADMIN,
  // otherwise PrivilegeMissing (or Failed) with closeHelperAdvice.
  Outcome closingPossible() override;
  std::string privilegeAdvice(const std::string& programPath) const override;
  // Asks the helper to pass on the kernel's connection-tracking events for
  // new connections, then makes one loopback connection of its own to see
  // that they come: tracking runs only where a firewall rule uses it. Done
  // when the probe was announced; otherwise why not. The helper keeps
  // watching either way (and again after a restart, which counts as lost
  // announcements), so events that start to come later are still told.
  Outcome watchNewConnections(ConnectionAnnouncements& listener) override;
  // Has the helper attach a filter to its watch, so that the kernel drops
  // the events of connections with neither end in ends (joined, and
  // coarsened beyond kMostAnnouncedRanges) before the helper wakes. A helper
  // started afresh is told the ends again after its watch request.
  Outcome announceOnly(const std::vector<RemoteRange>& ends) override;
  // Probes through a listening socket on 127.0.0.1 that stays open for the
  // table's life (the beacon), whose connections the filter always lets
  // through. Never waits for an announcement: the answer is about the probe
  // the call before made, read meanwhile by the event loop or by this call
  // (a loss told since counts as announced: the probe may have been among
  // what was lost). A helper that ended is started afresh first.
  Outcome checkAnnouncements() override;

  // How long an answer may take.
  static constexpr std::chrono::milliseconds kAnswerWait{3000};
  // How long the probe's announcement may take.
  static constexpr std::chrono::milliseconds kProbeWait{250};

 private:
  // Starts the helper and reads its Ready; sets problem_ when it fails.
  void start();
  void stop();
  // The helper's answer to request sequence. Announcements read on the way
  // wait in pending_ for the event loop.
  std::optional<CloseAnswer> await(std::uint32_t sequence);
  // Sends request (as bytes) and awaits its answer; without one, the helper
  // is stopped, to be started afresh, and detail_ says why.
  std::optional<CloseAnswer> ask(const CloseRequest& request, const std::string& bytes);
  std::uint32_t nextSequence();
  Outcome askToWatch();
  // Sends ends_ and the beacon to the helper.
  Outcome askToAnnounceOnly();
  // Opens the beacon, once.
  Outcome openBeacon();
  Outcome probeAnnouncements();
  // Whether notice is of a connection to the beacon, which is never told
  // (and may be the outstanding probe's).
  bool fromBeacon(const ConnectionNotice& notice);
  // Keeps every message waiting on the channel, without waiting for more.
  void readWaiting();
  // Reads and tells every announcement waiting; what the event loop runs.
  void readAnnouncements();
  // Keeps one read on the way to an answer, and asks the loop to tell it.
  void keep(const ConnectionNotice& notice);
  void tell(const ConnectionNotice& notice);
  CloseHelperSetup setup() const;

  ConnectionTable& table_;
  std::string helperPath_;
  int channel_ = -1;
  pid_t helper_ = -1;
  std::uint32_t sequence_ = 0;
  std::optional<CloseHelperProblem> problem_;
  std::string detail_;
  bool started_ = false;
  std::chrono::steady_clock::time_point lastStart_;

  WatchDescriptor watchDescriptor_;
  ConnectionAnnouncements* listener_ = nullptr;
  std::unique_ptr<DescriptorWatch> channelWatch_;
  // Wakes the loop for announcements read while waiting for an answer.
  int wake_ = -1;
  std::unique_ptr<DescriptorWatch> wakeWatch_;
  std::deque<ConnectionNotice> pending_;
  bool reading_ = false;

  // What announceOnly was given last (none: every connection).
  std::vector<AddressRange> ends_;
  int beacon_ = -1;
  std::uint16_t beaconPort_ = 0;
  // The client port of checkAnnouncements' last probe, and whether it (or
  // a loss) was announced since.
  std::optional<std::uint16_t> probePort_;
  bool probeSeen_ = false;
};

}  // namespace hedgerow
