// The real close helper binary, and the program's side that starts it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_support.h"
#include "netns_support.h"
#include "platform/linux/close_helper/close_protocol.h"
#include "platform/linux/helper_closing_connection_table.h"
#include "platform/linux/sock_diag_connection_table.h"

namespace hedgerow {
namespace {

using testing::carriesData;
using testing::connectTo;
using testing::Listener;
using testing::listenOn;
using testing::LoopbackConnection;
using testing::readOutcome;

// The helper binary's path, set by the HEDGEROW_CLOSE_HELPER_BINARY macro; RunningHelper and the
// table tests all start this one file.
const std::string kHelper = HEDGEROW_CLOSE_HELPER_BINARY;
// Used as both user and group id when a child drops privilege, so those runs have none of root's
// rights.
constexpr uid_t kNobody = 65534;

// The client end of connection as the table lists it, token and all.
std::optional<Connection> listedClientEnd(const Listener& listener,
                                          const LoopbackConnection& connection) {
  // Reads the live socket table, so the Connection returned carries the token (scope, identity,
  // variant) that requestFor copies into a close request. A failed snapshot is recorded as a
  // failure, but the loop still scans what was gathered.
  SockDiagConnectionTable table;
  std::vector<Connection> connections;
  EXPECT_TRUE(table.snapshot(connections).ok());
  for (const Connection& c : connections) {
    // The loopback helpers hold ports in network order, so both are converted with ntohs. Matching
    // the client's port as local and the listener's as remote picks the client end, not the server
    // end of the same connection.
    if (c.localPort == ntohs(connection.clientPort) && c.remotePort == ntohs(listener.port)) {
      return c;
    }
  }
  // No entry matched; callers assert on the result before dereferencing it.
  return std::nullopt;
}

// Interface index and cookie come from the table's token. The mapped flag is set only for the
// kMappedIpv6 variant, and it selects family byte 6 instead of 4 in the encoding.
CloseRequest requestFor(const Connection& connection, std::uint32_t sequence) {
  CloseRequest request;
  request.sequence = sequence;
  request.localAddress = connection.localAddress;
  request.localPort = connection.localPort;
  request.remoteAddress = connection.remoteAddress;
  request.remotePort = connection.remotePort;
  request.interfaceIndex = connection.token.scope;
  request.cookie = connection.token.identity;
  request.mappedIpv6 = connection.token.variant == SockDiagConnectionTable::kMappedIpv6;
  return request;
}

// Only kind and sequence are set; the protocol tests require every other byte of a watch to be
// zero.
CloseRequest watchRequest(std::uint32_t sequence) {
  CloseRequest request;
  request.kind = CloseRequestKind::Watch;
  request.sequence = sequence;
  return request;
}

// The helper started by hand, as Hedgerow starts it: channel on descriptor 3,
// empty environment; optionally as another user, with one more open
// descriptor that it must not keep, or with a channel that holds only a few
// unread messages.
class RunningHelper {
 public:
  // The defaults give a helper run as root, holding only its channel, with the channel's default
  // send buffer.
  explicit RunningHelper(std::optional<uid_t> user = std::nullopt, bool extraDescriptor = false,
                         int channelSendBuffer = 0) {
    int ends[2];
    // SOCK_SEQPACKET keeps message boundaries, so each recv yields exactly one answer or notice.
    // SOCK_CLOEXEC keeps both ends out of the exec'd helper; dup2 onto descriptor 3 makes a copy
    // without that flag, so only that copy survives the exec.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    if (channelSendBuffer > 0) {
      // A small send buffer on the helper's end limits how many unread messages can queue toward
      // the test; the full-channel test relies on this.
      EXPECT_EQ(::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &channelSendBuffer,
                             sizeof(channelSendBuffer)),
                0);
    }
    // pipe gives descriptors without close-on-exec, so the copy at 7 survives the exec, and only
    // the helper itself can close it.
    int leak[2] = {-1, -1};
    if (extraDescriptor) {
      EXPECT_EQ(::pipe(leak), 0);
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      // The group is dropped before the user, because once the user is no longer root setgid would
      // be refused. Exit codes 120 to 122 tell which step failed in the child, and 127 that execve
      // failed.
      if (user && (::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(120);
      if (::dup2(ends[1], 3) != 3) ::_exit(121);
      if (extraDescriptor && ::dup2(leak[0], 7) != 7) ::_exit(122);
      char* argv[] = {const_cast<char*>(kHelper.c_str()), nullptr};
      char* environment[] = {nullptr};
      ::execve(kHelper.c_str(), argv, environment);
      ::_exit(127);
    }
    ::close(ends[1]);
    // The parent drops its copies of the pipe so that the helper holds the only open read end.
    if (extraDescriptor) {
      ::close(leak[0]);
      ::close(leak[1]);
    }
    // The test keeps ends[0]; ends[1] is now open only in the helper, so closing channel_ is what
    // the helper sees as the end of its channel.
    channel_ = ends[0];
  }
  // Closing the channel first lets the helper see its peer go and exit, so the wait can reap it.
  // waitForExit sets pid_ to -1, so a test that already waited is not waited for again.
  ~RunningHelper() {
    endChannel();
    if (pid_ > 0) waitForExit();
  }
  pid_t pid() const { return pid_; }

  // One send is one message on this socket. MSG_NOSIGNAL turns a helper that has gone into an
  // error return rather than SIGPIPE, and the assertion fails unless the whole message went out.
  void sendBytes(const std::string& bytes) {
    ASSERT_EQ(::send(channel_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // The next message, answer or notice, waiting at most waitMs for it.
  std::optional<std::string> receiveBytes(int waitMs = 3000) {
    pollfd waiting{channel_, POLLIN, 0};
    // A timeout and a poll error both give nullopt, so callers cannot tell silence from failure.
    if (::poll(&waiting, 1, waitMs) != 1) return std::nullopt;
    // One byte more than the longest answer, so a longer message is cut to a length no valid
    // answer has instead of to one that looks valid.
    char buffer[kLongestCloseAnswer + 1];
    const ssize_t got = ::recv(channel_, buffer, sizeof(buffer), 0);
    // 0 means the helper closed its end.
    if (got <= 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(got));
  }
  // Notices fail parseCloseAnswer, so receiving a notice here also gives nullopt.
  std::optional<CloseAnswer> receive() {
    const auto bytes = receiveBytes();
    if (!bytes) return std::nullopt;
    return parseCloseAnswer(*bytes);
  }
  std::size_t openDescriptors() const {
    // Each entry of /proc/<pid>/fd is one open descriptor; the watch test compares counts to see
    // how many sockets a watch opened.
    const auto folder = std::filesystem::path("/proc") / std::to_string(pid_) / "fd";
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
  }
  void endChannel() {
    // Safe to call twice: channel_ is -1 after the first close.
    if (channel_ >= 0) ::close(channel_);
    channel_ = -1;
  }
  // The exit status, or -1 when it has not ended within a few seconds.
  int waitForExit() {
    // 300 tries, 10 ms apart, wait about three seconds. A helper killed by a signal gets 128 plus
    // the signal number, so it never looks like a clean exit 0.
    for (int tries = 0; tries < 300; ++tries) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int channel_ = -1;
};

TEST(CloseHelper, ClosesExactlyTheNamedConnectionAndRefusesEveryMalformedRequest) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection victim = connectTo(listener);
  // The victim's entry, with its cookie, must be read while the connection is still open.
  const auto end = listedClientEnd(listener, victim);
  ASSERT_TRUE(end);
  RunningHelper helper;
  // The helper sends Ready on its own as soon as it starts, and its refusal says whether it can
  // close; every test reads it before sending requests.
  const auto ready = helper.receive();
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->kind, CloseAnswerKind::Ready);
  EXPECT_EQ(ready->refusal, Refusal::None) << "run as root, the helper may close";

  // Each bad variant copies good, which has sequence 5, and changes one field: byte 1 becomes kind
  // 2, a watch that may not name a connection; byte 2 an unknown family; bytes 24 to 31 a zero
  // cookie.
  const std::string good = encodeCloseRequest(requestFor(*end, 5));
  std::string wrongKind = good;
  wrongKind[1] = 2;
  std::string wrongFamily = good;
  wrongFamily[2] = 9;
  std::string noCookie = good;
  noCookie.replace(24, 8, std::string(8, '\0'));
  CloseRequest otherCookie = requestFor(*end, 6);
  // Still well formed, but it names a cookie one higher than the socket's.
  ++otherCookie.cookie;
  // The bad set also has an empty message, one a byte short, one a byte long and one far past any
  // request's length.
  for (const std::string& bad : {std::string(), good.substr(0, 31), good + "x",
                                 good + std::string(4000, 'x'), wrongKind, wrongFamily, noCookie}) {
    helper.sendBytes(bad);
    const auto answer = helper.receive();
    ASSERT_TRUE(answer) << bad.size();
    EXPECT_EQ(answer->kind, CloseAnswerKind::Refused);
    EXPECT_EQ(answer->refusal, Refusal::BadRequest);
    EXPECT_TRUE(carriesData(victim));
  }
  // A socket cookie that is not the connection's names no socket.
  helper.sendBytes(encodeCloseRequest(otherCookie));
  // The request parses, so it is not BadRequest; no socket has that cookie, so the answer is
  // AlreadyGone.
  EXPECT_EQ(helper.receive()->kind, CloseAnswerKind::AlreadyGone);
  EXPECT_TRUE(carriesData(victim));

  helper.sendBytes(good);
  const auto closed = helper.receive();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->kind, CloseAnswerKind::Closed);
  EXPECT_EQ(closed->sequence, 5u);
  // A read on the client reports ECONNABORTED once the kernel has aborted the socket.
  EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  // The same request again finds no socket, so a repeat yields AlreadyGone, not a second Closed.
  helper.sendBytes(good);
  EXPECT_EQ(helper.receive()->kind, CloseAnswerKind::AlreadyGone);

  helper.endChannel();
  EXPECT_EQ(helper.waitForExit(), 0) << "the end of its channel ends the helper";
}

TEST(CloseHelper, KeepsNoDescriptorButItsChannelAndNoCapabilityButNetworkAdmin) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  // Run as root with the extra pipe end at descriptor 7, which must be missing from the listing
  // below.
  RunningHelper helper(std::nullopt, true);
  // Waiting for Ready means the helper has finished starting before /proc is read.
  ASSERT_TRUE(helper.receive());
  const std::string proc = "/proc/" + std::to_string(helper.pid());
  std::vector<int> open;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
    // The names in the fd folder are the descriptor numbers; sorting them makes the comparison
    // independent of listing order.
    open.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(open.begin(), open.end());
  // 0 to 2 lead to /dev/null, 3 is the channel, 4 its own netlink socket.
  EXPECT_EQ(open, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/0"), "/dev/null");
  std::ifstream status(proc + "/status");
  std::string line;
  std::string effective;
  while (std::getline(status, line)) {
    // The value follows the 7-character label after whitespace, which find_first_not_of skips.
    if (line.starts_with("CapEff:")) effective = line.substr(line.find_first_not_of(" \t", 7));
  }
  // An exact match, so any further effective capability fails the test.
  EXPECT_EQ(effective, "0000000000001000");
}

TEST(CloseHelper, WithoutTheCapabilityItSaysSoAtOnceAndClosesNothing) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection victim = connectTo(listener);
  const auto end = listedClientEnd(listener, victim);
  ASSERT_TRUE(end);
  // Run as nobody, so the helper starts without root's capabilities.
  RunningHelper helper(kNobody);
  const auto ready = helper.receive();
  ASSERT_TRUE(ready) << "the helper did not start as nobody (can nobody read " << kHelper << "?)";
  EXPECT_EQ(ready->kind, CloseAnswerKind::Ready);
  // Even without privilege Ready arrives, carrying the refusal, so the program learns it cannot
  // close before it asks.
  EXPECT_EQ(ready->refusal, Refusal::PrivilegeMissing);
  helper.sendBytes(encodeCloseRequest(requestFor(*end, 1)));
  const auto answer = helper.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, CloseAnswerKind::Refused);
  EXPECT_EQ(answer->refusal, Refusal::PrivilegeMissing);
  EXPECT_TRUE(carriesData(victim));
  // A watch is refused the same way, and the refusal still echoes its sequence.
  helper.sendBytes(encodeCloseRequest(watchRequest(2)));
  const auto watching = helper.receive();
  ASSERT_TRUE(watching);
  EXPECT_EQ(watching->kind, CloseAnswerKind::Refused);
  EXPECT_EQ(watching->refusal, Refusal::PrivilegeMissing);
  EXPECT_EQ(watching->sequence, 2u);
}

// The kernel tracks connections in a namespace only while a ruleset there
// uses tracking: this one, added with nft for the life of the object.
class ConnectionTracking {
 public:
  ConnectionTracking() {
    // The first executable nft in these common locations is used; if none is found nft_ stays
    // empty and nothing is added.
    for (const char* path : {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"}) {
      if (::access(path, X_OK) == 0) {
        nft_ = path;
        break;
      }
    }
    // tableAdded_ is true only for a table this object created, so the destructor never deletes
    // one it did not add. The chain and the rule run only if each step before succeeded, and on_
    // needs all three.
    tableAdded_ = !nft_.empty() && run({"add", "table", "inet", kTable});
    on_ = tableAdded_ &&
          run({"add", "chain", "inet", kTable, "out", "{ type filter hook output priority 0; }"}) &&
          run({"add", "rule", "inet", kTable, "out", "ct", "state", "new", "accept"});
  }
  ~ConnectionTracking() {
    // Deleting the table removes its chain and rule too.
    if (tableAdded_) run({"delete", "table", "inet", kTable});
  }
  bool nftFound() const { return !nft_.empty(); }
  bool on() const { return on_; }

 private:
  static constexpr const char* kTable = "hedgerow_test_tracking";
  // arguments is a copy taken by value: the nft path is put first and argv points into the copy's
  // buffers, which live until waitpid returns. execv passes each argument as one word with no
  // shell, so the braced chain spec arrives whole.
  bool run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), nft_);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execv(nft_.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    // A failed fork, an abnormal end or a nonzero exit from nft all count as failure.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
  std::string nft_;
  bool tableAdded_ = false;
  bool on_ = false;
};

// No nft skips the test; nft found but the ruleset refused is a failure, not a skip.
#define SKIP_UNLESS_TRACKING(tracking)                                                     \
  do {                                                                                     \
    if (!(tracking).nftFound())                                                            \
      GTEST_SKIP() << "needs nft (package nftables) to make the kernel track connections"; \
    ASSERT_TRUE((tracking).on()) << "nft could not add a ruleset that tracks connections"; \
  } while (false)

// The notice the helper should send for connection, from the client's own
// addresses.
ConnectionNotice noticeFor(const Listener& listener, const LoopbackConnection& connection) {
  // getsockname gives the client's source address as the kernel bound it. Addresses and ports
  // become host order, matching the notice fields: source address, destination address, source
  // port, destination port.
  sockaddr_in client{};
  socklen_t length = sizeof(client);
  EXPECT_EQ(::getsockname(connection.client.get(), reinterpret_cast<sockaddr*>(&client), &length),
            0);
  return {ConnectionNotice::Kind::NewConnection, ntohl(client.sin_addr.s_addr),
          ntohl(listener.address), ntohs(connection.clientPort), ntohs(listener.port)};
}

TEST(CloseHelper, WatchingItAnnouncesEachNewConnectionAndStillAnswersEveryRequest) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  ConnectionTracking tracking;
  SKIP_UNLESS_TRACKING(tracking);
  RunningHelper helper;
  ASSERT_TRUE(helper.receive());
  // Counted after Ready and before any watch, as the baseline.
  const std::size_t descriptors = helper.openDescriptors();
  // Two watches with distinct sequences; each answer must echo its own.
  for (const std::uint32_t sequence : {11u, 12u}) {
    helper.sendBytes(encodeCloseRequest(watchRequest(sequence)));
    const auto watching = helper.receive();
    ASSERT_TRUE(watching);
    EXPECT_EQ(watching->kind, CloseAnswerKind::Watching) << watching->reason;
    EXPECT_EQ(watching->sequence, sequence);
  }
  // The second watch must reuse the first one's socket.
  EXPECT_EQ(helper.openDescriptors(), descriptors + 1) << "one watch, however often asked";

  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection victim = connectTo(listener);
  // receiveBytes rather than receive, because a notice does not parse as an answer.
  const auto notice = helper.receiveBytes();
  ASSERT_TRUE(notice);
  EXPECT_EQ(parseConnectionNotice(*notice), noticeFor(listener, victim));

