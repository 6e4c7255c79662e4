/*
 * Builds a fixed-size top-level window from a FormSpec and keeps the abstract controls over its
 * widgets. QtFormView creates a HostWindow and wraps it in a QtWindow. It then creates each
 * control under the client area or a named parent, links label buddies, adds menus and chains the
 * tab order. Any name that cannot be resolved ends the program through missingControl. Widgets are
 * kept by name in widgets_, and the wrappers in controls_ and menuItems_, where the typed getters
 * look them up. HostWindow turns Qt close and state events into the closed and stateChanged
 * callbacks, which QtWindow forwards to onClose and onResize.
 */
#include "platform/qt/qt_form_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/drop_list_view.h"
#include "platform/qt/qt_images.h"
#include "platform/qt/qt_text.h"

namespace hedgerow {
namespace {

// Used for every name that the spec or a caller gets wrong: a form that cannot be built or looked
// up has no fallback, so it reports and aborts. The %.*s form prints the view with its length,
// because a string_view need not end in NUL.
[[noreturn]] void missingControl(std::string_view name, const char* kind) {
  std::fprintf(stderr, "hedgerow: the form has no %s named \"%.*s\"\n", kind,
               static_cast<int>(name.size()), name.data());
  std::abort();
}

// The rectangles were measured for an 8-point bitmap font that is narrower
// than its scalable stand-ins; at 7.5 points they hold every caption.
constexpr double kLayoutFontPoints = 7.5;
const QStringList kNarrowSansFamilies = {
    QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
    QStringLiteral("Arial"),           QStringLiteral("Nimbus Sans"),
    QStringLiteral("Helvetica"),       QStringLiteral("DejaVu Sans Condensed")};

// FixedToolWindow becomes a Qt::Tool window with only the common title and close button.
// FixedSingle falls through to a normal window that also gets the system menu and a minimise box.
Qt::WindowFlags flagsFor(WindowBorder border) {
  // CustomizeWindowHint: only the buttons named here, so no maximise box.
  const Qt::WindowFlags common = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
  switch (border) {
    case WindowBorder::FixedToolWindow:
      return Qt::Tool | common;
    case WindowBorder::FixedSingle:
      break;
  }
  return Qt::Window | common | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
}

// Leaves the inherited window font untouched unless the control names a font or asks for bold.
// fontPoints is applied only together with a named font and only when positive, so a bold-only
// control keeps the 7.5-point window size.
void applyFont(QWidget* widget, const ControlSpec& layoutSpec) {
  if (layoutSpec.font.empty() && !layoutSpec.bold) return;
  QFont font = widget->font();
  if (!layoutSpec.font.empty()) {
    // Where the named font is missing, a narrow one of similar width stands in.
    font.setFamilies(QStringList{toQString(layoutSpec.font)} + kNarrowSansFamilies);
    if (layoutSpec.fontPoints > 0) font.setPointSizeF(layoutSpec.fontPoints);
  }
  // Reached only for a named font or bold, and set in both cases, so a named font without bold
  // comes out explicitly regular.
  font.setBold(layoutSpec.bold);
  widget->setFont(font);
}

// Clicks anywhere on the control toggle it, not only on the box and caption.
class WholeAreaCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // rect() covers the whole widget, so any point inside the control's geometry counts as a hit on
  // the button.
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }
};

}  // namespace

