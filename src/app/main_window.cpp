/*
 * Builds the main window, binds its named controls once into controls_, wires each event to its
 * handler, and runs start-up and shutdown. The constructor creates the form, binds the controls,
 * and creates the guard timer, status pane and guard, adding the tray icon last. start must follow
 * construction and goes, in order, through the command line, scheme registration, status notes,
 * block list, connection scan, watching, timer and settings. saveAndExit writes the list before
 * the settings; a failed save shows a critical message and ends with code 1.
 */
#include "app/main_window.h"

#include "app/block_list_file.h"
#include "app/main_window_layout.h"
#include "app/settings_file.h"
#include "app/start_notes.h"

namespace hedgerow {

MainWindow::MainWindow(const Platform& platform, BlockTable& table)
    : platform_(platform),
      table_(table),
      rows_(table),
      view_(platform.ui.createForm(mainWindowLayout())),
      controls_(bindMainWindowControls(*view_)),
      guardTimer_(platform.ui.createTimer()),
      status_(std::make_unique<StatusPane>(controls_.statusPane)),
      guard_(std::make_unique<Guard>(platform.connectionTable, table,
                                     static_cast<GuardListener&>(*this),
                                     [&ui = platform.ui] { ui.doEvents(); })) {
  // The guard timer stays off until start enables it, after the first scan and the start of
  // watching.
  guardTimer_->setEnabled(false);
  guardTimer_->setInterval(100);
  // The block list control reads its rows from rows_ on demand, so refreshList is enough to show
  // any change to the table.
  controls_.blockList.setRowSource(&rows_);
  wireHandlers();
  // The icon is in the notification area from the moment the window exists.
  tray_ = std::make_unique<WindowTray>(platform.trayIcon, controls_.window, platform.ui);
}

MainWindow::~MainWindow() = default;

void MainWindow::wireHandlers() {
  controls_.window.onResize = [this] { onResized(); };
  controls_.window.onClose = [this] { saveAndExit(); };
  controls_.quitItem.onClick = [this] { quitWithoutSaving(); };
  controls_.exportItem.onClick = [this] { exportBlockLinks(); };
  controls_.statusViewItem.onClick = [this] { showStatusView(); };
  controls_.rangesViewItem.onClick = [this] { showRangesView(); };
  controls_.kestrelHomeItem.onClick = [this] { openKestrelHomePage(); };
  controls_.kestrelMirrorItem.onClick = [this] { openKestrelMirrorPage(); };
  controls_.ipDatabaseItem.onClick = [this] { openIpDatabasePage(); };
  controls_.closingSwitch.onClick = [this] { onClosingSwitched(); };
  controls_.aggressionSlider.onClick = [this] { onAggressionChanged(); };
  controls_.addRangeButton.onClick = [this] { onAddRangeClicked(); };
  controls_.removeRangeButton.onClick = [this] { onRemoveRangeClicked(); };
  controls_.blockList.onDrop = [this](const DropData& data) { onFilesDropped(data); };
  // The Delete key removes the selected range the same way the remove button does.
  controls_.blockList.onDeleteKey = [this] { onRemoveRangeClicked(); };
  guardTimer_->onTimer = [this] { onGuardTimer(); };
}

void MainWindow::start() {
  takeBlockLinkFromCommandLine();
  registerUrlScheme();
  // The table starts empty and is filled from the block list file.
  table_.clear();

  status_->clear();
  status_->append(std::string(kHeaderLine) + "\r\n");
  status_->append(std::string(kMakerAddress) + "\r\n\r\n");
  // closing_ records whether the system lets the guard close connections. The privilege advice
  // counts as given exactly when that check failed.
  closing_ = appendStartNotes(*status_, platform_.process, platform_.connectionTable);
  privilegeAdviceGiven_ = !closing_.ok();

  // The indicator follows closing_ from the start, before any connection is scanned.
  showGuardState();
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
  // Watching for new connections begins after the initial scan and before the timer runs.
  startWatching();
  guardTimer_->setEnabled(true);
  // If loading the settings throws, the window is shown anyway so it is not left hidden.
  try {
    loadSettings();
  } catch (...) {
    controls_.window.show();
  }
  // A block link is handled last, with the list and settings loaded. It ends the process, so the
  // tray tip is set only on a normal start.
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
                                platform_.process.pathInDataDirectory(kBlockListFileName) + ":\n" +
                                list.reason() + "\n\nThe file on disk was left as it was.",
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  const Outcome settings = saveSettings();
  if (!settings.ok()) {
    platform_.ui.messageBox("Could not save the settings to " +
                                platform_.process.pathInDataDirectory(kSettingsFileName) + ":\n" +
                                settings.reason() + "\n\nThe file on disk was left as it was.",
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  platform_.process.endProcess(0);
}

void MainWindow::quitWithoutSaving() {
  // Ends with code 0 and writes neither file, unlike closing the window.
  platform_.process.endProcess(0);
}

void MainWindow::showStatusView() {
  // The two views are shown one at a time.
  controls_.rangesView.setVisible(false);
  controls_.statusView.setVisible(true);
}

void MainWindow::showRangesView() {
  controls_.rangesView.setVisible(true);
  controls_.statusView.setVisible(false);
}

AddResult MainWindow::addEntryText(const std::string& entryText) {
  const AddResult result = hedgerow::addEntryText(table_, entryText);
  // Only a stored entry refreshes the list; any other result leaves it untouched.
  if (result == AddResult::Stored) refreshList();
  return result;
}

void MainWindow::refreshList() {
  controls_.blockList.refresh();
}

}  // namespace hedgerow
