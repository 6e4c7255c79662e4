// The settings reader on any bytes: the aggression stays within what the
// slider and the timer can take, and what the window would save reads back
// as the same settings.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/settings_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hedgerow;
  using fuzz::require;
  const StoredSettings settings = readSettings(fuzz::inputText(data, size));
  const double a = settings.aggression;
  require(std::isfinite(a), "aggression is a number");
  require(a >= 0 && a <= 100, "aggression within 0 to 100");
  require(!std::signbit(a), "aggression never -0");
  const int slider = roundHalfToEven(a);
  require(slider >= 0 && slider <= 100, "rounded aggression within 0 to 100");
  const int interval = roundHalfToEven(105 - a);
  require(interval >= 5 && interval <= 105, "guard interval within 5 to 105 ms");

  const std::string caption = shortestDecimal(a) + "%";
  require(caption.find_first_of("eE") == std::string::npos, "caption never in exponent form");
  const StoredSettings saved =
      readSettings(settingsFileBytes(settings.launchMinimised ? 1 : 0, caption));
  require(saved.launchMinimised == settings.launchMinimised, "launch flag survives a save");
  require(saved.aggression == a, "aggression survives a save");
  return 0;
}
