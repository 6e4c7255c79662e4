/*
 * Checks the NetStat wrapper over a fake IP helper: GetIPText turns the helper's inet_ntoa answer
 * into display text, and PollNetStat calls its scan callback when the helper's activity counters
 * move, remembering the connection count it saw.
 */
#include "guard/net_stat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_ip_helper.h"

namespace hedgerow {
namespace {

class TextIpHelper : public fakes::FakeIpHelper {
 public:
  // Returns whatever text the test set, standing in for the system's conversion result.
  std::optional<std::string> inet_ntoa(std::uint32_t) override { return text; }
  std::optional<std::string> text;
};

TEST(GetIPText, IsTheSystemsTextCutTo32CharactersOrAPlaceholder) {
  TextIpHelper ip;
  NetStat netStat(ip, [] {});
  struct Case {
    std::optional<std::string> given;
    std::string expected;
  };
  // No answer gives the placeholder text; 40 characters are cut to the first 32.
  const Case cases[] = {
      {"10.0.0.5", "10.0.0.5"},
      {std::nullopt, "Unable to get IP"},
      {std::string(40, '7'), std::string(32, '7')},
  };
  for (const Case& c : cases) {
    ip.text = c.given;
    EXPECT_EQ(netStat.GetIPText(0), c.expected);
  }
  fakes::FakeIpHelper real;
  // The plain fake's own inet_ntoa yields the dotted quad.
  EXPECT_EQ(NetStat(real, [] {}).GetIPText(fakes::addressOf(192, 168, 1, 20)), "192.168.1.20");
}

TEST(PollNetStat, ScansWhenAnyCounterMovedAndRemembersTheCount) {
  fakes::FakeIpHelper ip;
  int scans = 0;
  NetStat netStat(ip, [&] { ++scans; });
  netStat.PollNetStat();
  EXPECT_EQ(scans, 0) << "nothing ever opened";
  ip.connect(10, 0, 0, 1);
  netStat.PollNetStat();
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(netStat.LastRowCount(), 1u);
  netStat.PollNetStat();
  EXPECT_EQ(scans, 1);
  ++ip.activity.passiveOpens;  // someone connected to us, and left again
  netStat.PollNetStat();
  EXPECT_EQ(scans, 2);
  // A drop in the current count also counts as movement.
  ip.activity.currentConnections = 0;
  netStat.PollNetStat();
  EXPECT_EQ(scans, 3);
  EXPECT_EQ(netStat.LastRowCount(), 0u);
}

// A tick that comes due while the scan lets events run must not start
// another scan for the same change.
TEST(PollNetStat, TickDuringTheScanDoesNotScanAgain) {
  fakes::FakeIpHelper ip;
  int scans = 0;
  NetStat* self = nullptr;
  NetStat netStat(ip, [&] {
    // Re-enters polling only from the first scan; a second scan would show the guard failing.
    if (++scans == 1) self->PollNetStat();
  });
  self = &netStat;
  ip.connect(10, 0, 0, 1);
  netStat.PollNetStat();
  EXPECT_EQ(scans, 1);
}

}  // namespace
}  // namespace hedgerow
