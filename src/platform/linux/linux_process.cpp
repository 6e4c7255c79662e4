#include "platform/linux/linux_process.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace hedgerow {

LinuxProcess::LinuxProcess(std::string arguments) : arguments_(std::move(arguments)) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  path_ = self.string();
  directory_ = self.parent_path().string();
  // Linux programs have no extension: a dot belongs to the name
  // ("hedgerow-2.0.1"), and the registered handler must name the real file.
  name_ = self.filename().string();
}

std::string LinuxProcess::pathInProgramDirectory(const std::string& fileName) const {
  return directory_ + "/" + fileName;
}

void LinuxProcess::raisePriority() {
  // The high class and the highest thread priority map to lower nice values;
  // an unprivileged user may not lower them, and that is fine.
  setpriority(PRIO_PROCESS, 0, -10);
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -15);
}

void LinuxProcess::endProcess(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace hedgerow
