// The program on Windows: picks the Win32 bindings, creates the main window
// and runs its start-up, then the message loop.
#include "app/frm_main.h"
#include "blocklist/ban_table.h"
#include "platform/registry_url_scheme.h"
#include "platform/win32/pending_ui.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_ip_helper.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"

namespace {

// TEMPORARY: the stand-ins of pending_ui.h until the windowing binding is in;
// then Win32Ui, Win32NotifyIcon and Win32FormView.
using UiBinding = hedgerow::pending::PendingUi;
using NotifyIconBinding = hedgerow::pending::PendingNotifyIcon;
using FormViewBinding = hedgerow::pending::PendingFormView;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace hedgerow;
  // The trackbar lives in the common controls; the manifest asks for version 6.
  INITCOMMONCONTROLSEX commonControls{sizeof commonControls,
                                      ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&commonControls);

  Win32Process process;
  Win32Files files;
  Win32IpHelper ipHelper;
  Win32Registry registry;
  Win32Shell shell;
  UiBinding ui;
  NotifyIconBinding notifyIcon;
  RegistryUrlScheme urlScheme(registry, ui);
  const Platform platform{ui, process, files, ipHelper, notifyIcon, shell, urlScheme};

  frmMain form(platform, BanTable);
  notifyIcon.setHostWindow(static_cast<FormViewBinding&>(form.view()).hwnd());
  form.Form_Load();

  // Every way of ending goes through the form, which ends the process itself.
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}
