/*
 * Holds the control's settings in a map whose ordering ignores case, so one name in any spelling
 * of case finds the same entry. Reads fall back by type, and writes drop values equal to their
 * defaults.
 */
#include "tray/property_bag.h"

#include <algorithm>
#include <cctype>

namespace hedgerow {

bool PropertyBag::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  // "ToolTipText" and "tooltiptext" compare equal under tolower, so they are one key.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

PropertyBag::Value PropertyBag::ReadProperty(std::string_view name, const Value& fallback) const {
  auto it = values_.find(name);
  // A stored value of another alternative, such as a bool under a text name, yields the fallback.
  if (it == values_.end() || it->second.index() != fallback.index()) return fallback;
  return it->second;
}

void PropertyBag::WriteProperty(std::string_view name, const Value& value, const Value& fallback) {
  auto it = values_.find(name);
  // The old entry is erased first: emplace would not replace it. Example: writing Visible=false
  // with fallback false leaves no entry.
  if (it != values_.end()) values_.erase(it);
  if (value != fallback) values_.emplace(std::string(name), value);
}

bool PropertyBag::contains(std::string_view name) const {
  return values_.find(name) != values_.end();
}

}  // namespace hedgerow
