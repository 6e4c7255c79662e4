// The control's stored settings: values kept by name, as the host saves them
// with its form and hands them back when it creates the control again.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/controls.h"

namespace hedgerow {

class PropertyBag {
 public:
  using Value = std::variant<std::string, bool, ImageId>;

  // The value stored under name, or fallback when none is (or one of another
  // type is). Names compare without regard to case.
  Value ReadProperty(std::string_view name, const Value& fallback) const;
  // Stores value under name. A value equal to fallback is not stored, and
  // replaces nothing: the name is dropped so that reading gives the fallback.
  void WriteProperty(std::string_view name, const Value& value, const Value& fallback);

  bool contains(std::string_view name) const;
  std::size_t size() const { return values_.size(); }

 private:
  struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  std::map<std::string, Value, NoCaseLess> values_;
};

}  // namespace hedgerow
