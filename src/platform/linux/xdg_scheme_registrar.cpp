/*
 * Registers the program for the current user as the handler of qvdat links by writing two files
 * under the XDG base directories. registerScheme writes the desktop entry from qvdatDesktopEntry,
 * then rewrites mimeapps.list through withQvdatDefault so that this entry becomes the default for
 * x-scheme-handler/qvdat. Both writes go through replaceIfChanged, which skips identical content
 * and otherwise writes a synced temporary file and renames it over the target. The entry is
 * written first; if that fails, mimeapps.list is left untouched.
 */
#include "platform/linux/xdg_scheme_registrar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kQvdatKey = "x-scheme-handler/qvdat";
constexpr std::string_view kDefaultsSection = "[Default Applications]";

// Strips spaces, tabs and carriage returns at both ends, so CRLF files and indented keys still
// match; an all-blank line gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// An XDG base directory: the variable when it holds an absolute path,
// otherwise the fallback under $HOME; empty when neither is known.
fs::path baseDirectory(const char* variable, const char* homeFallback) {
  // A relative value is ignored, so XDG_DATA_HOME=data falls back to $HOME/.local/share.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return fs::path(home) / homeFallback;
  }
  return {};
}

bool readFile(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

// Writes a temporary file beside path, syncs it and renames it over path, so
// a reader never sees half a file. The system's reason when it fails.
std::optional<std::string> replaceFile(const fs::path& path, const std::string& content) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return error.message();
  // mkstemp fills in the XXXXXX in place and creates the file exclusively. The temporary sits in
  // the same directory so that rename stays within one file system.
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::strerror(errno);
  // mkstemp creates the file with mode 0600. Since the temporary becomes the file itself after the
  // rename, it gets the usual 0644.
  int failure = ::fchmod(fd, 0644) == 0 ? 0 : errno;
  // write may write fewer bytes than asked, so the loop continues until all are written. EINTR
  // retries without advancing; any other error stops the loop and keeps its errno.
  for (std::size_t done = 0; failure == 0 && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno != EINTR) failure = errno;
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  // Only the first errno is reported. On failure the temporary file is removed, and the file at
  // path is left as it was.
  if (failure == 0) return std::nullopt;
  ::unlink(temporary.c_str());
  return std::strerror(failure);
}

Outcome replaceIfChanged(const fs::path& path, const std::string& content) {
  std::string old;
  // A missing or unreadable file counts as changed. Identical content is not rewritten, so
  // registering again changes nothing on disk.
  if (readFile(path, old) && old == content) return Outcome::done();
  if (const auto reason = replaceFile(path, content)) {
    return Outcome::failed("Could not write " + path.string() + ": " + *reason);
  }
  return Outcome::done();
}

}  // namespace

std::string desktopExecArgument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  if (argument.find_first_of(kReserved) == std::string_view::npos) {
    quoted = argument;
  } else {
    quoted = "\"";
    for (const char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      // Doubled because Exec reads '%' as the start of a field code, and the %u that
      // qvdatDesktopEntry appends must be the only one.
      case '%':
        value += "%%";
        break;
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string qvdatDesktopEntry(const std::string& programPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Hedgerow\n"
         "Comment=Adds a block link to the Hedgerow block list\n"
         "Exec=" +
         desktopExecArgument(programPath) +
         " %u\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=x-scheme-handler/qvdat;\n";
}

std::string withQvdatDefault(std::string_view mimeappsList, std::string_view desktopId) {
  std::vector<std::string> lines;
  // Splits on '\n' only, so a '\r' stays in its line for trim to handle. A final newline adds no
  // empty last line, because the loop stops at the end.
  for (std::size_t start = 0; start < mimeappsList.size();) {
    auto end = mimeappsList.find('\n', start);
    if (end == std::string_view::npos) end = mimeappsList.size();
    lines.emplace_back(mimeappsList.substr(start, end - start));
    start = end + 1;
  }
  const std::string ours = std::string(kQvdatKey) + "=" + std::string(desktopId);

  bool inDefaults = false;
  bool set = false;
  std::optional<std::size_t> insertAt;  // after the defaults section's last entry
  // Every qvdat key inside a defaults section is overwritten. insertAt moves past each entry, so a
  // new key lands inside the section, ahead of any blank or comment lines that trail it.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trim(lines[i]);
    if (line.starts_with('[')) {
      inDefaults = line == kDefaultsSection;
      if (inDefaults) insertAt = i + 1;
      continue;
    }
    if (!inDefaults || line.empty() || line.starts_with('#')) continue;
    insertAt = i + 1;
    const auto equals = line.find('=');
    if (equals != std::string_view::npos && trim(line.substr(0, equals)) == kQvdatKey) {
      lines[i] = ours;
      set = true;
    }
  }
  // For input "[Added Associations]\nx=y", with no defaults section, a blank line, the header and
  // the key are appended.
  if (!set && insertAt) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), ours);
  } else if (!set) {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.emplace_back(kDefaultsSection);
    lines.push_back(ours);
  }
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

Outcome XdgSchemeRegistrar::registerScheme(const std::string& programDirectory,
                                           const std::string& programName) {
  const fs::path data = baseDirectory("XDG_DATA_HOME", ".local/share");
  const fs::path config = baseDirectory("XDG_CONFIG_HOME", ".config");
  if (data.empty() || config.empty()) {
    return Outcome::failed("Neither HOME nor XDG_DATA_HOME and XDG_CONFIG_HOME name a directory");
  }
  const std::string program = (fs::path(programDirectory) / programName).string();
  const Outcome entry =
      replaceIfChanged(data / "applications" / kQvdatDesktopId, qvdatDesktopEntry(program));
  // Returning here means mimeapps.list never names a desktop entry that could not be written.
  if (!entry.ok()) return entry;

  fs::path mimeapps = config / "mimeapps.list";
  // A linked mimeapps.list (dotfile managers) is updated where it lives.
  std::error_code error;
  if (fs::is_symlink(mimeapps, error)) {
    // canonical fails for a dangling link, and that case is reported instead of being replaced by
    // a plain file.
    const fs::path target = fs::canonical(mimeapps, error);
    if (error)
      return Outcome::failed("Could not follow " + mimeapps.string() + ": " + error.message());
    mimeapps = target;
  }
  std::string current;
  // Never replace a list we could not read: it would lose its other entries.
  if (fs::exists(mimeapps, error) && !readFile(mimeapps, current)) {
    return Outcome::failed("Could not read " + mimeapps.string() + ": " + std::strerror(errno));
  }
  return replaceIfChanged(mimeapps, withQvdatDefault(current, kQvdatDesktopId));
}

}  // namespace hedgerow
