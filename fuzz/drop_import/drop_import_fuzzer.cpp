// The drop import on any dropped file: it leaves the table exactly as the
// plain reading does (check number, then addEntryText on every field in file
// order), hands the host only fields that change the table, and says what
// it refused. Input: entries already in the list, one per line (a first line
// "#fill" first fills the list to a few slots short of full), NUL, the
// dropped file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "blocklist/drop_import.h"
#include "blocklist/entry_check.h"
#include "fakes/fake_files.h"
#include "fakes/fake_ui.h"
#include "fuzz_support.h"

namespace hedgerow {
namespace {

using fuzz::require;

constexpr int kMaxListedEntries = 64;
constexpr int kFreeSlotsWhenFilled = 6;
constexpr const char* kDroppedPath = "/drop/ranges.P2P";

constexpr int kFillers = kAddableSlots - kFreeSlotsWhenFilled;

// Table number which (0 or 1) holding the list before the drop. The fillers
// are set directly (adding 4090 entries one by one walks the table each
// time) and kept from one input to the next: nothing here changes an entry
// that is in the list, it only appends.
BlockTable& listBeforeDrop(int which, std::string_view listed) {
  static auto* tables = new BlockTable[2];
  static bool hasFillers[2] = {false, false};
  const bool filled = listed.substr(0, listed.find('\n')) == "#fill";
  BlockTable& table = tables[which];
  const int keep = filled && hasFillers[which] ? kFillers : 0;
  while (table.count() > keep) table.remove(table.count() - 1);
  if (filled && !hasFillers[which]) {
    for (int k = 0; k < kFillers; ++k) {
      const double number = 3e9 + k;
      table.setSlot(k, BlockEntry{"filler:" + std::to_string(k), "filler", number, number});
    }
  }
  hasFillers[which] = filled;
  if (filled) {
    const auto end = listed.find('\n');
    listed = end == std::string_view::npos ? std::string_view() : listed.substr(end + 1);
  }
  int lines = 0;
  while (!listed.empty() && lines++ < kMaxListedEntries) {
    const auto end = listed.find('\n');
    addEntryText(table, listed.substr(0, end));
    listed = end == std::string_view::npos ? std::string_view() : listed.substr(end + 1);
  }
  return table;
}

struct PlainImport {
  bool authenticated = false;
  int stored = 0;
  int refusedAsFull = 0;
  int notValid = 0;
};

// The import without its shortcuts, on its own copy of the table.
PlainImport importPlainly(std::string_view bytes, BlockTable& table) {
  PlainImport plain;
  FieldReader reader(bytes);
  const auto header = reader.next();
  if (!header || !checkNumberMatches(*header, bytes.size())) return plain;
  plain.authenticated = true;
  while (const auto field = reader.next()) {
    if (field->find_first_not_of(" \t") == std::string_view::npos) continue;
    if (!newEntryProblem(*field).empty()) {
      ++plain.notValid;
      continue;
    }
    switch (addEntryText(table, *field)) {
      case AddResult::Stored:
        ++plain.stored;
        break;
      case AddResult::ListFull:
        ++plain.refusedAsFull;
        break;
      default:
        break;
    }
  }
  return plain;
}

}  // namespace
}  // namespace hedgerow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  const auto parts = fuzz::splitAtNul(fuzz::inputText(data, size), 2);
  const std::string bytes(parts[1]);

  BlockTable& table = listBeforeDrop(0, parts[0]);
  BlockTable& expected = listBeforeDrop(1, parts[0]);
  const PlainImport plain = importPlainly(bytes, expected);

  fakes::FakeUi ui;
  fakes::FakeFiles files;
  files.contents[kDroppedPath] = bytes;
  int hostCalls = 0;
  int hostStored = 0;
  bool hostFull = false;
  const DropImportHost host{ui, files, table, [&](const std::string& text) {
                              ++hostCalls;
                              const AddResult result = addEntryText(table, text);
                              hostStored += result == AddResult::Stored;
                              hostFull = hostFull || result == AddResult::ListFull;
                              return result;
                            }};
  const DropImportResult result = importDroppedFile(DropData{{kDroppedPath}}, host);

  require(result.stored >= 0 && result.notAddedFull >= 0, "counts not negative");
  require(table.count() == expected.count(), "as many entries as the plain import");
  for (int k = 0; k < table.count(); ++k) {
    require(table.slot(k) == expected.slot(k), "every entry as the plain import leaves it");
  }
  require(result.stored == plain.stored && result.stored == hostStored, "stored counts agree");
  require(hostCalls == hostStored + (hostFull ? 1 : 0), "the host sees only fields that add");
  require((result.notAddedFull > 0) == (plain.refusedAsFull > 0), "refusals for a full list told");
  require(result.notAddedFull <= plain.refusedAsFull, "each refused entry counted once at most");

  const auto header = FieldReader(bytes).next();
  if (!header) {
    require(ui.messages.empty() && result.stored == 0, "a file without fields adds nothing");
  } else if (!plain.authenticated) {
    require(ui.messages.size() == 1 && ui.messages[0].text == kNotAuthenticated,
            "a wrong check number is told");
  } else {
    require(result.notValid == plain.notValid, "every field that is not a valid entry counted");
    require(
        ui.messages.size() == (result.notAddedFull > 0 ? 1u : 0u) + (result.notValid > 0 ? 1u : 0u),
        "one message for a full list and one for fields that are not valid entries");
  }
  return 0;
}
