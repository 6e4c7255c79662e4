#include "platform/linux/linux_process.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/helper_closing_connection_table.h"

namespace hedgerow {

LinuxProcess::LinuxProcess(std::string arguments) : arguments_(std::move(arguments)) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  path_ = self.string();
  directory_ = self.parent_path().string();
  // Linux programs have no extension: a dot belongs to the name
  // ("hedgerow-2.0.1"), and the registered handler must name the real file.
  name_ = self.filename().string();

  const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string homeDirectory = home ? home : "";
  if (homeDirectory.empty()) {
    if (const passwd* user = ::getpwuid(::getuid())) homeDirectory = user->pw_dir;
  }
  const bool writable = ::faccessat(AT_FDCWD, directory_.c_str(), W_OK, AT_EACCESS) == 0;
  DataDirectoryChoice choice =
      chooseDataDirectory(directory_, installedProgram(directory_), writable,
                          xdgDataHome ? xdgDataHome : "", homeDirectory);
  dataDirectory_ = std::move(choice.directory);
  if (!choice.note.empty()) notes_.push_back(std::move(choice.note));
}

DataDirectoryChoice chooseDataDirectory(const std::string& programDirectory, bool installed,
                                        bool writable, const std::string& xdgDataHome,
                                        const std::string& home) {
  if (!installed && writable) return {programDirectory, {}};
  // Relative values are to be ignored, as if unset.
  const std::string dataHome =
      !xdgDataHome.empty() && xdgDataHome.front() == '/' ? xdgDataHome : home + "/.local/share";
  const std::string directory = dataHome + "/hedgerow";
  const std::string why = installed ? "Hedgerow is installed, and never writes into its install "
                                      "folder"
                                    : "its own folder " + programDirectory + " cannot be written";
  return {directory, "Files (Guarding.P2P, ZI2Config.p2p, list.HTML) are kept in " + directory +
                         ": " + why + "."};
}

std::string LinuxProcess::pathInDataDirectory(const std::string& fileName) const {
  return dataDirectory_ + "/" + fileName;
}

void LinuxProcess::prepareDataDirectory() {
  if (dataDirectory_ == directory_) return;
  std::error_code error;
  std::filesystem::path made;
  for (const auto& part : std::filesystem::path(dataDirectory_)) {
    made /= part;
    if (std::filesystem::exists(made, error)) continue;
    // Owner only, as the base directory is meant to be.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      notes_.push_back("Could not create " + made.string() + ": " + std::strerror(errno));
      return;
    }
  }
}

void LinuxProcess::addStartNote(std::string note) {
  if (!note.empty()) notes_.push_back(std::move(note));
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
