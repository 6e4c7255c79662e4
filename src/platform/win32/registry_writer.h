// Creating registry keys and storing string and binary values, each named by
// one text path ("HKEY_CLASSES_ROOT\qvdat\shell"): the path is split, its root
// name mapped to the predefined root key, the one action done and the key
// closed again. Calls must not overlap; user-interface thread.
#pragma once

#include <string>

#include "platform/outcome.h"
#include "platform/ui.h"
#include "platform/win32/registry.h"

namespace hedgerow {

// The predefined root key for a root name ("HKEY_CLASSES_ROOT" ...), compared
// exactly; 0 for any other name.
RegKey rootKeyHandle(const std::string& rootName);

class RegistryWriter {
 public:
  RegistryWriter(Registry& registry, Ui& ui) : registry_(registry), ui_(ui) {}

  // Each answers Done; PrivilegeMissing when the registry refused for want of
  // rights; Failed for a path of the wrong form (also shown in a message box,
  // "Incorrect Format:"), an unknown root name, or another registry error.

  // Makes sure the key and the keys above it exist; closes it again.
  Outcome createKey(const std::string& path);
  // Stores text as REG_SZ under valueName ("" is the default value) of an
  // existing key; never creates the key.
  Outcome writeString(const std::string& path, const std::string& valueName,
                      const std::string& text);
  // Stores bytes as they are as REG_BINARY under valueName of an existing
  // key; never creates the key.
  Outcome writeBinary(const std::string& path, const std::string& valueName,
                      const std::string& bytes);

  // Splits "ROOT\sub\key": on success sets root (0 for an unknown root name),
  // replaces path by the sub key ("" when there is no backslash) and returns
  // true. A path not starting with "HKEY_" or ending in "\" is reported in a
  // message box and false is returned with path and root untouched.
  bool splitKeyPath(std::string& path, RegKey& root);

 private:
  // Splits path and opens it for writing; key is open only when Done.
  Outcome openForWrite(const std::string& path, RegKey& key);
  // Splits path; Failed for a malformed path or an unknown root name.
  Outcome split(const std::string& path, std::string& subKey, RegKey& root);

  Registry& registry_;
  Ui& ui_;
};

// The outcome of a registry status for the key at path.
Outcome registryOutcome(long status, const std::string& path);

}  // namespace hedgerow
