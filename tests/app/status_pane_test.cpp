// The status pane keeps the newest lines once a long run has filled it.
#include "app/status_pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fakes/fake_ui.h"

namespace hedgerow {
namespace {

std::string line(int n) {
  return "line " + std::to_string(n) + "\r\n";
}

TEST(StatusPaneTest, KeepsTheNewestLinesInOrderAndNeverMoreThanABitOverTheBound) {
  fakes::FakeTextBox box;
  StatusPane pane(box, 8);
  pane.clear();
  std::string all;
  for (int n = 0; n < 100; ++n) {
    pane.append(line(n));
    all += line(n);
    const std::string shown = pane.text();
    // Whatever is shown is the unbroken tail of everything appended.
    ASSERT_EQ(all.compare(all.size() - shown.size(), shown.size(), shown), 0) << n;
    const auto lines = std::count(shown.begin(), shown.end(), '\n');
    ASSERT_GE(lines, std::min(n + 1, 8)) << n;
    ASSERT_LE(lines, 10) << n;
  }
  // A piece of several lines at once is kept whole where it fits.
  pane.append("a\r\nb\r\nc\r\n");
  EXPECT_TRUE(pane.text().ends_with("line 99\r\na\r\nb\r\nc\r\n"));
  pane.clear();
  EXPECT_EQ(box.text(), "");
  pane.append(line(1));
  EXPECT_EQ(box.text(), line(1));
}

}  // namespace
}  // namespace hedgerow
