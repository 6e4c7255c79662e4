// The program on Windows: picks the Win32 bindings, creates the main window
// and runs its start-up, then the message loop.
#include "app/frm_main.h"
#include "blocklist/ban_table.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_form_view.h"
#include "platform/win32/win32_ip_helper.h"
#include "platform/win32/win32_notify_icon.h"
#include "platform/win32/win32_opener.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_scheme_registrar.h"
#include "platform/win32/win32_ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace hedgerow;
  // The trackbar lives in the common controls; the manifest asks for version 6.
  INITCOMMONCONTROLSEX commonControls{sizeof commonControls,
                                      ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&commonControls);
  // The guard ticks every 5 to 100 ms; the default 15.6 ms system tick would
  // stretch the short intervals.
  timeBeginPeriod(1);

  Win32Process process;
  Win32Files files;
  Win32IpHelper ipHelper;
  Win32Registry registry;
  Win32Opener opener;
  Win32Ui ui;
  Win32NotifyIcon notifyIcon;
  Win32SchemeRegistrar schemeRegistrar(registry, ui);
  const Platform platform{ui, process, files, ipHelper, notifyIcon, opener, schemeRegistrar};

  frmMain form(platform, BanTable);
  notifyIcon.setHostWindow(static_cast<Win32FormView&>(form.view()).hwnd());
  form.Form_Load();

  // Every way of ending goes through the form, which ends the process itself.
  return Win32Ui::runMessageLoop();
}
