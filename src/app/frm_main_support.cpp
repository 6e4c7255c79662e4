// The Support menu: the maker's pages, opened in the default browser.
#include "app/frm_main.h"
#include "platform/launcher.h"

namespace hedgerow {

void frmMain::mnuSupport_kestrelsite1_Click() {
  OpenDocument(platform_.shell, platform_.ui, kKestrelHomePage);
}

void frmMain::mnuSupp_kestrelsite2_Click() {
  OpenDocument(platform_.shell, platform_.ui, kKestrelMirrorPage);
}

void frmMain::mnuSupp_zi2ipsite_Click() {
  OpenDocument(platform_.shell, platform_.ui, kIpDatabasePage);
}

}  // namespace hedgerow
