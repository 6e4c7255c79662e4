// The qvdat scheme registration in memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/scheme_registrar.h"

namespace hedgerow::fakes {

class FakeSchemeRegistrar : public SchemeRegistrar {
 public:
  Outcome registerScheme(const std::string& directory, const std::string& name) override {
    registrations.push_back(directory + "|" + name);
    if (answer.ok()) handler = directory + "/" + name;
    return answer;
  }

  std::vector<std::string> registrations;  // "directory|name", one per call
  std::optional<std::string> handler;      // the program the system would start
  Outcome answer = Outcome::done();
};

}  // namespace hedgerow::fakes
