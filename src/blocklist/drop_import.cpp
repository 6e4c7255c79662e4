#include "blocklist/drop_import.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <limits>
#include <memory>
#include <unordered_set>

#include "blocklist/entry_check.h"
#include "blocklist/ip_number.h"

namespace hedgerow {
namespace {

constexpr const char* kAppTitle = "Hedgerow";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// The bounds of the entries in the table, to tell a duplicate in O(1) where
// addEntry would walk the table. Equality is addEntry's: doubles compared with ==.
class BoundsIndex {
 public:
  bool contains(IpNumber start, IpNumber end) const { return set_.contains({start, end}); }
  void insert(IpNumber start, IpNumber end) { set_.insert({start, end}); }

 private:
  struct Bounds {
    IpNumber start;
    IpNumber end;
    bool operator==(const Bounds& other) const { return start == other.start && end == other.end; }
  };
  struct Hash {
    std::size_t operator()(const Bounds& b) const {
      // 0.0 and -0.0 are equal, so they must hash alike.
      auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d == 0 ? 0.0 : d); };
      return std::hash<std::uint64_t>()(bits(b.start) * 0x9E3779B97F4A7C15ull ^ bits(b.end));
    }
  };
  std::unordered_set<Bounds, Hash> set_;
};

std::string notAddedMessage(int count, const std::string& path) {
  const std::string entries = count == 1 ? "1 entry" : std::to_string(count) + " entries";
  return "The block list is full: " + entries + " from " + path + (count == 1 ? " was" : " were") +
         " not added.";
}

std::string notValidMessage(int count, const std::string& path, const std::string& firstProblem) {
  const std::string entries = count == 1 ? "1 entry" : std::to_string(count) + " entries";
  return entries + " from " + path + (count == 1 ? " was" : " were") + " not added because " +
         (count == 1 ? "it is" : "they are") + " not valid. The first: " + firstProblem;
}

}  // namespace

std::optional<std::string_view> FieldReader::next() {
  std::size_t i = 0;
  while (i < rest_.size() && isBlank(rest_[i])) ++i;
  if (i == rest_.size()) {
    rest_ = {};
    return std::nullopt;
  }
  // Consumes the delimiter at position at: a comma, CR, LF or CR LF.
  auto skipDelimiter = [this](std::size_t at) {
    if (at < rest_.size() && rest_[at] == '\r' && at + 1 < rest_.size() && rest_[at + 1] == '\n') {
      ++at;
    }
    rest_ = at < rest_.size() ? rest_.substr(at + 1) : std::string_view();
  };
  if (rest_[i] == '"') {
    const std::size_t close = rest_.find('"', i + 1);
    if (close == std::string_view::npos) {
      rest_ = {};
      return std::nullopt;
    }
    const std::string_view field = rest_.substr(i + 1, close - i - 1);
    std::size_t end = close + 1;
    while (end < rest_.size() && rest_[end] != ',' && !isLineEnd(rest_[end])) ++end;
    skipDelimiter(end);
    return field;
  }
  std::size_t end = i;
  while (end < rest_.size() && rest_[end] != ',' && !isLineEnd(rest_[end])) ++end;
  const std::string_view field = rest_.substr(i, end - i);
  skipDelimiter(end);
  return field;
}

bool hasBlockListExtension(std::string_view path) {
  if (path.size() < 4) return false;
  std::string last;
  for (char c : path.substr(path.size() - 4)) {
    last.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return last == ".P2P";
}

double checkNumberValue(std::string_view field) {
  // The shared reader also takes an exponent; the check number has none, so
  // it stops where the plain decimal number ends.
  const std::size_t end = field.find_first_not_of(" \t+-.0123456789");
  return leadingNumber(field.substr(0, end));
}

bool checkNumberMatches(std::string_view field, std::uint64_t fileSize) {
  const std::int64_t expected = 4096 - static_cast<std::int64_t>(fileSize);
  if (fileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      expected < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  return checkNumberValue(field) == static_cast<double>(static_cast<std::int32_t>(expected));
}

DropImportResult importDroppedFile(const DropData& data, const DropImportHost& host) {
  DropImportResult result;
  if (data.files.empty()) {
    host.ui.messageBox(
        "Nothing was imported: only a block list file (.P2P) can be dropped on the list.",
        kAppTitle, MessageIcon::Information);
    return result;
  }
  const std::string& path = data.files.front();
  if (!hasBlockListExtension(path)) {
    host.ui.messageBox(kUnrecognizedFile, kAppTitle, MessageIcon::Information);
    return result;
  }
  std::string bytes;
  // A dropped name may be a pipe, a device or a link to one: the binding
  // refuses those and oversized files without reading them.
  const Outcome read = host.files.readAll(path, kLargestDroppedFile, bytes);
  if (!read.ok()) {
    host.ui.messageBox(
        "Could not read " + path + ":\n" + read.reason() + "\n\nNothing was imported.", kAppTitle,
        MessageIcon::Exclamation);
    return result;
  }

  FieldReader reader(bytes);
  const auto header = reader.next();
  if (!header) return result;
  if (!checkNumberMatches(*header, bytes.size())) {
    host.ui.messageBox(kNotAuthenticated, kAppTitle, MessageIcon::Exclamation);
    return result;
  }

  BoundsIndex present;
  const int inUse = std::min(host.table.count(), kAddableSlots);
  for (int i = 0; i < inUse; ++i) {
    present.insert(host.table.slot(i).first, host.table.slot(i).last);
  }
  // The table's own parser, run on a scratch table, tells which bounds a
  // field would get, so that only fields that can change the table reach the
  // host (each of those walks the whole table).
  auto scratch = std::make_unique<BlockTable>();
  bool full = false;
  std::string field;
  std::string firstProblem;
  while (const auto next = reader.next()) {
    field.assign(next->data(), next->size());
    if (field.find_first_not_of(" \t") == std::string::npos) continue;
    // New entries are held to real addresses, whatever older lists hold.
    if (std::string problem = newEntryProblem(field); !problem.empty()) {
      if (result.notValid++ == 0) firstProblem = std::move(problem);
      continue;
    }
    if (addEntryText(*scratch, field) != AddResult::Stored) continue;
    const IpNumber start = scratch->slot(0).first;
    const IpNumber end = scratch->slot(0).last;
    scratch->remove(0);
    if (present.contains(start, end)) continue;
    present.insert(start, end);
    if (!full) {
      switch (host.addEntryText(field)) {
        case AddResult::Stored:
          ++result.stored;
          continue;
        case AddResult::ListFull:
          full = true;
          break;
        default:
          continue;
      }
    }
    ++result.notAddedFull;
  }
  if (result.notAddedFull > 0) {
    host.ui.messageBox(notAddedMessage(result.notAddedFull, path), kAppTitle,
                       MessageIcon::Exclamation);
  }
  if (result.notValid > 0) {
    host.ui.messageBox(notValidMessage(result.notValid, path, firstProblem), kAppTitle,
                       MessageIcon::Exclamation);
  }
  return result;
}

}  // namespace hedgerow
