/*
 * Opens a file path or an address with the desktop's default application through the xdg-mime and
 * xdg-open commands, and offers the portal's application chooser through gdbus. open first types
 * the target: a path or file: address must pass stat and is typed by xdg-mime query filetype, and
 * any other scheme becomes x-scheme-handler/<scheme>. If xdg-mime query default then answers with
 * an empty line, open stops with NoApplication. Otherwise xdg-open runs for at most openGrace_ and
 * its exit status picks the Outcome.
 */
#include "platform/linux/xdg_opener.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/linux/command_runner.h"

namespace hedgerow {
namespace {

// xdg-mime answers from files; a query that takes longer than this is broken.
constexpr std::chrono::milliseconds kQueryLimit{5000};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The scheme of an address ("https" of "https://..."), or nothing for a path.
std::optional<std::string> schemeOf(const std::string& target) {
  const std::size_t colon = target.find(':');
  // At least two characters must precede the colon, so a drive-letter form such as "C:\x" (colon
  // at index 1) is treated as a path, not a scheme.
  if (colon == std::string::npos || colon < 2) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(target[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = target[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  }
  // Lower-cased so that "HTTPS:" and "https:" give the same handler type and "File:" passes open's
  // file check.
  return lower(target.substr(0, colon));
}

std::string percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' decodes only when two hex digits follow it, so "a%20b" becomes "a b" while "%zz" or a
    // trailing "%4" is kept as it is.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string firstLine(const std::string& text) {
  // Keeps the text before the first newline, then before any ';', without trailing blanks:
  // "firefox.desktop;\n" gives "firefox.desktop", and empty output gives "".
  std::string line = text.substr(0, text.find('\n'));
  line = line.substr(0, line.find(';'));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// The desktop entry xdg-mime names as mimeType's default, or nothing when
// the query itself could not answer.
std::optional<std::string> defaultApplication(const std::string& mimeType) {
  // A timeout or non-zero exit gives nullopt, which open reads as "unknown" and leaves to
  // xdg-open. A completed but empty answer gives "", which open reads as "no association".
  const CommandOutcome r =
      runCommand({"xdg-mime", "query", "default", mimeType}, kQueryLimit, true);
  if (!r.finished || r.exitCode != 0) return std::nullopt;
  return firstLine(r.output);
}

std::string fileType(const std::string& path) {
  const CommandOutcome r = runCommand({"xdg-mime", "query", "filetype", path}, kQueryLimit, true);
  // On any failure the type is empty, and open then skips the default lookup.
  if (!r.finished || r.exitCode != 0) return {};
  const std::string type = firstLine(r.output);
  // Anything but "major/minor" is a message, not a type.
  if (type.find('/') == std::string::npos || type.find(' ') != std::string::npos) return {};
  return type;
}

// GVariant text form of a string, for gdbus's arguments.
std::string variantString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}

}  // namespace

std::string targetUri(const std::string& target) {
  if (schemeOf(target)) return target;
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    // Every other byte becomes '%' plus two uppercase hex digits for its high and low nibble, so a
    // space (0x20) becomes %20. Each byte of a multi-byte UTF-8 character is encoded separately.
    if (std::isalnum(byte) || c == '/' || c == '.' || c == '_' || c == '~' || c == '-') {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(hex[byte >> 4]);
      uri.push_back(hex[byte & 15]);
    }
  }
  return uri;
}

XdgOpener::XdgOpener(std::chrono::milliseconds openGrace) : openGrace_(openGrace) {}

Outcome XdgOpener::open(const std::string& target) {
  if (target.empty()) return Outcome::failed("No file or address was given");

  const std::optional<std::string> scheme = schemeOf(target);
  std::string mimeType;
  if (!scheme || *scheme == "file") {
    const std::string path = scheme ? percentDecode(target.substr(target.find(':') + 1)) : target;
    const std::string local = path.rfind("//", 0) == 0 ? path.substr(2) : path;
    struct stat st {};
    if (::stat(local.c_str(), &st) != 0) return Outcome::failed(std::strerror(errno));
    mimeType = fileType(local);
  } else {
    mimeType = "x-scheme-handler/" + *scheme;
  }
  // Without a default xdg-open would fall back to whatever browser or
  // mailcap entry it finds; the user should rather be asked.
  if (!mimeType.empty()) {
    const std::optional<std::string> application = defaultApplication(mimeType);
    // Only a query that ran and named nothing stops here; a failed query (nullopt) still lets
    // xdg-open try.
    if (application && application->empty()) {
      return Outcome::noApplication("No application is set to open " + mimeType);
    }
  }

  // An xdg-open that is still running when openGrace_ ends has not finished, and counts as having
  // opened the target.
  const CommandOutcome r = runCommand({"xdg-open", target}, openGrace_, false);
  if (!r.finished) return Outcome::done();
  // Status 2 is reported with ENOENT's message and status 3 as no application; kCommandNotStarted
  // means xdg-open could not be started at all.
  switch (r.exitCode) {
    case 0:
      return Outcome::done();
    case 2:
      return Outcome::failed(std::strerror(ENOENT));
    case 3:
      return Outcome::noApplication("xdg-open knows no application for it");
    case kCommandNotStarted:
      return Outcome::noApplication("xdg-open is not installed");
    default:
      return Outcome::failed("xdg-open failed with status " + std::to_string(r.exitCode));
  }
}

void XdgOpener::offerChooser(const std::string& target) {
  if (findProgram("gdbus").empty()) return;
  // OpenURI's arguments are the parent window (empty), the URI as a GVariant string, and an
  // options dictionary whose ask entry requests the chooser.
  startDetached({"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                 "--object-path", "/org/freedesktop/portal/desktop", "--method",
                 "org.freedesktop.portal.OpenURI.OpenURI", "''", variantString(targetUri(target)),
                 "{'ask': <true>}"});
}

}  // namespace hedgerow
