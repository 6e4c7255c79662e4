// The in-memory twins against the contracts the real bindings meet.
#include <memory>
#include <optional>
#include <string>

#include "contracts/opener_contract.h"
#include "contracts/process_contract.h"
#include "contracts/scheme_registrar_contract.h"
#include "fakes/fake_opener.h"
#include "fakes/fake_process.h"
#include "fakes/fake_scheme_registrar.h"

namespace hedgerow {
namespace {

// The fake has no files: the world tells it which target answers what.
struct FakeOpenerWorld {
  std::unique_ptr<Opener> opener() {
    auto fake = std::make_unique<fakes::FakeOpener>();
    fake->answers.insert_or_assign(documentWithoutApplication(), Outcome::noApplication());
    fake->answers.insert_or_assign(missingDocument(), Outcome::failed("No such file or directory"));
    last = fake.get();
    return fake;
  }
  std::string documentWithApplication() { return "/home/user/my notes.txt"; }
  std::string documentWithoutApplication() { return "/home/user/blob.hedgerow-unknown"; }
  std::string missingDocument() { return "/home/user/missing.txt"; }
  std::optional<std::string> openedText() {
    for (const std::string& target : last->opened) {
      if (target == documentWithApplication()) return target;
    }
    return std::nullopt;
  }
  fakes::FakeOpener* last = nullptr;
};

// Registrations outlive a registrar, as they do in the system: every
// registrar the world hands out works on the one fake it keeps.
struct FakeSchemeRegistrarWorld {
  struct Forwarding : SchemeRegistrar {
    explicit Forwarding(SchemeRegistrar& to) : to(to) {}
    Outcome registerScheme(const std::string& directory, const std::string& name) override {
      return to.registerScheme(directory, name);
    }
    SchemeRegistrar& to;
  };

  std::unique_ptr<SchemeRegistrar> registrar() { return std::make_unique<Forwarding>(fake); }
  std::string programDirectory(const std::string& folder) { return "/opt/" + folder; }
  std::string programFile(const std::string& directory, const std::string& name) {
    return directory + "/" + name;
  }
  std::optional<std::string> handler() { return fake.handler; }
  bool breakRegistration() {
    fake.answer = Outcome::failed("Permission denied");
    return true;
  }

  fakes::FakeSchemeRegistrar fake;
};

struct FakeProcessWorld {
  std::unique_ptr<Process> startedWith(const std::string& link) {
    auto process = std::make_unique<fakes::FakeProcess>();
    process->commandLine_ = link;
    return process;
  }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, OpenerContract, FakeOpenerWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SchemeRegistrarContract, FakeSchemeRegistrarWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, ProcessContract, FakeProcessWorld);

}  // namespace hedgerow
