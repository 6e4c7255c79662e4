// Block links, the qvdat scheme and the HTML export.
#include "app/block_link.h"
#include "app/frm_main.h"
#include "app/open_document.h"
#include "blocklist/html_export.h"

namespace hedgerow {

void frmMain::takeBlockLinkFromCommandLine() {
  pendingBlockLink_ = blockLinkFromCommandLine(platform_.process.commandLine());
}

void frmMain::registerUrlScheme() {
  // The link handler is a convenience that every start renews: a start never
  // stops or speaks for it, whatever the system answers.
  (void)platform_.schemeRegistrar.registerScheme(platform_.process.programDirectory(),
                                                 platform_.process.programName());
}

void frmMain::handleBlockLink(const std::string& link) {
  const std::string entry = entryTextFromLink(link);
  const AddResult result = ADDBANRANGE(entry);
  // A file that cannot be written is left as it was; the link start goes on
  // to its message and its end either way.
  const std::optional<FileError> unsaved = writeBlockListFile();
  (void)SaveSettings();
  view_->window().hide();
  // Ending at once runs no destructor, so the icon goes now.
  tray_->removeIcon();
  // The table ends with the process: an entry that did not reach the file
  // was not added.
  const bool added = result == AddResult::Stored && !unsaved;
  platform_.ui.messageBox(blockLinkMessage(entry, result, unsaved ? &*unsaved : nullptr),
                          kBlockLinkTitle,
                          added ? MessageIcon::Information : MessageIcon::Exclamation);
  platform_.process.endProcess(0);
}

void frmMain::mnuFile_Save_Click() {
  const std::string path = platform_.process.pathInProgramDirectory("list.HTML");
  if (auto error = platform_.files.writeAtomically(path, exportHtml(table_))) {
    platform_.ui.messageBox("Could not save the list to " + error->path + ":\n" + error->reason,
                            kAppTitle, MessageIcon::Exclamation);
    return;
  }
  openDocument(platform_.opener, platform_.ui, path);
}

}  // namespace hedgerow
