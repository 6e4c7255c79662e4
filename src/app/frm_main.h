// The main window: owns every control, the guard timer and the tray icon, and
// runs start-up and the two ways of ending. All handlers run on the
// user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/status_pane.h"
#include "blocklist/ban_table.h"
#include "blocklist/range_editor.h"
#include "guard/guard.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tray/window_tray.h"

namespace hedgerow {

// List1's rows: the table's dense prefix, read lazily by the list control.
class BanTableRows : public RowSource {
 public:
  explicit BanTableRows(const BlockTable& table) : table_(table) {}
  int rowCount() const override { return table_.count(); }
  std::string rowText(int row) const override { return table_.slot(row).ListDat; }

 private:
  const BlockTable& table_;
};

inline constexpr const char* kHeaderLine = "Hedgerow v2.0 Alpha";
inline constexpr const char* kMakerAddress = "https://hedgerow.example.org/";
inline constexpr const char* kTrayTip = "Hedgerow v2.0 alpha";
inline constexpr const char* kAppTitle = "Hedgerow";
inline constexpr const char* kKestrelHomePage = "https://kestrel.example.org/";
inline constexpr const char* kKestrelMirrorPage = "https://mirror.kestrel.example.net/";
inline constexpr const char* kIpDatabasePage = "https://ipdb.example.org/uploadertest/zi2.asp";

class frmMain : private GuardListener {
 public:
  // table is the program's BanTable; tests pass their own.
  frmMain(const Platform& platform, BlockTable& table);
  ~frmMain() override;
  frmMain(const frmMain&) = delete;
  frmMain& operator=(const frmMain&) = delete;

  // Start-up, in its fixed order. May end the process (block link, or a block
  // list file that can neither be opened nor created).
  void Form_Load();
  void Form_Resize();
  // Writes both files and ends the process.
  void Form_Unload();
  void mnuFile_Quit_Click();
  void mnuView_status_Click();
  void mnuView_Blocks_Click();
  void mnuFile_Save_Click();
  // The Support menu: each opens one of the maker's pages.
  void mnuSupport_kestrelsite1_Click();
  void mnuSupp_kestrelsite2_Click();
  void mnuSupp_zi2ipsite_Click();

  // The block table's operations that show their effect in List1.
  AddResult ADDBANRANGE(const std::string& ORIGINALDATA);
  void UPDATELIST();

  // The guard and its controls: the closing switch with its indicator, the
  // aggression slider with its label, and the timer.
  void scanConnections();
  void tmr1_Timer();
  void Check2_Click();
  void Slider1_Click();

  // The range editor and the drop import.
  void Command1_Click();
  void Command2_Click();
  void List1_OLEDragDrop(const DropData& data);

  FormView& view() { return *view_; }
  Timer& tmr1() { return *tmr1_; }
  BlockTable& table() { return table_; }
  Guard& guard() { return *guard_; }

 private:
  // Block list file and settings file.
  void loadBlockListFile();
  // Under the lock beside the list: merges what other instances wrote, then
  // replaces the file. The reason of a failure is ready to show.
  Outcome writeBlockListFile();
  void LoadSettings();
  Outcome SaveSettings();
  // The qvdat scheme and block links.
  void takeBlockLinkFromCommandLine();
  void registerUrlScheme();
  void handleBlockLink(const std::string& link);
  void wireHandlers();
  // The range dialog has closed; it is destroyed once its handler has returned.
  void form1Unloaded();
  void releaseClosedForm1();
  // What the guard did, as status lines and the "Blocked:" count.
  void closed(const std::string& address, const std::string& profile) override;
  void refused(const std::string& address, const std::string& profile, const std::string& reason,
               bool privilegeMissing) override;

  Platform platform_;
  BlockTable& table_;
  BanTableRows rows_;
  std::unique_ptr<FormView> view_;
  std::unique_ptr<Timer> tmr1_;
  std::unique_ptr<WindowTray> tray_;
  std::unique_ptr<StatusPane> status_;
  std::unique_ptr<Guard> guard_;
  std::uint64_t blockedCount_ = 0;
  bool privilegeAdviceGiven_ = false;
  std::string pendingBlockLink_;
  // The block list file's entry lines as this instance last read or wrote
  // them: what another instance added since is told apart from what this one removed.
  std::vector<std::string> blockListBase_;
  // The range dialog while open; the one that closed last, kept until its own
  // handler has returned; the timer that destroys it right after that.
  std::unique_ptr<Form1> Form1_;
  std::unique_ptr<Form1> closedForm1_;
  std::unique_ptr<Timer> form1Release_;
};

}  // namespace hedgerow