HostWindow::HostWindow(const FormSpec& layoutSpec)
    : QMainWindow(nullptr, flagsFor(layoutSpec.border)),
      client_(new QWidget),
      centered_(layoutSpec.centered) {
  setObjectName(toQString(layoutSpec.name));
  setWindowTitle(toQString(layoutSpec.caption));
  setWindowIcon(programIcon());
  // The desktop's wider default font would cut the captions.
  QFont font = QApplication::font();
  // The narrow families come first and the application font's own families follow as the last
  // fallback. Every control inherits this window font, so applyFont only touches the controls that
  // differ from it.
  QStringList families = kNarrowSansFamilies;
  families.append(font.families());
  font.setFamilies(families);
  font.setPointSizeF(kLayoutFontPoints);
  setFont(font);
  client_->setObjectName(QStringLiteral("client"));
  // The spec's client size is fixed here. With the SetFixedSize constraint below, the window size
  // follows from it plus any menu bar.
  client_->setFixedSize(layoutSpec.clientWidth, layoutSpec.clientHeight);
  setCentralWidget(client_);
  // The window takes exactly the size of its menu bar and client area.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void HostWindow::placeOnFirstShow() {
  // Runs only once per window, so later shows keep wherever the user has moved it.
  if (placed_) return;
  placed_ = true;
  // The fixed size must be in the size hints before the window is mapped, or
  // the window manager offers to maximise it.
  layout()->activate();
  adjustSize();
  // Uncentred windows keep the position the platform gives them, and centring is also skipped with
  // no primary screen. availableGeometry leaves out panels and docks, so the centred rectangle
  // lies within the usable area.
  if (!centered_) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  setGeometry(
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
}

void HostWindow::closeEvent(QCloseEvent* event) {
  // Every close is accepted, so the handler cannot veto it; it only learns of it.
  event->accept();
  // A copy: the handler may destroy the form, and with it this callback.
  if (auto handler = closed) handler();
}

void HostWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The base class handles the event first. Only window state changes reach the callback, so font,
  // palette or activation changes never call onResize.
  if (event->type() != QEvent::WindowStateChange) return;
  if (auto handler = stateChanged) handler();
}

// Both callbacks capture this, so they must not outlive the QtWindow; the destructor clears them.
QtWindow::QtWindow(HostWindow* host) : host_(host) {
  host_->closed = [this] {
    if (auto handler = onClose) handler();
  };
  host_->stateChanged = [this] {
    if (auto handler = onResize) handler();
  };
}

QtWindow::~QtWindow() {
  // The host outlives this object, because QtFormView only schedules its deletion. Emptying its
  // callbacks keeps later events from reaching a destroyed QtWindow.
  host_->closed = nullptr;
  host_->stateChanged = nullptr;
}

void QtWindow::show() {
  host_->placeOnFirstShow();
  // Read before show(), because afterwards the window counts as visible and a minimise set while
  // hidden could no longer be told apart.
  const bool iconic = !host_->isVisible() && host_->isMinimized();
  host_->show();
  if (!iconic) return;
  // Showing writes the hints of a normal window over the minimised state
  // that was set while the window was hidden (seen on X11: the window was
  // mapped Normal). Setting the state again on the shown platform window
  // asks the window manager to iconify it: it stays on the taskbar, never
  // withdrawn. The widget's own state is minimised throughout.
  QWindow* platformWindow = host_->windowHandle();
  platformWindow->setWindowStates(platformWindow->windowStates() & ~Qt::WindowMinimized);
  platformWindow->setWindowStates(platformWindow->windowStates() | Qt::WindowMinimized);
}

void QtWindow::hide() {
  host_->hide();
}

bool QtWindow::isVisible() const {
  return host_->isVisible();
}

WindowState QtWindow::windowState() const {
  return host_->isMinimized() ? WindowState::Minimized : WindowState::Normal;
}

void QtWindow::setWindowState(WindowState state) {
  // Only the minimised bit is changed; other state bits the widget holds, such as maximised or
  // full screen, stay as they are.
  const Qt::WindowStates now = host_->windowState();
  host_->setWindowState(state == WindowState::Minimized ? now | Qt::WindowMinimized
                                                        : now & ~Qt::WindowMinimized);
}

std::string QtWindow::caption() const {
  return fromQString(host_->windowTitle());
}

void QtWindow::close() {
  host_->close();
}

