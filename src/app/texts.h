// Texts the user sees that are not tied to one control's layout: kept here so
// that each is written once.
#pragma once

namespace hedgerow {

inline constexpr const char* kProgramVersion = "1.95";
inline constexpr const char* kMainCaption = "Hedgerow v1.95";
// The title of message boxes that have none of their own.
inline constexpr const char* kAppTitle = "Hedgerow";
// The status pane's two header lines and the tray icon's tip.
inline constexpr const char* kHeaderLine = "Hedgerow v2.0 Alpha";
inline constexpr const char* kMakerAddress = "https://hedgerow.example.org/";
inline constexpr const char* kTrayTip = "Hedgerow v2.0 alpha";
// The Support menu's pages.
inline constexpr const char* kKestrelHomePage = "https://kestrel.example.org/";
inline constexpr const char* kKestrelMirrorPage = "https://mirror.kestrel.example.net/";
inline constexpr const char* kIpDatabasePage = "https://ipdb.example.org/uploadertest/zi2.asp";
// The title of a block-link start's message.
inline constexpr const char* kBlockLinkTitle = "Hedgerow Update";

// What the guard indicator means, for its tooltip and for screen readers.
inline constexpr const char* kGuardOnDescription =
    "Guard on: connections to blocked addresses are closed";
inline constexpr const char* kGuardOffDescription =
    "Guard off: connections to blocked addresses are left open";
inline constexpr const char* kGuardCannotCloseDescription =
    "Guard on, but it cannot close connections.";

// How the guard finds new connections, said once at start.
inline constexpr const char* kWatchingAnnouncementsLine =
    "Guard: each new connection is checked as it opens; the whole connection table is read "
    "again every 2 seconds.";
inline constexpr const char* kReadingOnTicksLine =
    "Guard: new connections are found by reading the connection table on every tick";
inline constexpr const char* kAnnouncementsStoppedLine =
    "Guard: new connections are no longer announced (connection tracking may have been switched "
    "off); the connection table is read on every tick until they are again.";

}  // namespace hedgerow
