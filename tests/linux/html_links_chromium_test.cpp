// The exported page in a real browser: every link must be a URL the browser
// accepts, and what it hands over must read back as the exact entry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/block_link.h"
#include "blocklist/html_export.h"

namespace hedgerow {
namespace {

namespace fs = std::filesystem;

// Runs the command through the shell and collects its standard output. Returns nullopt when popen
// fails or the command does not exit normally with status 0, so a missing program and a failing
// one look the same to the caller.
std::optional<std::string> run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Gathers 6 bits per alphabet character and emits a byte each time 8 are held. Characters outside
// the alphabet, such as "=", are skipped. For example, "TWE=" gives 19, 22 and 4, which yield the
// bytes "M" and "a" with two leftover zero bits dropped.
std::string fromBase64(std::string_view text) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const auto value = kAlphabet.find(c);
    if (value == std::string_view::npos) continue;  // "=" padding
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

// Writes, for every link of the page, "OK:" and the URL the browser made of
// it, or "BAD:" and the raw attribute when it is not a valid URL; base64 so
// the dumped DOM carries the bytes untouched.
constexpr const char* kReportScript = R"(<script>
const lines = [];
for (const a of document.querySelectorAll('a')) {
  const raw = a.getAttribute('href');
  let line;
  try {
    const url = new URL(raw);
    line = (url.protocol === 'qvdat:' ? 'OK:' : 'BAD:') + btoa(url.href);
  } catch (e) {
    line = 'BAD:' + btoa(unescape(encodeURIComponent(raw)));
  }
  lines.push(line);
}
const out = document.createElement('pre');
out.id = 'report';
// Split so the markers occur in the dumped page only once.
out.textContent = 'REP' + 'ORT[' + lines.join(' ') + ']REP' + 'ORT';
document.body.appendChild(out);
</script>)";

class HtmlLinksChromiumTest : public ::testing::Test {
 protected:
  // Skips every test when chromium is not on the PATH. Otherwise each test gets a fresh temporary
  // directory for the page and the browser profile, and TearDown removes it.
  void SetUp() override {
    if (!run("command -v chromium >/dev/null")) GTEST_SKIP() << "chromium is not installed";
    std::string pattern = (fs::temp_directory_path() / "hedgerow-chromium-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code error;
    if (!dir_.empty()) fs::remove_all(dir_, error);
  }

  // The report lines for a page, loaded from a file, with no network at all.
  std::vector<std::string> linksAsTheBrowserSeesThem(const std::string& page) {
    const fs::path file = dir_ / "list.HTML";
    std::ofstream(file, std::ios::binary) << page;
    // The proxy on port 9 and the resolver rule mapping every name to NOTFOUND keep the browser
    // off the network. timeout makes a hung browser exit nonzero, which run reports as a failure.
    std::string chromium =
        "DBUS_SESSION_BUS_ADDRESS=disabled: timeout 120 chromium --headless --no-sandbox "
        "--disable-gpu "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--no-first-run --no-default-browser-check --disable-extensions "
        "--proxy-server=127.0.0.1:9 --host-resolver-rules='MAP * ~NOTFOUND' "
        "--user-data-dir='" +
        (dir_ / "profile").string() + "' --dump-dom 'file://" + file.string() + "' 2>/dev/null";
    // In a network namespace of its own where we may make one.
    if (run("unshare -n true 2>/dev/null")) chromium = "unshare -n env " + chromium;
    const auto dom = run(chromium);
    EXPECT_TRUE(dom.has_value()) << "chromium failed";
    std::vector<std::string> lines;
    if (!dom) return lines;
    // The script splits its markers, so these strings occur only in the rendered report. 7 is the
    // length of "REPORT[".
    const auto begin = dom->find("REPORT[");
    const auto end = dom->find("]REPORT");
    EXPECT_NE(begin, std::string::npos) << *dom;
    if (begin == std::string::npos || end == std::string::npos) return lines;
    std::string report = dom->substr(begin + 7, end - begin - 7);
    for (std::size_t start = 0; start < report.size();) {
      auto stop = report.find(' ', start);
      if (stop == std::string::npos) stop = report.size();
      const std::string item = report.substr(start, stop - start);
      const auto colon = item.find(':');
      // Items are separated by spaces, and base64 contains neither spaces nor ":". So the first
      // colon ends the "OK:" or "BAD:" prefix, which is kept, and the rest is decoded to the URL
      // or the raw attribute.
      lines.push_back(item.substr(0, colon + 1) + fromBase64(item.substr(colon + 1)));
      start = stop + 1;
    }
    return lines;
  }

  fs::path dir_;
};

TEST_F(HtmlLinksChromiumTest, EveryExportedLinkIsValidAndReadsBackAsItsEntry) {
  // Percent signs, quotes, HTML-special characters, blanks, slashes, "#" and "?", a backslash, a
  // tab, a non-ASCII byte and the scheme's own name, each of which a URL could alter or reject.
  const char* names[] = {"Evil Corporation",
                         "Acme-West",
                         "100% sure",
                         "%41 literal",
                         "say \"hi\"",
                         "it's",
                         "a&b<c>d",
                         "<script>x()</script>",
                         "  blanks  ",
                         "/leading",
                         "trailing/",
                         "#hash?query=1",
                         "back\\slash",
                         "tab\tinside",
                         "caf\xe9",
                         "[brackets]{}|^`~",
                         "qvdat",
                         "-"};
  BlockTable table;
  for (const char* name : names) {
    // table.count() is read before the entry is added, so entry i gets its own range,
    // 10.0.i.0-10.0.i.255.
    ASSERT_EQ(addEntryText(table, std::string(name) + ":10.0." + std::to_string(table.count()) +
                                      ".0-10.0." + std::to_string(table.count()) + ".255"),
              AddResult::Stored)
        << name;
  }
  ASSERT_EQ(addEntryText(table, "192.168.7.7"), AddResult::Stored);
  ASSERT_EQ(addEntryText(table, "ends in blanks:10.1.0.0-10.1.0.255  "), AddResult::Stored);

  const auto lines = linksAsTheBrowserSeesThem(exportHtml(table) + kReportScript);
  // Links are paired with entries by position, so their counts must match first.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(table.count()));
  for (int i = 0; i < table.count(); ++i) {
    const std::string& entry = table.slot(i).text;
    SCOPED_TRACE(entry);
    ASSERT_TRUE(lines[i].starts_with("OK:")) << lines[i];
    const std::string handedOver = lines[i].substr(3);
    // The URL the browser produced, read back through the command-line path, must give the stored
    // entry text byte for byte.
    EXPECT_EQ(entryTextFromLink(blockLinkFromCommandLine(handedOver)), entry) << handedOver;
  }
}

TEST_F(HtmlLinksChromiumTest, TheOldDoubleSlashFormIsRefused) {
  // Why the export writes "QVDAT:" and not "QVDAT://": the text after the last
  // ":" reads as a port.
  const auto lines = linksAsTheBrowserSeesThem(
      "<A HREF='QVDAT://Evil Corporation@1.2.3.0:1.2.3.255'>x</a><BR>"
      "<A HREF='QVDAT:Evil Corporation@1.2.3.0:1.2.3.255'>x</a><BR>" +
      std::string(kReportScript));
  // Both links carry the same entry, and only the form without "//" must be accepted.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("BAD:")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("OK:")) << lines[1];
}

}  // namespace
}  // namespace hedgerow