QtFormView::QtFormView(const FormSpec& layoutSpec)
    : host_(new HostWindow(layoutSpec)), window_(std::make_unique<QtWindow>(host_)) {
  // Controls are created in spec order, so a parent must appear before its children. Buddies are
  // linked in a second pass, so a label may name a control that comes later. An image holder has
  // no widget, so naming one as a parent, buddy or tab stop aborts.
  for (const ControlSpec& control : layoutSpec.controls) createControl(control);
  for (const ControlSpec& control : layoutSpec.controls) {
    if (control.buddy.empty()) continue;
    auto* label = qobject_cast<QLabel*>(widget(control.name));
    QWidget* named = widget(control.buddy);
    // If the control that names the buddy is not a QLabel, label is null and the program aborts,
    // reporting the buddy's name.
    if (!label || !named) missingControl(control.buddy, "buddy");
    label->setBuddy(named);
  }
  createMenus(layoutSpec);
  // Each name is linked to the one before it: for names a, b, c the calls are (a, b) and (b, c),
  // and a list of one name sets nothing.
  QWidget* previous = nullptr;
  for (const std::string& name : layoutSpec.tabOrder) {
    QWidget* next = widget(name);
    if (!next) missingControl(name, "input");
    if (previous) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

QtFormView::~QtFormView() {
  // The order matters. The wrappers go first, so their connection contexts disconnect their
  // signals. The QtWindow then clears the host callbacks. Only after that is the host, which owns
  // every widget, hidden and deleted from the event loop.
  menuItems_.clear();
  controls_.clear();
  window_.reset();
  host_->hide();
  host_->deleteLater();
}

void QtFormView::createControl(const ControlSpec& layoutSpec) {
  // Controls without a named parent sit in the client area; each rectangle is relative to
  // whichever parent is used.
  QWidget* parent = host_->client();
  if (!layoutSpec.parent.empty()) {
    // widgets_ holds only the controls created so far, so the parent must come earlier in the
    // spec.
    parent = widget(layoutSpec.parent);
    if (!parent) missingControl(layoutSpec.parent, "parent");
  }
  const QString caption = toQString(layoutSpec.caption);
  QWidget* created = nullptr;
  std::unique_ptr<Control> control;
  switch (layoutSpec.kind) {
    case ControlKind::Panel: {
      created = new QWidget(parent);
      // Panels stacked on one another must hide what lies below them.
      created->setAutoFillBackground(true);
      control = std::make_unique<QtPanel>(created);
      break;
    }
    case ControlKind::Label: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      created = label;
      control = std::make_unique<QtLabel>(label);
      break;
    }
    case ControlKind::TextBox: {
      auto* edit = new QLineEdit(caption, parent);
      created = edit;
      control = std::make_unique<QtLineTextBox>(edit);
      break;
    }
    case ControlKind::MultiLineTextBox: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setReadOnly(true);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      created = edit;
      auto box = std::make_unique<QtMultiLineTextBox>(edit);
      // Set through the wrapper rather than the widget, so that text_ and the split CR LF tracking
      // start from the caption bytes.
      box->setText(layoutSpec.caption);
      control = std::move(box);
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new WholeAreaCheckBox(caption, parent);
      // The classic gap between box and caption: the captions are measured for it.
      box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
      // Any nonzero value checks the box.
      box->setChecked(layoutSpec.value != 0);
      created = box;
      control = std::make_unique<QtCheckBox>(box);
      break;
    }
    case ControlKind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      // The range is set before the value because QSlider clamps setValue into its current range.
      // With the default range of 0 to 99, a value of 150 in a 0 to 200 spec would otherwise land
      // at 99. A value outside the spec's own range is clamped in the same way.
      slider->setRange(layoutSpec.minimum, layoutSpec.maximum);
      slider->setSingleStep(layoutSpec.smallChange);
      slider->setPageStep(layoutSpec.largeChange);
      // Tick marks are drawn only for a positive frequency; zero or less leaves a plain slider.
      if (layoutSpec.tickFrequency > 0) {
        slider->setTickInterval(layoutSpec.tickFrequency);
        slider->setTickPosition(QSlider::TicksBelow);
      }
      slider->setValue(layoutSpec.value);
      created = slider;
      control = std::make_unique<QtSlider>(slider);
      break;
    }
    case ControlKind::ListBox: {
      auto* view = new DropListView(parent);
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      view->setEditTriggers(QAbstractItemView::NoEditTriggers);
      view->setUniformItemSizes(true);
      created = view;
      control = std::make_unique<QtListBox>(view);
      break;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(caption, parent);
      // Enter and Escape do nothing special on these forms.
      button->setAutoDefault(false);
      button->setDefault(false);
      created = button;
      control = std::make_unique<QtButton>(button);
      break;
    }
    case ControlKind::PictureBox: {
      auto* label = new QLabel(parent);
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setLineWidth(1);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      created = label;
      // The spec's numeric value is taken as the initial ImageId.
      control = std::make_unique<QtPictureBox>(label, static_cast<ImageId>(layoutSpec.value));
      break;
    }
    case ControlKind::ImageHolder:
      // No widget is made, so created stays null. The holder is registered only in controls_, and
      // widget() returns nullptr for it.
      control = std::make_unique<QtPictureBox>(nullptr, static_cast<ImageId>(layoutSpec.value));
      break;
  }
  // Name, rectangle, font and accessible name are applied in one place for every widget kind; only
  // controls with a widget enter widgets_.
  if (created) {
    created->setObjectName(toQString(layoutSpec.name));
    created->setGeometry(layoutSpec.rect.left, layoutSpec.rect.top, layoutSpec.rect.width,
                         layoutSpec.rect.height);
    applyFont(created, layoutSpec);
    if (!layoutSpec.accessibleName.empty()) {
      created->setAccessibleName(toQString(layoutSpec.accessibleName));
    }
    widgets_.emplace(layoutSpec.name, created);
  }
  controls_.emplace(layoutSpec.name, std::move(control));
}

