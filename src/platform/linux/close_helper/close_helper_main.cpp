// hedgerow-close-helper: the only part of Hedgerow that ever holds
// CAP_NET_ADMIN (from its file capabilities; installed for the group
// "hedgerow" only). Hedgerow starts it with one end of a SOCK_SEQPACKET pair
// as descriptor 3 and sends it requests to close one TCP connection each
// (close_protocol.h). It trusts nothing else: it clears its environment,
// closes every other descriptor it was given, keeps no capability but
// CAP_NET_ADMIN, checks every byte it is sent, and ends when Hedgerow ends.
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
#include <string>
#include <string_view>

#include "platform/linux/close_helper/close_protocol.h"
#include "platform/linux/close_helper/socket_destroy.h"

namespace {

using namespace hedgerow;

constexpr int kChannel = 3;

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
  const int openError = diagSocket < 0 ? openError : 0;
  const std::string cannot =
      privileged ? std::string() : "the close helper does not hold CAP_NET_ADMIN";
  if (!send({CloseAnswerKind::Ready, privileged ? Refusal::None : Refusal::PrivilegeMissing, 0,
             cannot})) {
    return 0;
  }
  std::uint32_t netlinkSequence = 0;
  char buffer[kCloseRequestSize + 1];
  for (;;) {
    // MSG_TRUNC: the length is the datagram's own, so a long one is seen as long.
    const ssize_t got = ::recv(kChannel, buffer, sizeof(buffer), MSG_TRUNC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || (got == 0 && channelClosed())) return 0;  // Hedgerow has ended
    // A datagram longer than the buffer reads as one byte too long.
    const std::string_view bytes(buffer, std::min(static_cast<std::size_t>(got), sizeof(buffer)));
    std::string problem;
    const auto request = parseCloseRequest(bytes, &problem);
    if (!request) {
      if (!send({CloseAnswerKind::Refused, Refusal::BadRequest, 0, "bad request: " + problem})) {
        return 0;
      }
      continue;
    }
    if (!privileged) {
      if (!send({CloseAnswerKind::Refused, Refusal::PrivilegeMissing, request->sequence, cannot})) {
        return 0;
      }
      continue;
    }
    const int error =
        diagSocket < 0 ? openError : destroyTcpSocket(diagSocket, *request, ++netlinkSequence);
    if (!send(answerFor(error, request->sequence))) return 0;
  }
}
