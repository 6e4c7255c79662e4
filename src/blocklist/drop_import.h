// Merging a dropped block list file into the block table. The file is text:
// a size check number, then one block entry text per field. Runs on the
// user-interface thread, to completion, inside the drop event.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "blocklist/block_table.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace hedgerow {

inline constexpr const char* kUnrecognizedFile = "Unrecognized file.";
inline constexpr const char* kNotAuthenticated = "File could not be authenticated.";
// Published block lists with every range run to tens of megabytes; a file
// above this is none, and reading it would only exhaust memory.
inline constexpr std::uint64_t kLargestDroppedFile = 256ull << 20;

// Reads delimited fields from bytes held by the caller, which must outlive
// the reader. Blanks (space, tab) before a field are skipped. A field that
// starts with a double quote runs to the next double quote (commas and line
// ends inside are kept, the quotes are not); whatever follows the closing
// quote up to the next comma or line end is dropped. Any other field runs to
// the next comma or line end (CR, LF or CR LF), blanks after it kept. An
// empty line is one empty field.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}
  // The next field, or nothing at the end of the input. A quote that is
  // never closed is a failed read: nothing is returned for it and the reader
  // stays at the end. O(length of the field).
  std::optional<std::string_view> next();

 private:
  std::string_view rest_;
};

// True when the last four characters, upper-cased, are ".P2P".
bool hasBlockListExtension(std::string_view path);

// The check number's value: blanks ignored, an optional sign, digits and a
// decimal fraction, up to the first character that cannot continue them; no
// number at the start reads as 0.
double checkNumberValue(std::string_view field);

// Whether field 1 matches a file of fileSize bytes: 4096 minus the size, a
// 32-bit signed subtraction, compared as a double. A size whose difference
// does not fit in 32 bits matches nothing.
bool checkNumberMatches(std::string_view field, std::uint64_t fileSize);

// What the import needs from its host: the window system for its messages,
// the files, the table (read only, to tell which fields would change it) and
// the host's addEntryText, which stores an entry and shows it in the list. Only
// that addEntryText changes the table while the import runs.
struct DropImportHost {
  Ui& ui;
  Files& files;
  const BlockTable& table;
  std::function<AddResult(const std::string& entryText)> addEntryText;
};

struct DropImportResult {
  int stored = 0;        // entries added to the table
  int notAddedFull = 0;  // distinct new entries refused because the list was full
  int notValid = 0;      // fields that are not a valid new entry (one message names the first)
};

// Imports the first dropped file. Wrong extension: "Unrecognized file."; a
// check number that does not match: "File could not be authenticated.";
// nothing added in either case. A drop without a file, or a file that cannot
// be read (a pipe, a device, a folder, one above kLargestDroppedFile bytes),
// adds nothing and says so, naming the file and the reason. Every
// further field goes to addEntryText in file order, exactly as if typed, and
// each stored entry is at once the list's new last row; when the list fills
// up, one message says how many entries were not added. Fields that could
// not change the table (duplicates, text that does not convert, anything
// once the list is full) are settled without calling addEntryText, so the
// cost is bounded however large the file.
DropImportResult importDroppedFile(const DropData& data, const DropImportHost& host);

}  // namespace hedgerow
