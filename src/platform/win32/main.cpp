// The program on Windows: picks the Win32 bindings, creates the main window
// and runs its start-up, then the message loop.
#include "app/command_line.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "blocklist/block_table.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_connection_table.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_form_view.h"
#include "platform/win32/win32_opener.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_scheme_registrar.h"
#include "platform/win32/win32_tray_icon.h"
#include "platform/win32/win32_ui.h"

namespace {

// A windowed program has no console of its own: the text goes to the one it
// was started from, or to its standard output when that was redirected, or
// else into a message box.
void tellUser(const std::string& text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!output || output == INVALID_HANDLE_VALUE) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) output = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  DWORD written = 0;
  if (output && output != INVALID_HANDLE_VALUE &&
      WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
    return;
  }
  MessageBoxA(nullptr, text.c_str(), hedgerow::kAppTitle, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace hedgerow;
  {
    // Answered before any window or guard exists.
    const Win32Process self;
    switch (commandLineRequest(self.commandLine())) {
      case CommandLineRequest::ShowUsage:
        tellUser(usageText(self.programName() + ".exe", self.programDirectory()));
        return 0;
      case CommandLineRequest::ShowVersion:
        tellUser(versionText());
        return 0;
      case CommandLineRequest::Start:
        break;
    }
  }
  // The trackbar lives in the common controls; the manifest asks for version 6.
  INITCOMMONCONTROLSEX commonControls{sizeof commonControls,
                                      ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&commonControls);
  // The guard ticks every 5 to 100 ms; the default 15.6 ms system tick would
  // stretch the short intervals.
  timeBeginPeriod(1);

  Win32Process process;
  Win32Files files;
  Win32ConnectionTable connectionTable;
  Win32Registry registry;
  Win32Opener opener;
  Win32Ui ui;
  Win32TrayIcon trayIcon;
  Win32SchemeRegistrar schemeRegistrar(registry, ui);
  const Platform platform{ui, process, files, connectionTable, trayIcon, opener, schemeRegistrar};

  MainWindow form(platform, programBlockTable);
  trayIcon.setHostWindow(static_cast<Win32FormView&>(form.view()).hwnd());
  form.start();

  // Every way of ending goes through the form, which ends the process itself.
  return Win32Ui::runMessageLoop();
}
