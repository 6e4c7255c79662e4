/*
 * Runs programs without a shell through three forks: a launcher child forks a watcher and exits at
 * once, and the watcher forks the command, waits for it and writes its exit code as one int into a
 * status pipe. The caller reaps only the launcher. It then reads the optional output pipe and the
 * status pipe against a single deadline, so a command still running at that point is left to the
 * watcher. findProgram resolves argv[0] before any fork, so a missing program is reported without
 * starting anything.
 */
#include "platform/linux/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace hedgerow {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, never below 0, so a poll made after the deadline returns
// at once.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads fd until end of file or the deadline; false at the deadline.
bool readUntilEnd(int fd, Clock::time_point deadline, std::string* into) {
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, remainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout (0) or an error other than EINTR ends the read as not finished.
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 is end of file: every write end is closed.
    if (n <= 0) return true;
    if (into) into->append(buffer, static_cast<std::size_t>(n));
  }
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Only async-signal-safe calls from here to exec: the caller may have threads.
[[noreturn]] void execCommand(const char* path, char* const* argv, int stdoutFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // The watcher ignores SIGPIPE, and an ignored signal stays ignored across exec, so the command
  // gets the default action back here.
  sigaction(SIGPIPE, &dfl, nullptr);
  // A launched application must not die with our terminal or process group.
  setsid();
  // Opened close-on-exec: the dup2 copies on 0 and 1 lose that flag and survive exec, while the
  // extra descriptor closes. The same holds for stdoutFd, the output pipe's write end.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
  ::dup2(stdoutFd >= 0 ? stdoutFd : devNull, STDOUT_FILENO);
  ::execv(path, argv);
  ::_exit(kCommandNotStarted);
}

}  // namespace

std::string findProgram(const std::string& program) {
  auto executable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return executable(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    // When no colon follows, end is npos and the length runs to the end: for "/usr/bin:/bin" with
    // start 9 the entry is "/bin".
    const std::string_view dir = dirs.substr(start, end - std::min(end, start));
    // An empty entry means the current directory.
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append("/").append(program);
    if (executable(candidate)) return candidate;
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

CommandOutcome runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          bool captureOutput) {
  CommandOutcome outcome;
  const std::string path = argv.empty() ? std::string() : findProgram(argv[0]);
  if (path.empty()) {
    outcome.finished = true;
    outcome.exitCode = kCommandNotStarted;
    return outcome;
  }
  // Everything the children need is built before fork.
  std::vector<std::string> args = argv;
  // execv takes non-const char pointers, so these point into the copy args, which stays alive
  // until the function returns.
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  int status[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (::pipe2(status, O_CLOEXEC) != 0) return outcome;
  if (captureOutput && ::pipe2(output, O_CLOEXEC) != 0) {
    closeFd(status[0]);
    closeFd(status[1]);
    return outcome;
  }
  const Clock::time_point deadline = Clock::now() + limit;

  const pid_t launcher = ::fork();
  if (launcher == 0) {
    // The launcher leaves at once, so the watcher belongs to the system,
    // which reaps it whenever the command ends.
    if (::fork() == 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, nullptr);
      // An inherited "ignore" for SIGCHLD would make the exit status vanish.
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigaction(SIGCHLD, &dfl, nullptr);
      const pid_t command = ::fork();
      if (command == 0) execCommand(path.c_str(), pointers.data(), output[1]);
      if (output[1] >= 0) ::close(output[1]);
      int code = -1;
      if (command > 0) {
        int wstatus = 0;
        pid_t r;
        do {
          r = ::waitpid(command, &wstatus, 0);
        } while (r < 0 && errno == EINTR);
        // For a command killed by SIGTERM (15) this gives 143; a failed fork or wait leaves -1.
        if (r == command)
          code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      }
      // Nobody may be listening any more; the write then fails quietly.
      [[maybe_unused]] ssize_t written = ::write(status[1], &code, sizeof code);
      ::_exit(0);
    }
    ::_exit(0);
  }
  // The caller's copies of the write ends must be closed, or its reads would never see end of
  // file.
  closeFd(status[1]);
  closeFd(output[1]);
  if (launcher < 0) {
    closeFd(status[0]);
    closeFd(output[0]);
    return outcome;
  }
  int wstatus = 0;
  while (::waitpid(launcher, &wstatus, 0) < 0 && errno == EINTR) {
  }

  // Output is read until the command's copy of the write end closes (the watcher has closed its
  // own), then the status is read until the watcher exits; a timeout on either leaves finished
  // false.
  if (output[0] < 0 || readUntilEnd(output[0], deadline, &outcome.output)) {
    std::string codeBytes;
    // Anything other than exactly one int, such as nothing from a watcher that died, also leaves
    // finished false.
    if (readUntilEnd(status[0], deadline, &codeBytes) && codeBytes.size() == sizeof(int)) {
      int code = -1;
      codeBytes.copy(reinterpret_cast<char*>(&code), sizeof code);
      outcome.finished = true;
      outcome.exitCode = code;
    }
  }
  closeFd(status[0]);
  closeFd(output[0]);
  return outcome;
}

void startDetached(const std::vector<std::string>& argv) {
  // With a zero limit the deadline has already passed, so each poll waits 0 ms and the call
  // returns soon after reaping the launcher.
  runCommand(argv, std::chrono::milliseconds(0), false);
}

}  // namespace hedgerow
