// hedgerow-close-helper: the only part of Hedgerow that ever holds
// CAP_NET_ADMIN (from its file capabilities; installed for the group
// "hedgerow" only). Hedgerow starts it with one end of a SOCK_SEQPACKET pair
// as descriptor 3 and sends it requests to close one TCP connection each
// (close_protocol.h), and may ask it to announce every new connection the
// kernel's connection tracking sees, or only those with an end in some
// ranges (the kernel then drops the others before the helper wakes). It
// trusts nothing else: it clears its environment, closes every other
// descriptor it was given, keeps no capability but CAP_NET_ADMIN, checks
// every byte it is sent, and ends when Hedgerow ends.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/close_helper/close_protocol.h"
#include "platform/linux/close_helper/conntrack_watch.h"
#include "platform/linux/close_helper/socket_destroy.h"

namespace {

using namespace hedgerow;

constexpr int kChannel = 3;
// Datagrams read from the watch in one go, so that a flood of new
// connections never keeps a close request waiting long.
constexpr int kWatchReadsPerTurn = 64;

bool channelIsOurs() {
  int type = 0;
  int domain = 0;
  socklen_t length = sizeof(type);
  if (::getsockopt(kChannel, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return false;
  length = sizeof(domain);
  if (::getsockopt(kChannel, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
  return type == SOCK_SEQPACKET && domain == AF_UNIX;
}

// Standard input, output and error become /dev/null, every other descriptor
// but the channel is closed: nothing the starter left open reaches here.
bool keepOnlyTheChannel() {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fd != null && ::dup2(null, fd) != fd) return false;
  }
  if (null > 2) ::close(null);
  if (::close_range(kChannel + 1, ~0u, 0) != 0) {
    const long highest = ::sysconf(_SC_OPEN_MAX);
    for (long fd = kChannel + 1; fd < highest; ++fd) ::close(static_cast<int>(fd));
  }
  return true;
}

// Keeps CAP_NET_ADMIN where it is held (effective and permitted) and nothing
// else: run by root, the helper still holds no more than it needs.
bool holdOnlyNetworkAdmin(bool& held) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned word = CAP_NET_ADMIN / 32;
  const std::uint32_t bit = 1u << (CAP_NET_ADMIN % 32);
  held = (data[word].permitted & bit) != 0;
  __user_cap_data_struct only[_LINUX_CAPABILITY_U32S_3]{};
  if (held) only[word].effective = only[word].permitted = bit;
  if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return false;
  }
  return ::syscall(SYS_capset, &header, only) == 0;
}

// An empty datagram reads as 0 bytes too; only a closed channel hangs up.
bool channelClosed() {
  pollfd channel{kChannel, POLLIN | POLLRDHUP, 0};
  return ::poll(&channel, 1, 0) < 0 || (channel.revents & (POLLHUP | POLLRDHUP)) != 0;
}

bool send(const CloseAnswer& answer) {
  const std::string bytes = encodeCloseAnswer(answer);
  for (;;) {
    if (::send(kChannel, bytes.data(), bytes.size(), MSG_NOSIGNAL) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

CloseAnswer answerFor(int error, std::uint32_t sequence) {
  switch (error) {
    case 0:
      return {CloseAnswerKind::Closed, Refusal::None, sequence, {}};
    case ENOENT:  // no such socket any more
    case ESTALE:  // the addresses now belong to another socket
      return {CloseAnswerKind::AlreadyGone, Refusal::None, sequence, {}};
    case EPERM:
    case EACCES:
      return {CloseAnswerKind::Refused, Refusal::PrivilegeMissing, sequence, std::strerror(error)};
    default:
      return {CloseAnswerKind::Refused, Refusal::Failed, sequence, std::strerror(error)};
  }
}

CloseAnswer watchAnswer(int error, std::uint32_t sequence) {
  if (error == 0) return {CloseAnswerKind::Watching, Refusal::None, sequence, {}};
  const Refusal refusal =
      error == EPERM || error == EACCES ? Refusal::PrivilegeMissing : Refusal::Failed;
  return {CloseAnswerKind::Refused, refusal, sequence,
          std::string("cannot watch new connections: ") + std::strerror(error)};
}

CloseAnswer narrowAnswer(int error, std::uint32_t sequence) {
  if (error == 0) return {CloseAnswerKind::Watching, Refusal::None, sequence, {}};
  return {CloseAnswerKind::Refused, Refusal::Failed, sequence,
          std::string("cannot narrow the announcements: ") + std::strerror(error)};
}

int narrow(int watch, const CloseRequest& request) {
  return narrowNewConnectionWatch(watch, request.ranges,
                                  {request.beaconAddress, request.beaconPort});
}

// Notices go out without ever waiting for Hedgerow, so that a program that
// is slow to read holds up neither the watch nor the answers: a notice the
// channel has no room for is dropped, and Hedgerow hears of the loss before
// any later notice.
class Announcer {
 public:
  bool lossPending() const { return lossPending_; }
  void lose() { lossPending_ = true; }
  // Sends word of the loss if one is pending and the channel takes it now.
  // Returns whether no loss is left untold.
  bool tellLoss() {
    if (lossPending_ && sendNow(encodeConnectionNotice({ConnectionNotice::Kind::Lost}))) {
      lossPending_ = false;
    }
    return !lossPending_;
  }
  void announce(const ConnectionNotice& notice) {
    if (!tellLoss() || !sendNow(encodeConnectionNotice(notice))) lossPending_ = true;
  }

 private:
  static bool sendNow(const std::string& bytes) {
    for (;;) {
      if (::send(kChannel, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
        return true;
      }
      // A channel that has ended is found by the next read from it.
      if (errno != EINTR) return false;
    }
  }
  bool lossPending_ = false;
};

}  // namespace

int main() {
  // No variable of the starter's may steer anything here.
  ::clearenv();
  if (!channelIsOurs()) {
    std::fputs("hedgerow-close-helper: only Hedgerow starts this program\n", stderr);
    return 2;
  }
  bool privileged = false;
  if (!keepOnlyTheChannel() || !holdOnlyNetworkAdmin(privileged)) return 3;
  // Never traced or dumped by the user who started it; ends with its parent
  // thread (the file capabilities cleared what the parent set).
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  if (::getppid() == 1) return 0;

  const int diagSocket = openSockDiagSocket();
  const int openError = diagSocket < 0 ? errno : 0;
  const std::string cannot =
      privileged ? std::string() : "the close helper does not hold CAP_NET_ADMIN";
  if (!send({CloseAnswerKind::Ready, privileged ? Refusal::None : Refusal::PrivilegeMissing, 0,
             cannot})) {
    return 0;
  }
  std::uint32_t netlinkSequence = 0;
  int watch = -1;
  Announcer announcer;
  // The last announce-only request: it holds for a watch opened later too.
  std::optional<CloseRequest> narrowing;
  std::vector<ConnectionNotice> notices;
  std::vector<char> buffer(kLongestCloseRequest + 1);
  for (;;) {
    // Room in the channel matters only while a loss waits to be told; poll
    // skips the watch while it is -1.
    const short channelEvents = announcer.lossPending() ? POLLIN | POLLOUT : POLLIN;
    pollfd waiting[] = {{kChannel, channelEvents, 0}, {watch, POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (waiting[0].revents & POLLOUT) announcer.tellLoss();
    // POLLERR: the kernel dropped events, which the next read reports.
    if (waiting[1].revents & (POLLIN | POLLERR)) {
      notices.clear();
      if (!readNewConnections(watch, kWatchReadsPerTurn, notices)) announcer.lose();
      for (const ConnectionNotice& notice : notices) announcer.announce(notice);
    }
    if ((waiting[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

    // MSG_TRUNC: the length is the datagram's own, so a long one is seen as long.
    const ssize_t got = ::recv(kChannel, buffer.data(), buffer.size(), MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got == 0 && channelClosed())) return 0;  // Hedgerow has ended
    // A datagram longer than the buffer reads as one byte too long.
    const std::string_view bytes(buffer.data(),
                                 std::min(static_cast<std::size_t>(got), buffer.size()));
    std::string problem;
    const auto request = parseCloseRequest(bytes, &problem);
    CloseAnswer answer;
    if (!request) {
      answer = {CloseAnswerKind::Refused, Refusal::BadRequest, 0, "bad request: " + problem};
    } else if (!privileged) {
      answer = {CloseAnswerKind::Refused, Refusal::PrivilegeMissing, request->sequence, cannot};
    } else if (request->kind == CloseRequestKind::Watch) {
      // A second watch request finds the watch open already.
      int error = 0;
      if (watch < 0) {
        watch = openNewConnectionWatch();
        error = watch < 0 ? errno : 0;
        // Should this fail, every connection is announced, which costs only
        // wake-ups; the next announce-only request says why.
        if (watch >= 0 && narrowing) narrow(watch, *narrowing);
      }
      answer = watchAnswer(error, request->sequence);
    } else if (request->kind == CloseRequestKind::AnnounceOnly) {
      narrowing = *request;
      answer = narrowAnswer(watch < 0 ? 0 : narrow(watch, *narrowing), request->sequence);
    } else {
      const int error =
          diagSocket < 0 ? openError : destroyTcpSocket(diagSocket, *request, ++netlinkSequence);
      answer = answerFor(error, request->sequence);
    }
    if (!send(answer)) return 0;
  }
}
