/*
 * Checks the entry texts the user adds now against the strict address rule and words the message
 * for each one it refuses. newEntryProblem splits off the name and range, runs each bound through
 * parseStrictAddress, and quotes the offending text through shortQuote.
 */
#include "blocklist/entry_check.h"

namespace hedgerow {
namespace {

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string notAnAddress(std::string_view text) {
  return "'" + shortQuote(text) +
         "' is not an IPv4 address: write four numbers from 0 to 255 separated by dots, such as "
         "10.0.0.1.";
}

}  // namespace

std::optional<IpNumber> parseStrictAddress(std::string_view text) {
  text = trimBlanks(text);
  IpNumber number = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    int value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      // More than three digits can only be above 255 or padded with zeros.
      if (++digits > 3) return std::nullopt;
      value = value * 10 + (text[digits - 1] - '0');
    }
    // An empty part, as in "1..2.3", is refused, and so is a part above 255; three digits with
    // leading zeros, such as "010", still read as 10.
    if (digits == 0 || value > 255) return std::nullopt;
    number = number * 256 + value;
    text.remove_prefix(digits);
  }
  // Anything after the fourth part, such as a port or a fifth part, refuses the whole address.
  if (!text.empty()) return std::nullopt;
  return number;
}

std::string newEntryProblem(std::string_view entryText) {
  std::string_view range = entryText;
  if (const auto colon = entryText.find(':'); colon != std::string_view::npos) {
    // Unlike the table's parser, this check does not cut the range at a second colon or dash, so
    // either one makes the strict parse fail.
    range = entryText.substr(colon + 1);
  }
  if (trimBlanks(range).empty()) return "The entry names no address.";
  const auto dash = range.find('-');
  const std::string_view firstText = range.substr(0, dash);
  const auto first = parseStrictAddress(firstText);
  if (!first) return notAnAddress(trimBlanks(firstText));
  if (dash == std::string_view::npos) return {};
  const std::string_view lastText = range.substr(dash + 1);
  const auto last = parseStrictAddress(lastText);
  if (!last) return notAnAddress(trimBlanks(lastText));
  if (*first > *last) {
    return "The range " + shortQuote(trimBlanks(firstText)) + " - " +
           shortQuote(trimBlanks(lastText)) + " starts above its end.";
  }
  return {};
}

std::string whyNotAdded(AddResult result) {
  switch (result) {
    case AddResult::Stored:
      break;
    case AddResult::Duplicate:
      return "a range with the same addresses is already in the list";
    case AddResult::NotAnAddress:
      return "it is not a valid address or range";
    case AddResult::ListFull:
      return "the list is full";
    case AddResult::RefusedText:
      return "it holds a line break or NUL character, which the block list file cannot keep";
  }
  return {};
}

std::string shortQuote(std::string_view text) {
  // A 100-character entry comes back as its first 80 characters followed by "...", 83 characters
  // in all.
  if (text.size() <= kLongestQuotedEntry) return std::string(text);
  return std::string(text.substr(0, kLongestQuotedEntry)) + "...";
}

}  // namespace hedgerow
