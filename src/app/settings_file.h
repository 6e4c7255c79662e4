// The settings file ZI2Config.p2p: line 1 the launch minimised flag, line 2
// the aggression as its label shows it. Pure functions over bytes; the main
// window does the file access and applies the values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hedgerow {

inline constexpr const char* kSettingsFileName = "ZI2Config.p2p";
// The file holds two short lines; anything this large is not a settings file.
inline constexpr std::uint64_t kLargestSettingsFile = 1ull << 20;

struct StoredSettings {
  bool launchMinimised = false;  // line 1 reads as exactly 1
  double aggression = 0;         // line 2, clamped: above 100 is 100, then below 0 is 10
};

// Reads the first two lines; a missing line reads as the empty text (value 0).
StoredSettings readSettings(std::string_view bytes);

// Halves go to the even neighbour, as the slider and the timer round.
// value must lie within the range of int.
int roundHalfToEven(double value);

// The shortest decimal text that reads back as value, never in exponent
// form: "90", "12.5", "0.0000001".
std::string shortestDecimal(double value);

// The file as written: the launch minimised box's value between two blanks,
// then the aggression label's caption.
std::string settingsFileBytes(int check1Value, const std::string& label2Caption);

}  // namespace hedgerow
