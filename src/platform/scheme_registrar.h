// Making the system start this program with a qvdat link as its argument.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace hedgerow {

class SchemeRegistrar {
 public:
  virtual ~SchemeRegistrar() = default;
  // Registers (again) the program file programName in programDirectory (both
  // as Process reports them, UTF-8) as the handler of qvdat links, replacing
  // whatever was registered before. Done; PrivilegeMissing when every place
  // this user may register in refused for want of rights; Failed otherwise.
  // A failure carries a reason a person can read.
  virtual Outcome registerScheme(const std::string& programDirectory,
                                 const std::string& programName) = 0;
};

}  // namespace hedgerow
