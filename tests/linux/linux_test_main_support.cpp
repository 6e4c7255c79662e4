// Entry of the Linux binding tests: into a network namespace of our own
// before anything else runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "netns_support.h"

int main(int argc, char** argv) {
  if (!hedgerow::testing::enterOwnNetworkNamespace()) {
    std::fprintf(stderr, "no network namespace of our own: tests that need one are skipped\n");
  }
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
