// The Support menu: the maker's pages, opened in the default browser.
#include "app/frm_main.h"
#include "app/open_document.h"

namespace hedgerow {

void frmMain::mnuSupport_kestrelsite1_Click() {
  openDocument(platform_.opener, platform_.ui, kKestrelHomePage);
}

void frmMain::mnuSupp_kestrelsite2_Click() {
  openDocument(platform_.opener, platform_.ui, kKestrelMirrorPage);
}

void frmMain::mnuSupp_zi2ipsite_Click() {
  openDocument(platform_.opener, platform_.ui, kIpDatabasePage);
}

}  // namespace hedgerow