void QtFormView::createMenus(const FormSpec& layoutSpec) {
  // Returning before menuBar() matters: that call creates a bar when none exists, which would add
  // its height to a form without menus.
  if (layoutSpec.menus.empty()) return;
  QMenuBar* bar = host_->menuBar();
  for (const MenuSpec& menuSpec : layoutSpec.menus) {
    QMenu* menu = bar->addMenu(toQString(menuSpec.caption));
    menu->setObjectName(toQString(menuSpec.name));
    // The menu itself is registered under its own name through its menuAction, so it can be looked
    // up like an entry.
    menuItems_.emplace(menuSpec.name, std::make_unique<QtMenuItem>(menu->menuAction()));
    for (const MenuEntrySpec& entry : menuSpec.entries) {
      // A caption of exactly "-" becomes a separator, which still gets the entry's name and a
      // QtMenuItem.
      QAction* action =
          entry.caption == "-" ? menu->addSeparator() : menu->addAction(toQString(entry.caption));
      action->setObjectName(toQString(entry.name));
      menuItems_.emplace(entry.name, std::make_unique<QtMenuItem>(action));
    }
  }
}

QWidget* QtFormView::widget(std::string_view name) const {
  // The std::less<> comparator lets a string_view be looked up without building a std::string.
  auto found = widgets_.find(name);
  return found == widgets_.end() ? nullptr : found->second;
}

namespace {

template <typename Wanted, typename Map>
Wanted& find(const Map& controls, std::string_view name, const char* kind) {
  auto found = controls.find(name);
  if (found == controls.end()) missingControl(name, kind);
  auto* wanted = dynamic_cast<Wanted*>(found->second.get());
  if (!wanted) missingControl(name, kind);
  return *wanted;
}

}  // namespace

Control& QtFormView::panel(std::string_view name) {
  // Every wrapper is a Control, so looking up QtPanel is what restricts this getter to panels.
  return find<QtPanel>(controls_, name, "panel");
}
Label& QtFormView::label(std::string_view name) {
  return find<Label>(controls_, name, "label");
}
TextBox& QtFormView::textBox(std::string_view name) {
  return find<TextBox>(controls_, name, "text box");
}
CheckBox& QtFormView::checkBox(std::string_view name) {
  return find<CheckBox>(controls_, name, "check box");
}
Slider& QtFormView::slider(std::string_view name) {
  return find<Slider>(controls_, name, "slider");
}
ListBox& QtFormView::listBox(std::string_view name) {
  return find<ListBox>(controls_, name, "list box");
}
Button& QtFormView::button(std::string_view name) {
  return find<Button>(controls_, name, "button");
}
PictureBox& QtFormView::picture(std::string_view name) {
  return find<PictureBox>(controls_, name, "picture");
}
MenuItem& QtFormView::menuItem(std::string_view name) {
  return qtMenuItem(name);
}
QtMenuItem& QtFormView::qtMenuItem(std::string_view name) {
  return find<QtMenuItem>(menuItems_, name, "menu entry");
}

}  // namespace hedgerow
