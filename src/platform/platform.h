// Every platform service the program uses, chosen once by main.
#pragma once

#include "platform/connection_table.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/scheme_registrar.h"
#include "platform/tray_icon.h"
#include "platform/ui.h"

namespace hedgerow {

struct Platform {
  Ui& ui;
  Process& process;
  Files& files;
  ConnectionTable& connectionTable;
  TrayIcon& trayIcon;
  Opener& opener;
  SchemeRegistrar& schemeRegistrar;
};

}  // namespace hedgerow
