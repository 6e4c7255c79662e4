// The guard's aggression (the slider's 5 to 100) and the tick interval it sets.
#pragma once

#include <cmath>
#include <limits>

namespace hedgerow {

// Interval of the guard timer in milliseconds: 105 - aggression, rounded to a
// whole number with halves going to the even neighbour (so 90 gives 15,
// 100 gives 5, 10.5 gives 94). Results beyond an int are clamped to it; NaN
// counts as aggression 0. Pure; any thread.
inline int intervalForAggression(double aggression) {
  if (std::isnan(aggression)) aggression = 0;
  const double interval = 105.0 - aggression;
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  if (interval <= kLowest) return std::numeric_limits<int>::min();
  if (interval >= kHighest) return std::numeric_limits<int>::max();
  // nearbyint rounds in the default mode, to nearest with ties to even;
  // std::round would send every half away from zero.
  return static_cast<int>(std::nearbyint(interval));
}

}  // namespace hedgerow
