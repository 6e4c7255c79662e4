// The whole in-memory platform, ready to hand to MainWindow.
#pragma once

#include "fakes/fake_connection_table.h"
#include "fakes/fake_files.h"
#include "fakes/fake_opener.h"
#include "fakes/fake_process.h"
#include "fakes/fake_scheme_registrar.h"
#include "fakes/fake_tray_icon.h"
#include "fakes/fake_ui.h"
#include "platform/platform.h"

namespace hedgerow::fakes {

struct FakePlatform {
  FakeUi ui;
  FakeProcess process;
  FakeFiles files;
  FakeConnectionTable connectionTable;
  FakeTrayIcon trayIcon;
  FakeOpener opener;
  FakeSchemeRegistrar schemeRegistrar;

  Platform platform() {
    return Platform{ui, process, files, connectionTable, trayIcon, opener, schemeRegistrar};
  }
  // The main window's fake widgets (the first "mainWindow" form).
  FakeFormView& main() { return *ui.form("mainWindow"); }
};

}  // namespace hedgerow::fakes
