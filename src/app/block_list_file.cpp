/*
 * Reads block list file lines into table entries and writes the table back as file bytes.
 * parseLine is the one line reader: loadBlockList uses it to fill slots from the start of an empty
 * table, and mergeBlockList uses it to append lines another instance wrote. loadReport turns a
 * load's counts into status text.
 */
#include "app/block_list_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "app/text_lines.h"

namespace hedgerow {
namespace {

// failed marks a line without ":"; ips is how many addresses the line adds to the load's total.
struct ParsedLine {
  BlockEntry entry;
  bool failed = false;
  bool singleAddress = false;
  double ips = 0;
};

// Only spaces go; a tab stays in the text and reaches the address parser.
std::string withoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// A bound that does not convert stays at the 0 it already holds.
IpNumber boundOf(std::string_view address) {
  return parseIpNumber(address).value_or(0);
}

ParsedLine parseLine(std::string_view line) {
  ParsedLine parsed;
  parsed.entry.text = std::string(line);
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    parsed.failed = true;
    return parsed;
  }
  parsed.entry.name = std::string(line.substr(0, colon));
  // The range is the text between the first and second ":", so anything after a second ":" is
  // ignored.
  std::string_view range = line.substr(colon + 1);
  range = range.substr(0, range.find(':'));
  // "-" is looked for before the blanks go, as the file has always been read.
  if (range.find('-') != std::string_view::npos) {
    const std::string compact = withoutBlanks(range);
    const auto dash = compact.find('-');
    std::string_view last = std::string_view(compact).substr(dash + 1);
    last = last.substr(0, last.find('-'));
    parsed.entry.first = boundOf(std::string_view(compact).substr(0, dash));
    parsed.entry.last = boundOf(last);
    // A range that starts above its end holds no address; a negative count
    // would make the load report nonsense ("Successfully loaded -2902458099 IPs").
    parsed.ips = std::max(0.0, parsed.entry.last - parsed.entry.first + 1);
  } else {
    parsed.singleAddress = true;
    // Counted as one address even when the text does not convert and both bounds stay 0.
    parsed.ips = 1;
    const IpNumber address = boundOf(withoutBlanks(range));
    parsed.entry.first = address;
    parsed.entry.last = address;
  }
  return parsed;
}

}  // namespace

BlockListLoad loadBlockList(std::string_view bytes, BlockTable& table,
                            const std::function<void()>& letEventsRun) {
  BlockListLoad load;
  TextLineReader reader(bytes);
  int singleLines = 0;
  while (!reader.atEnd()) {
    const std::string_view line = reader.next();
    // A blank line that a hand edit left among the entries hides none of
    // the entries after it.
    if (line.empty()) continue;
    load.lines.emplace_back(line);
    // k counts only non-empty lines, so blank lines take no slot; lines past the last slot are
    // still kept in load.lines.
    const int k = static_cast<int>(load.lines.size()) - 1;
    if (k >= kBlockTableSlots) {
      ++load.notLoaded;
      continue;
    }
    ParsedLine parsed = parseLine(line);
    // Set before the failure check, so a line without ":" still holds its slot with its text.
    table.setSlot(k, std::move(parsed.entry));
    if (parsed.failed) {
      ++load.failed;
      continue;
    }
    ++load.profiles;
    load.ips += parsed.ips;
    if (parsed.singleAddress && letEventsRun && singleLines++ % kLinesPerEventRun == 0) {
      letEventsRun();
    }
  }
  return load;
}

std::string formatCount(double count) {
  if (count == 0 || !std::isfinite(count)) return "0";
  // With %.0f the largest double prints as 309 digits, so 400 bytes hold any finite count.
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", count);
  return text;
}

std::string loadReport(const BlockListLoad& load) {
  std::string report;
  if (load.failed > 0) report += "Failed to read " + std::to_string(load.failed) + " lines.\r\n";
  if (load.notLoaded > 0) {
    report += "The list is full: " + std::to_string(load.notLoaded) + " lines were not loaded.\r\n";
  }
  report += "Successfully loaded " + formatCount(load.ips) + " IPs from " +
            std::to_string(load.profiles) + " profiles.\r\n\r\n";
  return report;
}

std::string blockListFileBytes(const BlockTable& table) {
  std::size_t size = 0;
  // Every slot is written, an empty one as a bare CR LF; this first pass only sizes the buffer so
  // it grows once.
  for (int k = 0; k < kBlockTableSlots; ++k) size += table.slot(k).text.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (int k = 0; k < kBlockTableSlots; ++k) {
    bytes += table.slot(k).text;
    bytes += "\r\n";
  }
  return bytes;
}

std::vector<std::string> readEntryLines(std::string_view bytes) {
  std::vector<std::string> lines;
  TextLineReader reader(bytes);
  while (!reader.atEnd()) {
    const std::string_view line = reader.next();
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

std::vector<std::string> entryTexts(const BlockTable& table) {
  std::vector<std::string> texts;
  texts.reserve(table.count());
  for (int k = 0; k < table.count(); ++k) texts.push_back(table.slot(k).text);
  return texts;
}

BlockListMerge mergeBlockList(BlockTable& table, const std::vector<std::string>& base,
                              std::string_view fileNow) {
  BlockListMerge merge;
  const std::vector<std::string> theirs = readEntryLines(fileNow);
  if (theirs.empty()) return merge;
  // The set holds views into base, ours and theirs, which all outlive it; inserting each file line
  // also keeps a line repeated in fileNow from being added twice.
  std::unordered_set<std::string_view> known(base.begin(), base.end());
  const std::vector<std::string> ours = entryTexts(table);
  known.insert(ours.begin(), ours.end());
  for (const std::string& line : theirs) {
    if (!known.insert(line).second) continue;
    if (table.count() >= kBlockTableSlots) {
      ++merge.dropped;
      continue;
    }
    // Appends at count(), which relies on the table's entries sitting densely from slot 0.
    table.setSlot(table.count(), parseLine(line).entry);
    ++merge.added;
  }
  return merge;
}

}  // namespace hedgerow
