/*
 * Checks intervalForAggression against a table of aggressions and the intervals expected for them.
 * The table includes values exactly on a half, values so far out that the result must clamp to an
 * int's limits, and NaN, which is expected to give 105.
 */
#include "guard/aggression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hedgerow {
namespace {

TEST(IntervalForAggression, IsOneHundredFiveLessTheAggressionRoundedHalfToEven) {
  struct Case {
    double aggression;
    int interval;
  };
  // Both 10.5 and 11.5 give 94: 105 - 10.5 = 94.5 and 105 - 11.5 = 93.5 each round to the even 94.
  const Case cases[] = {
      {5, 100}, {50, 55},    {90, 15},   {100, 5},   {10, 95},   {3, 102},
      {0, 105}, {250, -145}, {10.5, 94}, {11.5, 94}, {89.4, 16}, {89.6, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intervalForAggression(c.aggression), c.interval) << c.aggression;
  }
}

TEST(IntervalForAggression, StaysInsideAnIntForValuesFarOutside) {
  EXPECT_EQ(intervalForAggression(-1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(intervalForAggression(1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(intervalForAggression(std::nan("")), 105);
}

}  // namespace
}  // namespace hedgerow
