// The Support menu: the maker's pages, opened in the default browser.
#include "app/main_window.h"
#include "app/open_document.h"

namespace hedgerow {

void MainWindow::openKestrelHomePage() {
  openDocument(platform_.opener, platform_.ui, kKestrelHomePage);
}

void MainWindow::openKestrelMirrorPage() {
  openDocument(platform_.opener, platform_.ui, kKestrelMirrorPage);
}

void MainWindow::openIpDatabasePage() {
  openDocument(platform_.opener, platform_.ui, kIpDatabasePage);
}

}  // namespace hedgerow
