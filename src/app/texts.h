// Texts the user sees that are not tied to one control's layout: kept here so
// that each is written once.
#pragma once

namespace hedgerow {

inline constexpr const char* kProgramVersion = "1.95";
inline constexpr const char* kMainCaption = "Hedgerow v1.95";

// What the guard indicator means, for its tooltip and for screen readers.
inline constexpr const char* kGuardOnDescription =
    "Guard on: connections to blocked addresses are closed";
inline constexpr const char* kGuardOffDescription =
    "Guard off: connections to blocked addresses are left open";
inline constexpr const char* kGuardCannotCloseDescription =
    "Guard on, but it cannot close connections.";

}  // namespace hedgerow
