// What every Opener does, whichever system is behind it. A binding's test
// instantiates the suite with a World of its own:
//
//   struct World {
//     std::unique_ptr<Opener> opener();
//     // Existing files; the first of a type that has an application, the
//     // second of a type that has none. Each holds its own path as its text.
//     std::string documentWithApplication();
//     std::string documentWithoutApplication();
//     std::string missingDocument();  // a file path where nothing is
//     // The text of the file the application was handed, once it has run;
//     // nothing when no application ran within a few seconds.
//     std::optional<std::string> openedText();
//   };
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Xdg, OpenerContract, XdgOpenerWorld);
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/opener.h"

namespace hedgerow {

template <class World>
class OpenerContract : public ::testing::Test {
 protected:
  World world;
};

TYPED_TEST_SUITE_P(OpenerContract);

TYPED_TEST_P(OpenerContract, ADocumentReachesItsApplication) {
  const auto opener = this->world.opener();
  const std::string document = this->world.documentWithApplication();
  EXPECT_EQ(opener->open(document), Outcome::done());
  // The application got this very file, blanks and all.
  EXPECT_EQ(this->world.openedText(), std::optional<std::string>(document));
}

TYPED_TEST_P(OpenerContract, ATypeWithoutApplicationIsNoApplication) {
  const auto opener = this->world.opener();
  EXPECT_EQ(opener->open(this->world.documentWithoutApplication()).kind(),
            Outcome::Kind::NoApplication);
}

TYPED_TEST_P(OpenerContract, AMissingFileFailsWithAReason) {
  const auto opener = this->world.opener();
  const Outcome opened = opener->open(this->world.missingDocument());
  EXPECT_EQ(opened.kind(), Outcome::Kind::Failed);
  EXPECT_FALSE(opened.reason().empty());
}

REGISTER_TYPED_TEST_SUITE_P(OpenerContract, ADocumentReachesItsApplication,
                            ATypeWithoutApplicationIsNoApplication, AMissingFileFailsWithAReason);

}  // namespace hedgerow
