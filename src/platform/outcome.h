// What an operation of a port did. Every port answers with this one type: the
// program tells success from failure the same way everywhere, and a failure
// carries a reason a person can read ("Permission denied").
#pragma once

#include <string>
#include <utility>

namespace hedgerow {

class Outcome {
 public:
  enum class Kind {
    Done,              // it happened
    AlreadyGone,       // what it was meant to end had ended already
    NoApplication,     // nothing on the system can open the target
    PrivilegeMissing,  // refused: the program lacks the right to do it
    Failed,            // anything else; reason says what
  };

  static Outcome done() { return Outcome(Kind::Done, {}); }
  static Outcome alreadyGone() { return Outcome(Kind::AlreadyGone, {}); }
  static Outcome noApplication(std::string reason = {}) {
    return Outcome(Kind::NoApplication, std::move(reason));
  }
  static Outcome privilegeMissing(std::string reason) {
    return Outcome(Kind::PrivilegeMissing, std::move(reason));
  }
  static Outcome failed(std::string reason) { return Outcome(Kind::Failed, std::move(reason)); }

  Kind kind() const { return kind_; }
  // Done, or nothing left to do (AlreadyGone).
  bool ok() const { return kind_ == Kind::Done || kind_ == Kind::AlreadyGone; }
  // Empty for Done and AlreadyGone.
  const std::string& reason() const { return reason_; }

  bool operator==(const Outcome&) const = default;

 private:
  Outcome(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
  Kind kind_;
  std::string reason_;
};

}  // namespace hedgerow