  const auto end = listedClientEnd(listener, victim);
  ASSERT_TRUE(end);
  helper.sendBytes(encodeCloseRequest(requestFor(*end, 13)));
  const auto closed = helper.receive();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->kind, CloseAnswerKind::Closed);
  EXPECT_EQ(closed->sequence, 13u);
  // Nothing is expected, so a short 200 ms wait is enough.
  EXPECT_EQ(helper.receiveBytes(200), std::nullopt) << "one notice per connection";
  helper.endChannel();
  EXPECT_EQ(helper.waitForExit(), 0) << "watching, it still ends with its channel";
}

TEST(CloseHelper, AskedToAnnounceOnlySomeRangesItHasTheKernelDropTheRest) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  ConnectionTracking tracking;
  SKIP_UNLESS_TRACKING(tracking);
  RunningHelper helper;
  ASSERT_TRUE(helper.receive());
  // One byte past kLongestCloseRequest, all zero apart from a four-byte header written over its
  // start; it must be refused as BadRequest.
  std::string tooLong(kLongestCloseRequest + 1, '\0');
  tooLong.replace(0, 4, "\x01\x03\x20\x00");
  helper.sendBytes(tooLong);
  EXPECT_EQ(helper.receive()->refusal, Refusal::BadRequest);

  // The beacon listens outside the range below, yet its connections must still be announced.
  const Listener beacon = listenOn("127.0.0.1");
  CloseRequest narrow;
  narrow.kind = CloseRequestKind::AnnounceOnly;
  narrow.sequence = 2;
  // One range of one address; only connections to inside match it.
  narrow.ranges = {{0x7F000002, 0x7F000002}};
  narrow.beaconAddress = ntohl(beacon.address);
  narrow.beaconPort = ntohs(beacon.port);
  // Asked before the watch opens, it narrows the watch when it does.
  helper.sendBytes(encodeCloseRequest(narrow));
  // The answer is Watching even though no watch is open yet.
  EXPECT_EQ(helper.receive()->kind, CloseAnswerKind::Watching);
  helper.sendBytes(encodeCloseRequest(watchRequest(3)));
  EXPECT_EQ(helper.receive()->kind, CloseAnswerKind::Watching);

  const Listener elsewhere = listenOn("127.0.0.3");
  const Listener inside = listenOn("127.0.0.2");
  // elsewhere lies outside the range, so this connection must yield no notice.
  connectTo(elsewhere);
  const LoopbackConnection wanted = connectTo(inside);
  const LoopbackConnection probe = connectTo(beacon);
  // Notices come in connection order: inside's first, then the beacon's, which is announced though
  // outside the ranges.
  EXPECT_EQ(parseConnectionNotice(helper.receiveBytes().value_or("")), noticeFor(inside, wanted));
  EXPECT_EQ(parseConnectionNotice(helper.receiveBytes().value_or("")), noticeFor(beacon, probe));
  // No third notice within 100 ms, so elsewhere's connection was dropped.
  EXPECT_EQ(helper.receiveBytes(100), std::nullopt);

  // No ranges: every connection again.
  narrow.sequence = 4;
  // The same request with an empty range list and a new sequence.
  narrow.ranges.clear();
  helper.sendBytes(encodeCloseRequest(narrow));
  EXPECT_EQ(helper.receive()->kind, CloseAnswerKind::Watching);
  const LoopbackConnection other = connectTo(elsewhere);
  // elsewhere is now announced again.
  EXPECT_EQ(parseConnectionNotice(helper.receiveBytes().value_or("")), noticeFor(elsewhere, other));
}

