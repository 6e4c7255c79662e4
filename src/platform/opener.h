// Opening a document or a web page in the application the system associates
// with it. Called on the user-interface thread.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace hedgerow {

class Opener {
 public:
  virtual ~Opener() = default;
  // Hands target (a full file path or a web address, passed as it is) to its
  // default application. Done once the application has it; NoApplication
  // when nothing on the system is associated with the target; Failed with a
  // reason for anything else (a file that does not exist, a handler that
  // refused). Never waits for the application to end.
  virtual Outcome open(const std::string& target) = 0;
  // Offers the system's application chooser for target where the desktop has
  // one, and does nothing where it has none. Never waits for the choice.
  virtual void offerChooser(const std::string& target) = 0;
};

}  // namespace hedgerow
