// The program on Linux: picks the Linux and Qt bindings, creates the main
// window and runs its start-up, then the event loop.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/main_window.h"
#include "blocklist/block_table.h"
#include "platform/linux/capabilities.h"
#include "platform/linux/helper_closing_connection_table.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/posix_files.h"
#include "platform/linux/sock_diag_connection_table.h"
#include "platform/linux/xdg_opener.h"
#include "platform/linux/xdg_scheme_registrar.h"
#include "platform/qt/qt_form_view.h"
#include "platform/qt/qt_images.h"
#include "platform/qt/qt_tray_icon.h"
#include "platform/qt/qt_ui.h"

namespace {

bool environmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

[[noreturn]] void noDisplay(const std::string& reason) {
  std::fprintf(stderr, "hedgerow: cannot open a display (%s)\n", reason.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// While QApplication connects to the display, Qt's messages are held back: if
// no platform plugin starts, Qt would abort with a page of advice; the user
// gets one line instead. Otherwise the held messages are passed on.
QStringList heldMessages;
QString platformProblem;

void messageDuringStartup(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  const bool fromPlatform =
      context.category && QLatin1String(context.category).startsWith(QLatin1String("qt.qpa"));
  if (fromPlatform && platformProblem.isEmpty()) platformProblem = message;
  if (type == QtFatalMsg) {
    const QString reason =
        platformProblem.isEmpty() ? message.section(QLatin1Char('\n'), 0, 0) : platformProblem;
    noDisplay(reason.toStdString());
  }
  if (type != QtDebugMsg) heldMessages.append(message);
}

// SIGTERM, SIGINT and SIGHUP end the program the way closing the window does.
// The handler only writes to a pipe; the event loop does the rest.
int signalPipe[2] = {-1, -1};

void onEndSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
}

void catchEndSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Announcements from the close helper reach the guard through Qt's loop.
class QtDescriptorWatch : public hedgerow::DescriptorWatch {
 public:
  QtDescriptorWatch(int descriptor, std::function<void()> readable)
      : notifier_(new QSocketNotifier(descriptor, QSocketNotifier::Read)) {
    QObject::connect(notifier_, &QSocketNotifier::activated,
                     [readable = std::move(readable)] { readable(); });
  }
  // The watch may end inside its own call (a helper started afresh).
  ~QtDescriptorWatch() override {
    notifier_->setEnabled(false);
    notifier_->deleteLater();
  }

 private:
  QSocketNotifier* notifier_;
};

std::unique_ptr<hedgerow::DescriptorWatch> watchWithQt(int descriptor,
                                                       std::function<void()> readable) {
  return std::make_unique<QtDescriptorWatch>(descriptor, std::move(readable));
}

std::string argumentsAfterProgram(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hedgerow;
  // Before anything reads the environment: Qt loads plugins it names.
  const CapabilityDrop dropped = dropCapabilities();
  if (dropped.failed) {
    std::fprintf(stderr, "hedgerow: %s\n", dropped.note.c_str());
    return 1;
  }
  // Answered before a display or a guard is needed: a second guard must not
  // start only to print a line.
  switch (commandLineRequest(argumentsAfterProgram(argc, argv))) {
    case CommandLineRequest::ShowUsage: {
      const LinuxProcess self("");
      std::fputs(usageText(self.programName(), self.dataDirectory()).c_str(), stdout);
      return 0;
    }
    case CommandLineRequest::ShowVersion:
      std::fputs(versionText().c_str(), stdout);
      return 0;
    case CommandLineRequest::Start:
      break;
  }
  if (!environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY") &&
      !environmentSet("QT_QPA_PLATFORM")) {
    noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  // Until the window can save, an ending signal waits in the pipe.
  catchEndSignals();

  QtMessageHandler previousHandler = qInstallMessageHandler(messageDuringStartup);
  QApplication app(argc, argv);
  qInstallMessageHandler(previousHandler);
  for (const QString& message : heldMessages) qWarning("%s", qPrintable(message));

  // Hiding the window to the tray must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("hedgerow"));
  QApplication::setWindowIcon(programIcon());

  // Qt has taken its own options out of argv by now.
  LinuxProcess process(argumentsAfterProgram(argc, argv));
  process.addStartNote(dropped.note);
  process.prepareDataDirectory();
  QtUi ui;
  PosixFiles files;
  // Only root closes connections itself; anyone else asks the close helper.
  SockDiagConnectionTable systemTable;
  HelperClosingConnectionTable helperTable(systemTable, closeHelperPath(process.programDirectory()),
                                           watchWithQt);
  ConnectionTable& connectionTable =
      runsAsRoot() ? static_cast<ConnectionTable&>(systemTable) : helperTable;
  QtTrayIcon trayIcon;
  XdgOpener opener;
  XdgSchemeRegistrar schemeRegistrar;
  const Platform platform{ui, process, files, connectionTable, trayIcon, opener, schemeRegistrar};

  MainWindow form(platform, programBlockTable);
  trayIcon.setHostWindow(static_cast<QtFormView&>(form.view()).host());
  form.start();

  // From here on the table is complete, so ending through the window's own
  // close path saves everything the user has.
  bool ending = false;
  auto endLikeClose = [&form, &ending] {
    if (ending) return;
    ending = true;
    form.saveAndExit();
  };
  std::unique_ptr<QSocketNotifier> endSignals;
  if (signalPipe[0] >= 0) {
    endSignals = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(endSignals.get(), &QSocketNotifier::activated, [&] {
      char byte;
      while (read(signalPipe[0], &byte, 1) > 0) {
      }
      endSignals->setEnabled(false);
      endLikeClose();
    });
  }
  QObject::connect(&app, &QGuiApplication::commitDataRequest, endLikeClose);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, endLikeClose);
  return app.exec();
}
