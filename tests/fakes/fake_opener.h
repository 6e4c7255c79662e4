// The opener in memory: every target handed over and every chooser offered
// is recorded, and the answer is the test's to choose.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace hedgerow::fakes {

class FakeOpener : public Opener {
 public:
  Outcome open(const std::string& target) override {
    opened.push_back(target);
    const auto special = answers.find(target);
    return special == answers.end() ? answer : special->second;
  }
  void offerChooser(const std::string& target) override { choosersOffered.push_back(target); }

  std::vector<std::string> opened;
  std::vector<std::string> choosersOffered;
  Outcome answer = Outcome::done();        // for a target not in answers
  std::map<std::string, Outcome> answers;  // by target
};

}  // namespace hedgerow::fakes
