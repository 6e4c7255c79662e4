// Block links, the qvdat scheme and the HTML export.
#include "app/block_link.h"
#include "app/block_list_file.h"
#include "app/main_window.h"
#include "app/open_document.h"
#include "blocklist/entry_check.h"
#include "blocklist/html_export.h"

namespace hedgerow {

void MainWindow::takeBlockLinkFromCommandLine() {
  pendingBlockLink_ = blockLinkFromCommandLine(platform_.process.commandLine());
}

void MainWindow::registerUrlScheme() {
  // The link handler is a convenience that every start renews: a start never
  // stops or speaks for it, whatever the system answers.
  (void)platform_.schemeRegistrar.registerScheme(platform_.process.programDirectory(),
                                                 platform_.process.programName());
}

void MainWindow::handleBlockLink(const std::string& link) {
  const std::string entry = entryTextFromLink(link);
  const bool tooLong = entry.size() > kLongestLinkEntry;
  const std::string problem = tooLong ? std::string() : newEntryProblem(entry);
  const AddResult result = tooLong            ? AddResult::RefusedText
                           : !problem.empty() ? AddResult::NotAnAddress
                                              : addEntryText(entry);
  // A file that cannot be written is left as it was; the link start goes on
  // to its message and its end either way.
  const Outcome saved = writeBlockListFile();
  (void)saveSettings();
  controls_.window.hide();
  // Ending at once runs no destructor, so the icon goes now.
  tray_->removeIcon();
  // The table ends with the process: an entry that did not reach the file
  // was not added.
  const bool added = result == AddResult::Stored && saved.ok();
  const std::string listPath = platform_.process.pathInDataDirectory(kBlockListFileName);
  platform_.ui.messageBox(tooLong            ? tooLongLinkMessage(entry)
                          : !problem.empty() ? invalidLinkMessage(entry, problem)
                                             : blockLinkMessage(entry, result, saved, listPath),
                          kBlockLinkTitle,
                          added ? MessageIcon::Information : MessageIcon::Exclamation);
  platform_.process.endProcess(0);
}

void MainWindow::exportBlockLinks() {
  const std::string path = platform_.process.pathInDataDirectory(kHtmlExportFileName);
  const Outcome saved = platform_.files.writeAtomically(path, exportHtml(table_));
  if (!saved.ok()) {
    platform_.ui.messageBox("Could not save the list to " + path + ":\n" + saved.reason(),
                            kAppTitle, MessageIcon::Exclamation);
    return;
  }
  openDocument(platform_.opener, platform_.ui, path);
}

}  // namespace hedgerow
