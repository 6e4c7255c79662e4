// Block links, the qvdat scheme, the HTML export and the Support menu.
#include "app/frm_main.h"

namespace hedgerow {

void frmMain::takeBlockLinkFromCommandLine() {}
void frmMain::registerUrlScheme() {}
void frmMain::handleBlockLink(const std::string&) {
  platform_.process.endProcess(0);
}
void frmMain::mnuFile_Save_Click() {}

}  // namespace hedgerow
