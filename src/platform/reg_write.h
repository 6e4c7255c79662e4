// RegWrite: creating registry keys and storing string and binary values, each
// named by one text path ("HKEY_CLASSES_ROOT\qvdat\shell"). Registry failures
// are silent: callers get no status. Only a path of the wrong form is
// reported, in a message box. Calls must not overlap; user-interface thread.
#pragma once

#include <string>

#include "platform/registry.h"
#include "platform/ui.h"

namespace hedgerow {

// The predefined root key for a root name ("HKEY_CLASSES_ROOT" ...), compared
// exactly; 0 for any other name.
RegKey RootKeyHandle(const std::string& rootName);

class RegWrite {
 public:
  RegWrite(Registry& registry, Ui& ui) : registry_(registry), ui_(ui) {}

  // Makes sure the key and the keys above it exist; closes it again.
  void CreateRegistryKey(const std::string& path);
  // Stores text as REG_SZ under valueName ("" is the default value) of an
  // existing key; never creates the key.
  void WriteStringValue(const std::string& path, const std::string& valueName,
                        const std::string& text);
  // Stores the text's bytes, one per character, as REG_BINARY under valueName
  // of an existing key; never creates the key.
  void WriteBinaryValue(const std::string& path, const std::string& valueName,
                        const std::string& text);

  // Splits "ROOT\sub\key": on success sets root (0 for an unknown root name),
  // replaces path by the sub key ("" when there is no backslash) and returns
  // true. A path not starting with "HKEY_" or ending in "\" is reported in a
  // message box and false is returned with path and root untouched.
  bool SplitKeyPath(std::string& path, RegKey& root);

 private:
  // Opens path for writing; false (and nothing open) when the path is
  // malformed, names no root, or the registry refuses.
  bool openForWrite(std::string path, RegKey& key);

  Registry& registry_;
  Ui& ui_;
};

}  // namespace hedgerow
