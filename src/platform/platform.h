// Every platform service the program uses, chosen once by main.
#pragma once

#include "platform/connection_table.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/tray_icon.h"
#include "platform/ui.h"
#include "platform/url_scheme.h"

namespace hedgerow {

struct Platform {
  Ui& ui;
  Process& process;
  Files& files;
  ConnectionTable& connectionTable;
  TrayIcon& trayIcon;
  Shell& shell;
  UrlSchemeRegistrar& urlScheme;
};

}  // namespace hedgerow