TEST(CloseHelper, WhenTheChannelIsFullItDropsNoticesAndSaysSoButNeverAnAnswer) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  ConnectionTracking tracking;
  SKIP_UNLESS_TRACKING(tracking);
  // Room for a handful of unread messages only.
  RunningHelper helper(std::nullopt, false, 4096);
  ASSERT_TRUE(helper.receive());
  helper.sendBytes(encodeCloseRequest(watchRequest(1)));
  ASSERT_EQ(helper.receive()->kind, CloseAnswerKind::Watching);

  const Listener listener = listenOn("127.0.0.2");
  constexpr int kConnections = 100;
  // Each connection is announced as it is made and nothing is read, so the notices fill the
  // channel.
  for (int i = 0; i < kConnections; ++i) connectTo(listener);
  const LoopbackConnection victim = connectTo(listener);
  const auto end = listedClientEnd(listener, victim);
  ASSERT_TRUE(end);
  // The pause gives the helper time to fill the channel before the close request goes out.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Sent while the channel is full: its answer waits for room, it is not dropped.
  helper.sendBytes(encodeCloseRequest(requestFor(*end, 21)));

  int newConnections = 0;
  int losses = 0;
  int answers = 0;
  // Read until 500 ms pass with nothing; each message is tried as an answer first and otherwise
  // must parse as a notice.
  while (const auto bytes = helper.receiveBytes(500)) {
    if (const auto answer = parseCloseAnswer(*bytes)) {
      EXPECT_EQ(answer->kind, CloseAnswerKind::Closed);
      EXPECT_EQ(answer->sequence, 21u);
      ++answers;
      continue;
    }
    const auto notice = parseConnectionNotice(*bytes);
    ASSERT_TRUE(notice);
    // The Lost notice marks where the helper began dropping notices.
    if (notice->kind == ConnectionNotice::Kind::Lost) {
      ++losses;
    } else {
      EXPECT_EQ(losses, 0)
          << "every notice after the loss was dropped too, as the channel was full";
      ++newConnections;
    }
  }
  // Exactly one answer and one Lost notice, and some but not all of the connections announced.
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(losses, 1);
  EXPECT_GT(newConnections, 0);
  EXPECT_LT(newConnections, kConnections);

  // With room again, the next connection is announced as usual.
  const LoopbackConnection later = connectTo(listener);
  const auto notice = helper.receiveBytes();
  ASSERT_TRUE(notice);
  EXPECT_EQ(parseConnectionNotice(*notice), noticeFor(listener, later));
}

