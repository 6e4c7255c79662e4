// Every platform service the program uses, chosen once by main.
#pragma once

#include "platform/files.h"
#include "platform/ip_helper.h"
#include "platform/notify_icon.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/scheme_registrar.h"
#include "platform/ui.h"

namespace hedgerow {

struct Platform {
  Ui& ui;
  Process& process;
  Files& files;
  IpHelper& ipHelper;
  NotifyIcon& notifyIcon;
  Opener& opener;
  SchemeRegistrar& schemeRegistrar;
};

}  // namespace hedgerow
