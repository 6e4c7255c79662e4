// The main window: owns every control, the guard timer and the tray icon, and
// runs start-up and the two ways of ending. All handlers run on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_layout.h"
#include "app/range_dialog.h"
#include "app/status_pane.h"
#include "blocklist/block_table.h"
#include "guard/guard.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tray/window_tray.h"

namespace hedgerow {

// The block list's rows: the table's dense prefix, read lazily by the list control.
class BlockTableRows : public RowSource {
 public:
  explicit BlockTableRows(const BlockTable& table) : table_(table) {}
  int rowCount() const override { return table_.count(); }
  std::string rowText(int row) const override { return table_.slot(row).text; }

 private:
  const BlockTable& table_;
};

class MainWindow : private GuardListener {
 public:
  // table is the program's programBlockTable; tests pass their own.
  MainWindow(const Platform& platform, BlockTable& table);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Start-up, in its fixed order. May end the process (block link, or a block
  // list file that can neither be opened nor created).
  void start();
  void onResized();
  // Writes both files and ends the process.
  void saveAndExit();
  void quitWithoutSaving();
  void showStatusView();
  void showRangesView();
  void exportBlockLinks();
  // The Support menu: each opens one of the maker's pages.
  void openKestrelHomePage();
  void openKestrelMirrorPage();
  void openIpDatabasePage();

  // The block table's operations that show their effect in the block list.
  AddResult addEntryText(const std::string& entryText);
  void refreshList();

  // The guard and its controls: the closing switch with its indicator, the
  // aggression slider with its label, and the timer.
  void scanConnections();
  // Asks for new connections as they open, and says which way the guard
  // finds them.
  void startWatching();
  void onGuardTimer();
  void onClosingSwitched();
  void onAggressionChanged();

  // The range editor and the drop import.
  void onAddRangeClicked();
  void onRemoveRangeClicked();
  void onFilesDropped(const DropData& data);

  FormView& view() { return *view_; }
  const MainWindowControls& controls() const { return controls_; }
  Timer& guardTimer() { return *guardTimer_; }
  BlockTable& table() { return table_; }
  Guard& guard() { return *guard_; }

 private:
  // Block list file and settings file.
  void loadBlockListFile();
  // Under the lock beside the list: merges what other instances wrote, then
  // replaces the file. The reason of a failure is ready to show.
  Outcome writeBlockListFile();
  void loadSettings();
  Outcome saveSettings();
  // The qvdat scheme and block links.
  void takeBlockLinkFromCommandLine();
  void registerUrlScheme();
  void handleBlockLink(const std::string& link);
  void wireHandlers();
  // The range dialog has closed; it is destroyed once its handler has returned.
  void onRangeDialogClosed();
  void releaseClosedRangeDialog();
  // The indicator's image and description follow the switch and closing_.
  void showGuardState();
  // What the guard did, as status lines and the "Blocked:" count.
  void closed(const std::string& address, const std::string& profile) override;
  void refused(const std::string& address, const std::string& profile, const std::string& reason,
               bool privilegeMissing) override;

  Platform platform_;
  BlockTable& table_;
  BlockTableRows rows_;
  std::unique_ptr<FormView> view_;
  MainWindowControls controls_;
  std::unique_ptr<Timer> guardTimer_;
  std::unique_ptr<WindowTray> tray_;
  std::unique_ptr<StatusPane> status_;
  std::unique_ptr<Guard> guard_;
  std::uint64_t blockedCount_ = 0;
  bool privilegeAdviceGiven_ = false;
  // Whether the status pane last said that new connections are announced.
  bool announcementsShownHeard_ = false;
  // Whether the system lets the guard close connections, as last learnt.
  Outcome closing_ = Outcome::done();
  std::string pendingBlockLink_;
  // The block list file's entry lines as this instance last read or wrote
  // them: what another instance added since is told apart from what this one removed.
  std::vector<std::string> blockListBase_;
  // The range dialog while open; the one that closed last, kept until its own
  // handler has returned; the timer that destroys it right after that.
  std::unique_ptr<RangeDialog> rangeDialog_;
  std::unique_ptr<RangeDialog> closedRangeDialog_;
  std::unique_ptr<Timer> rangeDialogRelease_;
};

}  // namespace hedgerow
