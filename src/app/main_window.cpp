#include "app/main_window.h"

#include "app/block_list_file.h"
#include "app/main_window_layout.h"
#include "app/settings_file.h"

namespace hedgerow {

MainWindow::MainWindow(const Platform& platform, BlockTable& table)
    : platform_(platform),
      table_(table),
      rows_(table),
      view_(platform.ui.createForm(mainWindowLayout())),
      guardTimer_(platform.ui.createTimer()),
      status_(std::make_unique<StatusPane>(view_->textBox("Text2"))),
      guard_(std::make_unique<Guard>(platform.connectionTable, table,
                                     static_cast<GuardListener&>(*this),
                                     [&ui = platform.ui] { ui.doEvents(); })) {
  guardTimer_->setEnabled(false);
  guardTimer_->setInterval(100);
  view_->listBox("List1").setRowSource(&rows_);
  wireHandlers();
  // The icon is in the notification area from the moment the window exists.
  tray_ = std::make_unique<WindowTray>(platform.trayIcon, view_->window(), platform.ui);
}

MainWindow::~MainWindow() = default;

void MainWindow::wireHandlers() {
  FormView& v = *view_;
  v.window().onResize = [this] { onResized(); };
  v.window().onClose = [this] { saveAndExit(); };
  v.menuItem("mnuFile_Quit").onClick = [this] { quitWithoutSaving(); };
  v.menuItem("mnuFile_Save").onClick = [this] { exportBlockLinks(); };
  v.menuItem("mnuView_status").onClick = [this] { showStatusView(); };
  v.menuItem("mnuView_Blocks").onClick = [this] { showRangesView(); };
  v.menuItem("mnuSupport_kestrelsite1").onClick = [this] { openKestrelHomePage(); };
  v.menuItem("mnuSupp_kestrelsite2").onClick = [this] { openKestrelMirrorPage(); };
  v.menuItem("mnuSupp_zi2ipsite").onClick = [this] { openIpDatabasePage(); };
  v.checkBox("Check2").onClick = [this] { onClosingSwitched(); };
  v.slider("Slider1").onClick = [this] { onAggressionChanged(); };
  v.button("Command1").onClick = [this] { onAddRangeClicked(); };
  v.button("Command2").onClick = [this] { onRemoveRangeClicked(); };
  v.listBox("List1").onDrop = [this](const DropData& data) { onFilesDropped(data); };
  v.listBox("List1").onDeleteKey = [this] { onRemoveRangeClicked(); };
  guardTimer_->onTimer = [this] { onGuardTimer(); };
}

void MainWindow::start() {
  takeBlockLinkFromCommandLine();
  registerUrlScheme();
  table_.clear();

  status_->clear();
  status_->append(std::string(kHeaderLine) + "\r\n");
  status_->append(std::string(kMakerAddress) + "\r\n\r\n");

  view_->picture("Picture9").setImage(view_->picture("Picture8").image());
  platform_.process.raisePriority();
  platform_.ui.doEvents();

  // Ends the program when the file can neither be opened nor created.
  loadBlockListFile();

  // From here on a failing step is skipped and start-up goes on.
  try {
    scanConnections();
  } catch (...) {
  }
  platform_.ui.doEvents();
  guardTimer_->setEnabled(true);
  try {
    loadSettings();
  } catch (...) {
    view_->window().show();
  }
  if (!pendingBlockLink_.empty()) handleBlockLink(pendingBlockLink_);
  tray_->setTip(kTrayTip);
}

void MainWindow::onResized() {
  tray_->onWindowResized();
}

void MainWindow::saveAndExit() {
  const Outcome list = writeBlockListFile();
  if (!list.ok()) {
    platform_.ui.messageBox("Could not save the block list to " +
                                platform_.process.pathInProgramDirectory(kBlockListFileName) +
                                ":\n" + list.reason() + "\n\nThe file on disk was left as it was.",
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  const Outcome settings = saveSettings();
  if (!settings.ok()) {
    platform_.ui.messageBox("Could not save the settings to " +
                                platform_.process.pathInProgramDirectory(kSettingsFileName) +
                                ":\n" + settings.reason() +
                                "\n\nThe file on disk was left as it was.",
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  platform_.process.endProcess(0);
}

void MainWindow::quitWithoutSaving() {
  platform_.process.endProcess(0);
}

void MainWindow::showStatusView() {
  view_->panel("Picture3").setVisible(false);
  view_->panel("Picture4").setVisible(true);
}

void MainWindow::showRangesView() {
  view_->panel("Picture3").setVisible(true);
  view_->panel("Picture4").setVisible(false);
}

AddResult MainWindow::addEntryText(const std::string& entryText) {
  const AddResult result = hedgerow::addEntryText(table_, entryText);
  if (result == AddResult::Stored) refreshList();
  return result;
}

void MainWindow::refreshList() {
  view_->listBox("List1").refresh();
}

}  // namespace hedgerow
