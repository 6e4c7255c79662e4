/*
 * Converts the settings file's bytes to StoredSettings and back, along with the rounding and
 * number text used for the aggression.
 */
#include "app/settings_file.h"

#include <charconv>
#include <cmath>

#include "app/text_lines.h"
#include "blocklist/ip_number.h"

namespace hedgerow {

StoredSettings readSettings(std::string_view bytes) {
  TextLineReader reader(bytes);
  const std::string_view flagLine = reader.next();
  const std::string_view aggressionLine = reader.next();
  StoredSettings settings;
  settings.launchMinimised = leadingNumber(flagLine) == 1;
  // + 0.0 turns a negative zero ("-0") into 0, so the aggression label never shows "-0%".
  double a = leadingNumber(aggressionLine) + 0.0;
  if (a > 100) a = 100;
  // Checked in this order: a line reading 150 gives 100, -5 gives 10, and 42 stays 42.
  if (a < 0) a = 10;
  settings.aggression = a;
  return settings;
}

int roundHalfToEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double rounded = lower;
  // For example, 2.5 stays 2 because its floor 2 is even, and 3.5 becomes 4; -2.5 has floor -3,
  // which is odd, so it becomes -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0)) rounded = lower + 1;
  return static_cast<int>(rounded);
}

std::string shortestDecimal(double value) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

std::string settingsFileBytes(int check1Value, const std::string& label2Caption) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "x" + string.
  std::string bytes(1, ' ');
  // A value of 1 and the caption "90%" give " 1 \r\n90%\r\n".
  bytes.append(std::to_string(check1Value)).append(" \r\n").append(label2Caption).append("\r\n");
  return bytes;
}

}  // namespace hedgerow
