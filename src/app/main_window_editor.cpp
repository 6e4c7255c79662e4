// The range editor and the drop import on the main window.
#include "app/main_window.h"
#include "blocklist/drop_import.h"

namespace hedgerow {

void MainWindow::onAddRangeClicked() {
  releaseClosedRangeDialog();
  if (!rangeDialog_) {
    rangeDialog_ = std::make_unique<RangeDialog>(
        platform_.ui, [this](const std::string& text) { return addEntryText(text); },
        [this] { onRangeDialogClosed(); });
  }
  rangeDialog_->show();
}

void MainWindow::onRangeDialogClosed() {
  // Called from inside one of the dialog's own handlers: destroying it here
  // would free the handler that is running. Park it instead; the timer fires
  // once control is back in the event loop.
  closedRangeDialog_ = std::move(rangeDialog_);
  if (!rangeDialogRelease_) {
    rangeDialogRelease_ = platform_.ui.createTimer();
    // The shortest wait: a timer with no interval never fires.
    rangeDialogRelease_->setInterval(1);
    rangeDialogRelease_->onTimer = [this] { releaseClosedRangeDialog(); };
  }
  rangeDialogRelease_->setEnabled(true);
}

void MainWindow::releaseClosedRangeDialog() {
  if (rangeDialogRelease_) rangeDialogRelease_->setEnabled(false);
  closedRangeDialog_.reset();
}

void MainWindow::onRemoveRangeClicked() {
  const int selected = controls_.blockList.selectedIndex();
  if (selected < 0 || selected >= table_.count()) return;
  table_.remove(selected);
  refreshList();
}

void MainWindow::onFilesDropped(const DropData& data) {
  importDroppedFile(data,
                    DropImportHost{platform_.ui, platform_.files, table_,
                                   [this](const std::string& text) { return addEntryText(text); }});
}

}  // namespace hedgerow
