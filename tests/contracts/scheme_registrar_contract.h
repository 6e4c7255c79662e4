// What every SchemeRegistrar does, whichever system is behind it. A binding's
// test instantiates the suite with a World of its own:
//
//   struct World {
//     std::unique_ptr<SchemeRegistrar> registrar();
//     // An absolute program directory named folder, as Process would report it.
//     std::string programDirectory(const std::string& folder);
//     // The program file the system starts for directory and name.
//     std::string programFile(const std::string& directory, const std::string& name);
//     // The program file the system would start for a qvdat link now;
//     // nothing when no handler is registered.
//     std::optional<std::string> handler();
//     // Makes every further registration fail; false when this world
//     // cannot be broken that way.
//     bool breakRegistration();
//   };
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/scheme_registrar.h"

namespace hedgerow {

template <class World>
class SchemeRegistrarContract : public ::testing::Test {
 protected:
  World world;
};

TYPED_TEST_SUITE_P(SchemeRegistrarContract);

TYPED_TEST_P(SchemeRegistrarContract, TheSystemStartsTheRegisteredProgram) {
  auto& world = this->world;
  // Blanks and characters outside any single-byte code page survive.
  const std::string directory =
      world.programDirectory("Hedgerow \xe6\x97\xa5\xe6\x9c\xac \xe2\x9c\x93");
  EXPECT_EQ(world.registrar()->registerScheme(directory, "hedgerow"), Outcome::done());
  EXPECT_EQ(world.handler(), world.programFile(directory, "hedgerow"));
}

TYPED_TEST_P(SchemeRegistrarContract, EveryStartRegistersAgainAndTheLatestWins) {
  auto& world = this->world;
  const auto registrar = world.registrar();
  const std::string first = world.programDirectory("first");
  const std::string moved = world.programDirectory("moved here");
  EXPECT_EQ(registrar->registerScheme(first, "hedgerow"), Outcome::done());
  EXPECT_EQ(registrar->registerScheme(moved, "hedgerow"), Outcome::done());
  EXPECT_EQ(registrar->registerScheme(moved, "hedgerow"), Outcome::done());
  EXPECT_EQ(world.handler(), world.programFile(moved, "hedgerow"));
}

TYPED_TEST_P(SchemeRegistrarContract, AFailureIsReportedWithAReason) {
  auto& world = this->world;
  if (!world.breakRegistration()) GTEST_SKIP() << "this system cannot be made to refuse";
  const Outcome registered =
      world.registrar()->registerScheme(world.programDirectory("any"), "hedgerow");
  EXPECT_FALSE(registered.ok());
  EXPECT_FALSE(registered.reason().empty());
}

REGISTER_TYPED_TEST_SUITE_P(SchemeRegistrarContract, TheSystemStartsTheRegisteredProgram,
                            EveryStartRegistersAgainAndTheLatestWins,
                            AFailureIsReportedWithAReason);

}  // namespace hedgerow
