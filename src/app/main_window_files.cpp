// The block list file and the settings file, as start-up and shutdown use them.
#include <cstdint>

#include "app/block_list_file.h"
#include "app/main_window.h"
#include "app/settings_file.h"
#include "blocklist/html_export.h"
#include "guard/aggression.h"

namespace hedgerow {

void MainWindow::loadBlockListFile() {
  const std::string path = platform_.process.pathInDataDirectory(kBlockListFileName);
  // Temporary files of saves that died half way would otherwise pile up.
  for (const char* name : {kBlockListFileName, kSettingsFileName, kHtmlExportFileName}) {
    (void)platform_.files.removeLeftoverTemporaries(platform_.process.pathInDataDirectory(name));
  }
  std::uint64_t length = 0;
  std::string bytes;
  Outcome opened = platform_.files.openOrCreate(path, length);
  // A list that cannot be read must not go on to be replaced by an empty one
  // at the next save, so a failed read ends the program like a failed open.
  if (opened.ok() && length > 0) {
    opened = platform_.files.readAll(path, kLargestBlockListFile, bytes);
  }
  if (!opened.ok()) {
    platform_.ui.messageBox("Could not open the block list " + path + ":\n" + opened.reason(),
                            kAppTitle, MessageIcon::Critical);
    platform_.process.endProcess(1);
  }
  if (length == 0) return;

  BlockListLoad load = loadBlockList(bytes, table_, [this] { platform_.ui.doEvents(); });
  blockListBase_ = std::move(load.lines);
  status_->append(loadReport(load));
  controls_.rangeCount.setCaption(std::to_string(load.profiles));
  controls_.addressCount.setCaption(formatCount(load.ips));
  refreshList();
}

Outcome MainWindow::writeBlockListFile() {
  const std::string path = platform_.process.pathInDataDirectory(kBlockListFileName);
  const std::string lockPath = platform_.process.pathInDataDirectory(kBlockListLockFileName);
  // Without the lock, two instances saving at once each merge the file as it
  // was before either wrote, and the later rename drops the other's entries.
  std::unique_ptr<FileLock> lock;
  const Outcome locked = platform_.files.lockExclusively(lockPath, kBlockListLockWait, lock);
  if (!locked.ok()) {
    if (locked.reason() != kLockHeldElsewhere) {
      return Outcome::failed("Could not lock " + lockPath + ": " + locked.reason());
    }
    return Outcome::failed("Another Hedgerow kept " + lockPath + " locked for " +
                           std::to_string(kBlockListLockWait.count() / 1000) +
                           " seconds; it may still be saving");
  }
  // Another instance (a block-link start, say) may have written entries since
  // this one read the file; they are kept. An unreadable file has nothing to
  // keep, and the write below reports what is wrong with it.
  std::string now;
  if (platform_.files.readAll(path, kLargestBlockListFile, now).ok()) {
    if (mergeBlockList(table_, blockListBase_, now).added > 0) refreshList();
  }
  Outcome written = platform_.files.writeAtomically(path, blockListFileBytes(table_));
  if (written.ok()) blockListBase_ = entryTexts(table_);
  return written;
}

void MainWindow::loadSettings() {
  Window& window = controls_.window;
  const std::string path = platform_.process.pathInDataDirectory(kSettingsFileName);
  std::uint64_t length = 0;
  std::string bytes;
  // Without a readable file the design values stand and the window is shown.
  if (!platform_.files.openOrCreate(path, length).ok() || length == 0 ||
      !platform_.files.readAll(path, kLargestSettingsFile, bytes).ok()) {
    window.show();
    return;
  }
  const StoredSettings settings = readSettings(bytes);
  CheckBox& check1 = controls_.launchMinimisedBox;
  if (settings.launchMinimised) {
    // Hidden only when the tray icon can bring the window back; otherwise it
    // would be out of reach.
    if (tray_->canHideWindow()) {
      window.hide();
    } else {
      window.setWindowState(WindowState::Minimized);
      window.show();
    }
    check1.setValue(1);
  } else {
    check1.setValue(0);
    window.show();
  }
  const double a = settings.aggression;
  // The slider refuses values outside its range and keeps its position; the
  // label and the interval still follow the stored value.
  controls_.aggressionSlider.setValue(roundHalfToEven(a));
  controls_.aggressionLabel.setCaption(shortestDecimal(a) + "%");
  guardTimer_->setInterval(intervalForAggression(a));
}

Outcome MainWindow::saveSettings() {
  const std::string path = platform_.process.pathInDataDirectory(kSettingsFileName);
  return platform_.files.writeAtomically(
      path,
      settingsFileBytes(controls_.launchMinimisedBox.value(), controls_.aggressionLabel.caption()));
}

}  // namespace hedgerow
