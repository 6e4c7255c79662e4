/*
 * Wraps a ConnectionTable so that listing passes straight through, while closing and announcements
 * of new connections go through a separate helper program. The helper is spawned with posix_spawn
 * and gets descriptor 3 of a SOCK_SEQPACKET socketpair. Each request carries a sequence number;
 * await reads datagrams until the answer with that number arrives, keeping in pending_ any
 * connection notice that arrives meanwhile, and readAnnouncements later hands those to the
 * listener. A loopback listening socket, the beacon, checks that announcements really arrive:
 * probe connections to it are matched by their client port and swallowed rather than announced.
 * When the helper cannot start, a CloseHelperProblem records why, closeHelperAdvice turns it into
 * shell commands, and closingPossible retries the start after kRetryAfter.
 */
#include "platform/linux/helper_closing_connection_table.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/linux/close_helper/conntrack_filter.h"
#include "platform/linux/sock_diag_connection_table.h"

#ifndef HEDGEROW_CLOSE_HELPER_FROM_PROGRAM
// The helper's path relative to the program's directory, unless the build defines another.
#define HEDGEROW_CLOSE_HELPER_FROM_PROGRAM "../libexec/hedgerow/hedgerow-close-helper"
#endif

namespace hedgerow {
namespace {

// The descriptor number on which the helper finds its end of the channel.
constexpr int kHelperChannel = 3;
// A start that ended in a problem is tried again only this long after it.
constexpr std::chrono::seconds kRetryAfter{5};
// Milliseconds a probe's connect may take; on loopback it takes far less.
constexpr int kProbeConnectWait = 100;

bool exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// The path as one shell word, so that the advice can be pasted as it stands.
std::string shellWord(const std::string& text) {
  // Text made only of these characters stays as it is; anything else is single-quoted with each
  // quote written as '\'': "/opt/my app" becomes '/opt/my app', and an empty text becomes ''.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("/._-+,:@%").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

}  // namespace

std::string closeHelperPath(const std::string& programDirectory) {
  const std::string installed = programDirectory + "/" + HEDGEROW_CLOSE_HELPER_FROM_PROGRAM;
  const std::string beside = programDirectory + "/" + kCloseHelperName;
  // The installed location wins unless only the copy beside the program exists; when neither
  // exists, the installed path is returned, so the advice names where an install puts the helper.
  if (!exists(installed) && exists(beside)) return beside;
  return installed;
}

bool installedProgram(const std::string& programDirectory) {
  return exists(programDirectory + "/" + HEDGEROW_CLOSE_HELPER_FROM_PROGRAM);
}

std::string closeHelperAdvice(CloseHelperProblem problem, const std::string& helperPath,
                              const CloseHelperSetup& setup, const std::string& detail) {
  const std::string path = shellWord(helperPath);
  const std::string group = kCloseHelperGroup;
  const std::string user = shellWord(setup.userName);
  const std::string start = "Hedgerow cannot close connections: ";
  const std::string relogin = "; then log out and in again, so that the group takes effect";
  // Missing and Broken return their own text. NotPermitted returns early only when the helper is
  // already set up for the group and the user is either not listed or was listed after logging in;
  // every other case falls through to the full setup command.
  switch (problem) {
    case CloseHelperProblem::Missing:
      return start + "its close helper " + path +
             " is missing. Install Hedgerow with its helper (sudo cmake --install on the build "
             "folder, or the hedgerow package)";
    case CloseHelperProblem::Broken:
      return start + "its close helper " + path + " did not start as it should (" + detail +
             "). Install Hedgerow again";
    case CloseHelperProblem::NotPermitted:
      if (setup.installedForGroup) {
        if (!setup.userListed) {
          return start + "only members of the group " + group + " may run its close helper " +
                 path + ". Fix it with: sudo usermod -aG " + group + " " + user + relogin;
        }
        if (!setup.processInGroup) {
          return start + "you were added to the group " + group +
                 " after logging in. Log out and in again";
        }
      }
      break;
    case CloseHelperProblem::NoCapability:
      break;
  }
  // Set the helper up as an install does; the group first, then owner and
  // mode, the capability last (a change of owner clears it).
  std::string command = "sudo groupadd -f --system " + group;
  if (!setup.userListed) command += " && sudo usermod -aG " + group + " " + user;
  command += " && sudo chown root:" + group + " " + path + " && sudo chmod 0750 " + path +
             " && sudo setcap cap_net_admin+ep " + path;
  // For NotPermitted with the user already listed, the advice is the groupadd, chown, chmod and
  // setcap chain, with no usermod and no request to log in again.
  const std::string what = problem == CloseHelperProblem::NoCapability
                               ? "its close helper " + path + " lacks the CAP_NET_ADMIN capability"
                               : "you may not run its close helper " + path;
  return start + what + ". Fix it with: " + command + (setup.userListed ? "" : relogin);
}

HelperClosingConnectionTable::HelperClosingConnectionTable(ConnectionTable& table,
                                                           std::string helperPath,
                                                           WatchDescriptor watchDescriptor)
    : table_(table),
      helperPath_(std::move(helperPath)),
      watchDescriptor_(std::move(watchDescriptor)) {}

// stop closes the channel and reaps the helper; each watch is reset before the descriptor it
// watches is closed.
HelperClosingConnectionTable::~HelperClosingConnectionTable() {
  stop();
  wakeWatch_.reset();
  if (wake_ >= 0) ::close(wake_);
  if (beacon_ >= 0) ::close(beacon_);
}

// Listing connections and activity go straight to the wrapped table; only closing and
// announcements use the helper.
Outcome HelperClosingConnectionTable::snapshot(std::vector<Connection>& connections) {
  return table_.snapshot(connections);
}

Outcome HelperClosingConnectionTable::snapshotOfRemotes(const std::vector<RemoteRange>& remotes,
                                                        std::vector<Connection>& connections) {
  return table_.snapshotOfRemotes(remotes, connections);
}

ConnectionActivity HelperClosingConnectionTable::activity() {
  return table_.activity();
}

// Closing the channel is what tells the helper to end: the helper is then polled up to 100 times,
// 10 ms apart, and killed if it is still running. A waitpid error other than EINTR, such as
// ECHILD, counts as ended.
void HelperClosingConnectionTable::stop() {
  channelWatch_.reset();
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
  // This check keeps kill and waitpid away from -1 and 0, which name whole groups of processes.
  if (helper_ > 0) {
    // The helper ends at the end of its channel; one that hangs is ended.
    for (int tries = 0; tries < 100; ++tries) {
      const pid_t done = ::waitpid(helper_, nullptr, WNOHANG);
      if (done == helper_ || (done < 0 && errno != EINTR)) {
        helper_ = -1;
        return;
      }
      ::usleep(10000);
    }
    ::kill(helper_, SIGKILL);
    ::waitpid(helper_, nullptr, 0);
    helper_ = -1;
  }
}

// Spawns the helper on one end of a socketpair, waits for its Ready greeting, then sets up the
// channel watch. Once a capable helper greets, start also clears the pending probe so that the
// next checkAnnouncements passes. It re-sends Watch when a listener is set and re-sends the
// announced ranges when there are any.
void HelperClosingConnectionTable::start() {
  stop();
  // started_ and lastStart_ are set before anything can fail, so closingPossible waits kRetryAfter
  // before the next try.
  started_ = true;
  lastStart_ = std::chrono::steady_clock::now();
  problem_.reset();
  detail_.clear();
  if (!exists(helperPath_)) {
    problem_ = CloseHelperProblem::Missing;
    return;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    problem_ = CloseHelperProblem::Broken;
    detail_ = std::strerror(errno);
    return;
  }
  // dup2 onto the same number would leave close-on-exec set.
  int childEnd = ends[1];
  if (childEnd == kHelperChannel) {
    // Moved to 4 or above, so the child's dup2 onto 3 makes a real copy, which drops
    // close-on-exec.
    childEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kHelperChannel + 1);
    ::close(ends[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, kHelperChannel);
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // The helper gets these four signals at their default action and starts with an empty signal
  // mask, whatever this process ignores or blocks.
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Its own process group: a Ctrl-C meant for Hedgerow does not end it first.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string program = helperPath_;
  char* argv[] = {program.data(), nullptr};
  // The helper starts with no environment variables.
  char* environment[] = {nullptr};
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, helperPath_.c_str(), &actions, &attributes, argv, environment);
  // childEnd is closed next whether the spawn worked or not, so the helper holds the only copy and
  // its exit shows as end of file on channel_.
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(childEnd);
  if (error != 0) {
    ::close(ends[0]);
    // EACCES or EPERM, as when the user is outside the group of a 0750 helper, means NotPermitted;
    // ENOENT means Missing; anything else means Broken.
    problem_ = error == EACCES || error == EPERM ? CloseHelperProblem::NotPermitted
               : error == ENOENT                 ? CloseHelperProblem::Missing
                                                 : CloseHelperProblem::Broken;
    detail_ = std::strerror(error);
    return;
  }
  channel_ = ends[0];
  helper_ = pid;
  // Room for the longest request, should the system's default be smaller
  // (the kernel doubles what it is given, and reports the doubled size).
  const int room = static_cast<int>(2 * kLongestCloseRequest);
  int current = 0;
  socklen_t currentLength = sizeof(current);
  if (::getsockopt(channel_, SOL_SOCKET, SO_SNDBUF, &current, &currentLength) == 0 &&
      current < 2 * room) {
    ::setsockopt(channel_, SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
  }
  // The greeting carries sequence 0, which nextSequence never hands out, so no answer to a request
  // can be taken for it.
  const std::optional<CloseAnswer> ready = await(0);
  if (!ready || ready->kind != CloseAnswerKind::Ready) {
    problem_ = CloseHelperProblem::Broken;
    detail_ = detail_.empty() ? "no greeting" : detail_;
    stop();
    return;
  }
  // A helper without the capability is kept running; closingPossible reports the problem and
  // starts the helper afresh after kRetryAfter.
  if (ready->refusal == Refusal::PrivilegeMissing) {
    problem_ = CloseHelperProblem::NoCapability;
    detail_ = ready->reason;
    return;
  }
  if (watchDescriptor_) {
    channelWatch_ = watchDescriptor_(channel_, [this] { readAnnouncements(); });
  }
  // The last probe went to the helper that ended.
  probePort_.reset();
  if (listener_) {
    // A helper started afresh watches again; what opened meanwhile was not
    // announced.
    ConnectionNotice lost;
    lost.kind = ConnectionNotice::Kind::Lost;
    // A Lost notice tells the listener that connections opened while no helper was watching went
    // unannounced; askToWatch then subscribes the new helper.
    keep(lost);
    askToWatch();
  }
  // Should this fail, every connection is announced, which costs only
  // wake-ups; the next announceOnly says why.
  if (!ends_.empty() && channel_ >= 0) askToAnnounceOnly();
}

// Waits at most kAnswerWait in all. Connection notices that arrive first are kept for the
// listener, and answers with another sequence are skipped. End of file, a timeout or an unreadable
// datagram gives nothing, with detail_ saying which.
std::optional<CloseAnswer> HelperClosingConnectionTable::await(std::uint32_t sequence) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  // One byte more than the longest answer, so with MSG_TRUNC a longer datagram never reaches the
  // parsers looking as if it fitted.
  char buffer[kLongestCloseAnswer + 1];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      detail_ = "no answer in time";
      return std::nullopt;
    }
    pollfd waiting{channel_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout loops back to the deadline check, which then ends the wait.
    if (ready <= 0) continue;
    const ssize_t got = ::recv(channel_, buffer, sizeof(buffer), MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      detail_ = "it ended";
      return std::nullopt;
    }
    const std::size_t length = std::min(static_cast<std::size_t>(got), sizeof(buffer));
    if (const auto notice = parseConnectionNotice(std::string_view(buffer, length))) {
      keep(*notice);
      continue;
    }
    const auto answer = parseCloseAnswer(std::string_view(buffer, length));
    if (!answer) {
      detail_ = "an answer it could not read";
      return std::nullopt;
    }
    // A late answer to a request given up on.
    if (answer->sequence != sequence) continue;
    return answer;
  }
}

// Starts the helper on first use, and again when a problem is stored and kRetryAfter has passed: a
// start that fails at 0 s is reported from memory at 3 s and tried again at 5 s. Broken yields
// failed; every other problem yields privilegeMissing.
Outcome HelperClosingConnectionTable::closingPossible() {
  if (!started_ || (problem_ && std::chrono::steady_clock::now() - lastStart_ >= kRetryAfter)) {
    start();
  }
  if (!problem_) return Outcome::done();
  const std::string advice = closeHelperAdvice(*problem_, helperPath_, setup(), detail_);
  return *problem_ == CloseHelperProblem::Broken ? Outcome::failed(advice)
                                                 : Outcome::privilegeMissing(advice);
}

Outcome HelperClosingConnectionTable::close(const Connection& connection) {
  const ConnectionToken& token = connection.token;
  // The helper destroys sockets by cookie, so a connection without one cannot be named.
  if (token.identity == 0) return Outcome::failed("the connection has no socket cookie");
  if (!closingPossible().ok()) {
    // closingPossible fails only while problem_ is set, so problem_ can be read here.
    switch (*problem_) {
      case CloseHelperProblem::Missing:
        return Outcome::privilegeMissing("the close helper is missing");
      case CloseHelperProblem::NotPermitted:
        return Outcome::privilegeMissing("the close helper may not be run by this user");
      case CloseHelperProblem::NoCapability:
        return Outcome::privilegeMissing("the close helper lacks CAP_NET_ADMIN");
      case CloseHelperProblem::Broken:
        return Outcome::failed("the close helper did not start (" + detail_ + ")");
    }
  }
  CloseRequest request;
  request.sequence = nextSequence();
  request.localAddress = connection.localAddress;
  request.localPort = connection.localPort;
  request.remoteAddress = connection.remoteAddress;
  request.remotePort = connection.remotePort;
  request.interfaceIndex = token.scope;
  request.cookie = token.identity;
  request.mappedIpv6 = token.variant == SockDiagConnectionTable::kMappedIpv6;
  const std::string bytes = encodeCloseRequest(request);
  // The request is parsed back with parseCloseRequest, and one it rejects fails here without being
  // sent.
  if (!parseCloseRequest(bytes)) {
    // Ports or addresses of 0 name no connection the helper would close.
    return Outcome::failed("the connection is not one that can be closed");
  }
  const std::optional<CloseAnswer> answer = ask(request, bytes);
  if (!answer) return Outcome::failed("the close helper did not answer (" + detail_ + ")");
  switch (answer->kind) {
    case CloseAnswerKind::Closed:
      return Outcome::done();
    case CloseAnswerKind::AlreadyGone:
      return Outcome::alreadyGone();
    case CloseAnswerKind::Refused:
      if (answer->refusal == Refusal::PrivilegeMissing) {
        return Outcome::privilegeMissing(answer->reason);
      }
      return Outcome::failed(answer->reason);
    // Ready and Watching are answers to other kinds of request.
    case CloseAnswerKind::Ready:
    case CloseAnswerKind::Watching:
      break;
  }
  return Outcome::failed("the close helper answered out of turn");
}

// MSG_NOSIGNAL turns a send to an ended helper into an EPIPE error instead of a SIGPIPE. Any
// failure stops the helper and clears started_, so the next closingPossible starts it again at
// once rather than after kRetryAfter.
std::optional<CloseAnswer> HelperClosingConnectionTable::ask(const CloseRequest& request,
                                                             const std::string& bytes) {
  ssize_t sent = -1;
  do {
    sent = ::send(channel_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  std::optional<CloseAnswer> answer;
  if (sent == static_cast<ssize_t>(bytes.size())) {
    answer = await(request.sequence);
  } else {
    detail_ = std::strerror(errno);
  }
  if (!answer) {
    // Started afresh at the next close; detail_ keeps why.
    stop();
    started_ = false;
  }
  return answer;
}

// Skips 0, the greeting's number: after 0xffffffff comes 1.
std::uint32_t HelperClosingConnectionTable::nextSequence() {
  return ++sequence_ == 0 ? ++sequence_ : sequence_;
}

// The order matters. The eventfd and its watch exist before any notice is kept, and the helper
// runs before listener_ is set. listener_ is set before askToWatch, so a helper restarted after a
// failed ask watches too. The probe at the end fails unless the helper's announcement of a fresh
// loopback connection arrives within kProbeWait.
Outcome HelperClosingConnectionTable::watchNewConnections(ConnectionAnnouncements& listener) {
  if (!watchDescriptor_) return Outcome::failed("nothing here can hear announcements");
  if (wake_ < 0) {
    // Without the eventfd, keep only queues, and notices wait for the next channel event.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ >= 0) wakeWatch_ = watchDescriptor_(wake_, [this] { readAnnouncements(); });
  }
  if (!closingPossible().ok()) {
    return Outcome::failed("the close helper cannot work here, see above");
  }
  const Outcome beacon = openBeacon();
  if (!beacon.ok()) return beacon;
  // Set once the helper runs: from now on a helper started afresh watches too.
  listener_ = &listener;
  const Outcome asked = askToWatch();
  if (!asked.ok()) return asked;
  return probeAnnouncements();
}

Outcome HelperClosingConnectionTable::askToWatch() {
  CloseRequest request;
  request.kind = CloseRequestKind::Watch;
  request.sequence = nextSequence();
  const std::optional<CloseAnswer> answer = ask(request, encodeCloseRequest(request));
  if (!answer) return Outcome::failed("the close helper did not answer (" + detail_ + ")");
  if (answer->kind == CloseAnswerKind::Watching) return Outcome::done();
  return Outcome::failed("the close helper cannot watch new connections: " + answer->reason);
}

namespace {

// One end of a loopback TCP connection, with address and port in host order, the order in which
// they are compared with notices.
struct LoopbackEnd {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

std::optional<LoopbackEnd> nameOf(int socket) {
  sockaddr_in name{};
  socklen_t length = sizeof(name);
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&name), &length) != 0) return std::nullopt;
  return LoopbackEnd{ntohl(name.sin_addr.s_addr), ntohs(name.sin_port)};
}

void closeWithReset(int socket) {
  // Linger on with a zero timeout makes close send a reset and drop the socket at once, with no
  // TIME_WAIT.
  const linger now{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
  ::close(socket);
}

// Takes whatever waits at the beacon off its queue, with a reset.
void clearBeacon(int beacon) {
  // The beacon is non-blocking, so this stops once its queue is empty.
  for (int accepted; (accepted = ::accept4(beacon, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    closeWithReset(accepted);
  }
}

// One connection from 127.0.0.1 to the beacon, taken off the beacon's queue
// and closed at both ends with a reset at once, so that nothing of it stays
// in the table and no scan ever sees it. Its client end, or nothing with
// errno set. Waits a moment at most, even when others fill the beacon's queue.
std::optional<LoopbackEnd> probeConnection(int beacon, std::uint16_t beaconPort) {
  // Emptied first so the probe finds room in the beacon's backlog of 8.
  clearBeacon(beacon);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (client < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(beaconPort);
  bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd waiting{client, POLLOUT, 0};
    int error = ETIMEDOUT;
    socklen_t length = sizeof(error);
    // Waits kProbeConnectWait ms at most; on a timeout the error stays ETIMEDOUT.
    if (::poll(&waiting, 1, kProbeConnectWait) == 1) {
      ::getsockopt(client, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    connected = error == 0;
    errno = error;
  }
  const std::optional<LoopbackEnd> made = connected ? nameOf(client) : std::nullopt;
  // errno is saved across clearBeacon and close, so the caller's strerror reports the connect's
  // error.
  const int error = errno;
  clearBeacon(beacon);
  closeWithReset(client);
  errno = error;
  return made;
}

}  // namespace

Outcome HelperClosingConnectionTable::openBeacon() {
  // Opened once; the beacon stays open until the destructor closes it.
  if (beacon_ >= 0) return Outcome::done();
  const int beacon = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  // Port 0 leaves the choice to the kernel; nameOf reads back the port it chose.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::optional<LoopbackEnd> listening;
  if (beacon >= 0 && ::bind(beacon, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::listen(beacon, 8) == 0) {
    listening = nameOf(beacon);
  }
  if (!listening) {
    const int error = errno;
    if (beacon >= 0) ::close(beacon);
    return Outcome::failed(
        std::string("could not listen on 127.0.0.1 to see that new connections are announced: ") +
        std::strerror(error));
  }
  beacon_ = beacon;
  beaconPort_ = listening->port;
  return Outcome::done();
}

Outcome HelperClosingConnectionTable::probeAnnouncements() {
  const auto probe = probeConnection(beacon_, beaconPort_);
  if (!probe) {
    return Outcome::failed(std::string("could not make a loopback connection to try it: ") +
                           std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + kProbeWait;
  char buffer[kLongestCloseAnswer + 1];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || channel_ < 0) break;
    pollfd waiting{channel_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = ::recv(channel_, buffer, sizeof(buffer), MSG_DONTWAIT | MSG_TRUNC);
    if (got <= 0) continue;
    const std::size_t length = std::min(static_cast<std::size_t>(got), sizeof(buffer));
    const auto notice = parseConnectionNotice(std::string_view(buffer, length));
    if (!notice) continue;  // a late answer
    if (notice->kind == ConnectionNotice::Kind::NewConnection &&
        notice->sourceAddress == probe->address && notice->sourcePort == probe->port &&
        notice->destinationAddress == INADDR_LOOPBACK && notice->destinationPort == beaconPort_) {
      return Outcome::done();
    }
    keep(*notice);
  }
  return Outcome::failed(
      "connection tracking is off here (no firewall rule uses it), so the system announces no "
      "new connections");
}

Outcome HelperClosingConnectionTable::announceOnly(const std::vector<RemoteRange>& ends) {
  std::vector<AddressRange> ranges;
  ranges.reserve(ends.size());
  for (const RemoteRange& end : ends) ranges.push_back({end.first, end.last});
  // None asks for no connection at all; to the helper none means every one.
  // No connection has 0.0.0.0 at either end.
  if (ranges.empty()) ranges.push_back({0, 0});
  // ends_ is stored before the helper is checked, so a start that succeeds later sends these
  // ranges.
  ends_ = coarsenRanges(std::move(ranges), kMostAnnouncedRanges);
  if (!closingPossible().ok()) {
    return Outcome::failed("the close helper cannot work here, see above");
  }
  return askToAnnounceOnly();
}

Outcome HelperClosingConnectionTable::askToAnnounceOnly() {
  // The beacon's address and port go with the ranges, and checkAnnouncements depends on probes to
  // the beacon being announced.
  const Outcome beacon = openBeacon();
  if (!beacon.ok()) return beacon;
  CloseRequest request;
  request.kind = CloseRequestKind::AnnounceOnly;
  request.sequence = nextSequence();
  request.ranges = ends_;
  request.beaconAddress = INADDR_LOOPBACK;
  request.beaconPort = beaconPort_;
  const std::optional<CloseAnswer> answer = ask(request, encodeCloseRequest(request));
  if (!answer) return Outcome::failed("the close helper did not answer (" + detail_ + ")");
  if (answer->kind == CloseAnswerKind::Watching) return Outcome::done();
  return Outcome::failed("the close helper announces every new connection: " + answer->reason);
}

Outcome HelperClosingConnectionTable::checkAnnouncements() {
  if (!listener_) return Outcome::failed("new connections are not watched");
  // Reading first counts any notice of the last probe that has already arrived, and notices a
  // helper that has ended.
  readWaiting();
  if (channel_ < 0 && !closingPossible().ok()) {
    return Outcome::failed("the close helper stopped, so new connections are not announced (" +
                           detail_ + ")");
  }
  const bool announced = !probePort_ || probeSeen_;
  // Cleared before probing, so a failed probe leaves nothing to be missed at the next call.
  probePort_.reset();
  const auto probe = probeConnection(beacon_, beaconPort_);
  if (probe) {
    probePort_ = probe->port;
    probeSeen_ = false;
  }
  if (!announced) {
    return Outcome::failed(
        "new connections are no longer announced (connection tracking may have been switched "
        "off)");
  }
  if (!probe) {
    return Outcome::failed(
        std::string("could not make a loopback connection to see that new connections are "
                    "announced: ") +
        std::strerror(errno));
  }
  return Outcome::done();
}

// Swallows every notice of a connection to the beacon, whether this program made it or not, and
// marks the current probe as seen when its client port matches. A Lost marks the probe seen too,
// since the gap has already been told; the Lost still goes to the listener.
bool HelperClosingConnectionTable::fromBeacon(const ConnectionNotice& notice) {
  if (notice.kind == ConnectionNotice::Kind::Lost) {
    probeSeen_ = true;
    return false;
  }
  // A beaconPort_ of 0 means no beacon is open yet, so no notice comes from it.
  if (beaconPort_ == 0 || notice.destinationAddress != INADDR_LOOPBACK ||
      notice.destinationPort != beaconPort_) {
    return false;
  }
  if (probePort_ && notice.sourceAddress == INADDR_LOOPBACK && notice.sourcePort == *probePort_) {
    probeSeen_ = true;
  }
  return true;
}

// Drains the non-blocking channel until EAGAIN. End of file means the helper ended: it is stopped,
// started_ is cleared so the next closingPossible restarts it, and a Lost is kept.
void HelperClosingConnectionTable::readWaiting() {
  char buffer[kLongestCloseAnswer + 1];
  while (channel_ >= 0) {
    const ssize_t got = ::recv(channel_, buffer, sizeof(buffer), MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;
    if (got == 0) {
      // The helper ended. The next close starts it again (and it watches
      // again); until then the guard's scans find what was not announced.
      stop();
      started_ = false;
      ConnectionNotice lost;
      lost.kind = ConnectionNotice::Kind::Lost;
      keep(lost);
      return;
    }
    const std::size_t length = std::min(static_cast<std::size_t>(got), sizeof(buffer));
    // Anything else is a late answer to a request given up on.
    if (const auto notice = parseConnectionNotice(std::string_view(buffer, length))) keep(*notice);
  }
}

// Beacon notices are dropped and the rest are queued in arrival order. The eventfd is written only
// when no reading loop runs, since a running loop empties pending_ before it stops.
void HelperClosingConnectionTable::keep(const ConnectionNotice& notice) {
  if (fromBeacon(notice)) return;
  pending_.push_back(notice);
  // While the loop is reading, it tells what is kept before it stops.
  if (wake_ >= 0 && !reading_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof(one));
  }
}

// Nothing is told before listener_ is set; a Lost becomes lost(), and any other notice becomes
// announced() with its four address fields.
void HelperClosingConnectionTable::tell(const ConnectionNotice& notice) {
  if (!listener_) return;
  if (notice.kind == ConnectionNotice::Kind::Lost) {
    listener_->lost();
    return;
  }
  listener_->announced(
      {notice.sourceAddress, notice.sourcePort, notice.destinationAddress, notice.destinationPort});
}

// reading_ guards against re-entry: should tell lead to a close, await keeps the notices it meets
// in pending_, and this same loop tells them. The eventfd is read once to reset its count. The
// channel is read only when pending_ is empty, so kept notices come out first, in order.
void HelperClosingConnectionTable::readAnnouncements() {
  // What a close asked on the way reads comes to the loop below.
  if (reading_) return;
  reading_ = true;
  if (wake_ >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof(count));
  }
  for (;;) {
    if (pending_.empty()) readWaiting();
    if (pending_.empty()) break;
    const ConnectionNotice notice = pending_.front();
    pending_.pop_front();
    tell(notice);
  }
  reading_ = false;
}

// userListed is set when the user is named among the group's members or has it as primary group.
// processInGroup is set when this process's effective or supplementary groups hold it.
// installedForGroup is set when the helper is owned by root and the group with mode exactly 0750,
// setuid and sticky bits included. Without the group, all three stay false.
CloseHelperSetup HelperClosingConnectionTable::setup() const {
  CloseHelperSetup setup;
  const uid_t uid = ::getuid();
  const passwd* user = ::getpwuid(uid);
  setup.userName = user ? user->pw_name : std::to_string(uid);
  const group* helperGroup = ::getgrnam(kCloseHelperGroup);
  if (!helperGroup) return setup;
  const gid_t gid = helperGroup->gr_gid;
  for (char** member = helperGroup->gr_mem; member && *member; ++member) {
    if (setup.userName == *member) setup.userListed = true;
  }
  if (user && user->pw_gid == gid) setup.userListed = true;
  // getgroups(0) returns the count; a negative result from either call is taken as no groups.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(count, 0)));
  setup.processInGroup =
      ::getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end();
  struct stat status {};
  setup.installedForGroup = ::stat(helperPath_.c_str(), &status) == 0 && status.st_uid == 0 &&
                            status.st_gid == gid && (status.st_mode & 07777) == 0750;
  return setup;
}

// Without a stored problem, the advice is the one for a missing capability.
std::string HelperClosingConnectionTable::privilegeAdvice(const std::string&) const {
  return closeHelperAdvice(problem_.value_or(CloseHelperProblem::NoCapability), helperPath_,
                           setup(), detail_);
}

}  // namespace hedgerow