TEST(CloseHelper, StartedWithoutAChannelItEndsAtOnce) {
  // The child closes descriptor 3, so the helper starts with no channel; stderr goes to /dev/null
  // to keep its message out of the test output.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(3);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 2);
    ::execl(kHelper.c_str(), kHelper.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The helper must exit normally with status 2, not be killed or hang.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

TEST(HelperClosingConnectionTable, ClosesThroughTheHelperAndReadsTheTableItself) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection victim = connectTo(listener);
  const LoopbackConnection bystander = connectTo(listener);
  SockDiagConnectionTable system;
  // The table wraps system and starts the helper at kHelper; done means the helper is able to
  // close.
  HelperClosingConnectionTable table(system, kHelper);
  EXPECT_EQ(table.closingPossible(), Outcome::done());
  const auto end = listedClientEnd(listener, victim);
  ASSERT_TRUE(end);
  std::vector<Connection> connections;
  ASSERT_TRUE(table.snapshot(connections).ok());
  // The wrapper's snapshot must hold the same entry, token included, as the direct read.
  EXPECT_NE(std::find(connections.begin(), connections.end(), *end), connections.end());
  EXPECT_EQ(table.close(*end), Outcome::done());
  EXPECT_EQ(readOutcome(victim.client.get()), "ECONNABORTED");
  // A second connection to the same listener survives the close, so only the named socket was
  // closed.
  EXPECT_TRUE(carriesData(bystander));
  // A repeat close on the same entry is alreadyGone, not done.
  EXPECT_EQ(table.close(*end), Outcome::alreadyGone());
}

// Runs body in a child process as nobody and answers its exit code.
template <typename Body>
int asNobody(Body body) {
  // The child drops group then user; 100 means the drop failed and 200 that the child did not exit
  // normally. _exit skips destructors and exit handlers, so the child never tears down the
  // parent's copied test state. body's result becomes the exit code and must fit in 0 to 255.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(HelperClosingConnectionTable, SaysAtStartWhatKeepsTheHelperFromClosing) {
  SKIP_UNLESS_OWN_NETWORK_NAMESPACE();
  const Listener listener = listenOn("127.0.0.2");
  const LoopbackConnection victim = connectTo(listener);
  const auto end = listedClientEnd(listener, victim);
  ASSERT_TRUE(end);
  std::string folder = (std::filesystem::temp_directory_path() / "hedgerow-helper-XXXXXX").string();
  // mkdtemp fills the X's in place in folder's buffer, so folder then names the folder it created.
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  ::chmod(folder.c_str(), 0755);
  const std::string runnable = folder + "/runnable";
  const std::string forbidden = folder + "/forbidden";
  std::filesystem::copy_file(kHelper, runnable);
  std::filesystem::copy_file(kHelper, forbidden);
  ::chmod(runnable.c_str(), 0755);
  ::chmod(forbidden.c_str(), 0700);
  struct Case {
    std::string helper;
    const char* says;
  };
  // A missing helper, one nobody may not run, and one nobody can run but without the capability;
  // each must give PrivilegeMissing with the right advice and the path.
  const Case cases[] = {
      {folder + "/missing", "is missing"},
      {forbidden, "you may not run its close helper"},
      {runnable, "lacks the CAP_NET_ADMIN capability"},
  };
  for (const Case& c : cases) {
    // Runs in the child as nobody, which builds its own tables there; each failed check returns
    // its own code, 1 to 4, named in the message below.
    const int code = asNobody([&] {
      SockDiagConnectionTable system;
      HelperClosingConnectionTable table(system, c.helper);
      const Outcome possible = table.closingPossible();
      if (possible.kind() != Outcome::Kind::PrivilegeMissing) return 1;
      if (possible.reason().find(c.says) == std::string::npos) return 2;
      if (possible.reason().find(c.helper) == std::string::npos) return 3;
      if (table.close(*end).kind() != Outcome::Kind::PrivilegeMissing) return 4;
      return 0;
    });
    EXPECT_EQ(code, 0) << c.helper << " (1: not PrivilegeMissing, 2: wrong advice, 3: no path, "
                       << "4: close not refused)";
    // The victim survives every case: no refused close touched it.
    EXPECT_TRUE(carriesData(victim));
  }
  std::filesystem::remove_all(folder);
}

TEST(CloseHelperAdvice, GivesTheOneCommandThatFixesWhatIsWrong) {
  struct Case {
    CloseHelperProblem problem;
    CloseHelperSetup setup;
    const char* ends;
  };
  const std::string path = "/usr/libexec/hedgerow/hedgerow-close-helper";
  // The full setup command, expected whenever the case has no ending of its own and
  // setup.userListed holds.
  const std::string fullSetup = "sudo groupadd -f --system hedgerow && sudo chown root:hedgerow " +
                                path + " && sudo chmod 0750 " + path +
                                " && sudo setcap cap_net_admin+ep " + path;
  // The ending expected when the user must first be added to the group.
  const std::string relogin = "; then log out and in again, so that the group takes effect";
  const Case cases[] = {
      {CloseHelperProblem::NotPermitted,
       {"alice", true, false, false},
       "Fix it with: sudo usermod -aG hedgerow alice; then log out and in again, so that the "
       "group takes effect"},
      {CloseHelperProblem::NotPermitted, {"alice", true, true, false}, "Log out and in again"},
      {CloseHelperProblem::NoCapability, {"alice", true, true, true}, ""},
      {CloseHelperProblem::NoCapability, {"alice", false, false, false}, ""},
      {CloseHelperProblem::NotPermitted, {"alice", false, true, true}, ""},
  };
  for (const Case& c : cases) {
    const std::string advice = closeHelperAdvice(c.problem, path, c.setup, "");
    EXPECT_TRUE(advice.starts_with("Hedgerow cannot close connections: ")) << advice;
    // An empty ends means the fallback checks: with userListed the full setup command; otherwise a
    // usermod joined to the chown chain, ending with the relogin advice.
    if (*c.ends) {
      EXPECT_TRUE(advice.ends_with(c.ends)) << advice;
    } else if (c.setup.userListed) {
      EXPECT_TRUE(advice.ends_with("Fix it with: " + fullSetup)) << advice;
    } else {
      EXPECT_NE(advice.find("sudo usermod -aG hedgerow alice && sudo chown"), std::string::npos)
          << advice;
      EXPECT_TRUE(advice.ends_with(relogin)) << advice;
    }
  }
  // A path with a space and an apostrophe must be single-quoted, with each inner quote written as
  // '\''.
  const std::string quoted = closeHelperAdvice(
      CloseHelperProblem::NoCapability, "/opt/o'neil tools/helper", {"bob", true, true, true}, "");
  EXPECT_TRUE(quoted.ends_with("setcap cap_net_admin+ep '/opt/o'\\''neil tools/helper'")) << quoted;
  // With an empty setup, a Missing problem still names the path as missing.
  EXPECT_NE(closeHelperAdvice(CloseHelperProblem::Missing, path, {}, "").find(path + " is missing"),
            std::string::npos);
}

}  // namespace
}  // namespace hedgerow
