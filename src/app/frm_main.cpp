/*
 * Builds the main window from the platform and the block table, wires each control's event to its
 * handler, and runs start-up and shutdown. The constructor creates the form, timer, status pane
 * and guard, and adds the tray icon last. Form_Load must follow construction and goes, in order,
 * through the command line, scheme registration, status notes, block list, connection scan, timer
 * and settings. Form_Unload saves the list and then the settings; a failed save shows a critical
 * message and ends with code 1.
 */
#include "app/frm_main.h"

#include "app/block_list_file.h"
#include "app/main_window_layout.h"
#include "app/settings_file.h"
#include "app/start_notes.h"

namespace hedgerow {

// The guard gets this window as its listener and a callback that runs doEvents on the user
// interface.
frmMain::frmMain(const Platform& platform, BlockTable& table)
    : platform_(platform),
      table_(table),
      rows_(table),
      view_(platform.ui.createForm(mainWindowLayout())),
      tmr1_(platform.ui.createTimer()),
      status_(std::make_unique<StatusPane>(view_->textBox("Text2"))),
      guard_(std::make_unique<Guard>(platform.connectionTable, table,
                                     static_cast<GuardListener&>(*this),
                                     [&ui = platform.ui] { ui.doEvents(); })) {
  // The timer stays off until Form_Load enables it after the first scan.
  tmr1_->setEnabled(false);
  tmr1_->setInterval(100);
  // List1 reads its rows from rows_ on demand, so a refresh is enough to show any change to the
  // table.
  view_->listBox("List1").setRowSource(&rows_);
  wireHandlers();
  // The icon is in the notification area from the moment the window exists.
  tray_ = std::make_unique<WindowTray>(platform.trayIcon, view_->window(), platform.ui);
}

frmMain::~frmMain() = default;

void frmMain::wireHandlers() {
  FormView& v = *view_;
  v.window().onResize = [this] { Form_Resize(); };
  v.window().onClose = [this] { Form_Unload(); };
  v.menuItem("mnuFile_Quit").onClick = [this] { mnuFile_Quit_Click(); };
  v.menuItem("mnuFile_Save").onClick = [this] { mnuFile_Save_Click(); };
  v.menuItem("mnuView_status").onClick = [this] { mnuView_status_Click(); };
  v.menuItem("mnuView_Blocks").onClick = [this] { mnuView_Blocks_Click(); };
  v.menuItem("mnuSupport_kestrelsite1").onClick = [this] { mnuSupport_kestrelsite1_Click(); };
  v.menuItem("mnuSupp_kestrelsite2").onClick = [this] { mnuSupp_kestrelsite2_Click(); };
  v.menuItem("mnuSupp_zi2ipsite").onClick = [this] { mnuSupp_zi2ipsite_Click(); };
  v.checkBox("Check2").onClick = [this] { Check2_Click(); };
  v.slider("Slider1").onClick = [this] { Slider1_Click(); };
  v.button("Command1").onClick = [this] { Command1_Click(); };
  v.button("Command2").onClick = [this] { Command2_Click(); };
  v.listBox("List1").onDrop = [this](const DropData& data) { List1_OLEDragDrop(data); };
  // The Delete key on List1 removes the selected range the same way the remove button does.
  v.listBox("List1").onDeleteKey = [this] { Command2_Click(); };
  tmr1_->onTimer = [this] { tmr1_Timer(); };
}

void frmMain::Form_Load() {
  takeBlockLinkFromCommandLine();
  registerUrlScheme();
  // The table starts empty and is filled from the block list file.
  table_.clear();

  status_->clear();
  status_->append(std::string(kHeaderLine) + "\r\n");
  status_->append(std::string(kMakerAddress) + "\r\n\r\n");
  // The result records whether the start notes already gave the privilege advice.
  privilegeAdviceGiven_ = appendStartNotes(*status_, platform_.process, platform_.connectionTable);

  view_->picture("Picture9").setImage(view_->picture("Picture8").image());
  platform_.process.raisePriority();
  // Pending events are processed so the status text can appear before the block list loads.
  platform_.ui.doEvents();

  // Ends the program when the file can neither be opened nor created.
  loadBlockListFile();

  // From here on a failing step is skipped and start-up goes on.
  try {
    scanConnections();
  } catch (...) {
  }
  platform_.ui.doEvents();
  tmr1_->setEnabled(true);
  // If loading the settings throws, the window is shown anyway so it is not left hidden.
  try {
    LoadSettings();
  } catch (...) {
    view_->window().show();
  }
  // A block link is handled last, once the list and settings are in place. handleBlockLink ends
  // the process, so the tray tip is set only on a normal start.
  if (!pendingBlockLink_.empty()) handleBlockLink(pendingBlockLink_);
  tray_->setTip(kTrayTip);
}

void frmMain::Form_Resize() {
  tray_->onWindowResized();
}

void frmMain::Form_Unload() {
  const Outcome list = writeBlockListFile();
  if (!list.ok()) {
    platform_.ui.messageBox("Could not save the block list to " +
                                platform_.process.pathInDataDirectory(kBlockListFileName) + ":\n" +
                                list.reason() + "\n\nThe file on disk was left as it was.",
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  const Outcome settings = SaveSettings();
  if (!settings.ok()) {
    platform_.ui.messageBox("Could not save the settings to " +
                                platform_.process.pathInDataDirectory(kSettingsFileName) + ":\n" +
                                settings.reason() + "\n\nThe file on disk was left as it was.",
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  platform_.process.endProcess(0);
}

void frmMain::mnuFile_Quit_Click() {
  // Ends with code 0 and writes neither file, unlike closing the window.
  platform_.process.endProcess(0);
}

void frmMain::mnuView_status_Click() {
  // The two panels are shown one at a time: the status view hides the blocks view.
  view_->panel("Picture3").setVisible(false);
  view_->panel("Picture4").setVisible(true);
}

void frmMain::mnuView_Blocks_Click() {
  view_->panel("Picture3").setVisible(true);
  view_->panel("Picture4").setVisible(false);
}

AddResult frmMain::ADDBANRANGE(const std::string& ORIGINALDATA) {
  const AddResult result = hedgerow::ADDBANRANGE(table_, ORIGINALDATA);
  // Only a stored entry refreshes List1; any other result leaves the list untouched.
  if (result == AddResult::Stored) UPDATELIST();
  return result;
}

void frmMain::UPDATELIST() {
  view_->listBox("List1").refresh();
}

}  // namespace hedgerow
