/*
 * Builds fake forms from a FormSpec and runs timers on a millisecond clock owned by FakeUi. The
 * FakeFormView constructor makes one fake per named control and menu entry, seeded from the spec.
 * FakeUi keeps non-owning lists of live forms and timers, and their destructors take themselves
 * off those lists. Timers fire from advance, which steps the clock one millisecond at a time, and
 * from doEvents, which fires whatever is already due.
 */
#include "fakes/fake_ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace hedgerow::fakes {
namespace {

// An unknown name prints its kind and aborts the run, so a test stops at the first control its
// form lacks. The std::less<> maps let a string_view be looked up without building a string.
template <typename Map>
auto& find(Map& map, std::string_view name, const char* kind) {
  auto it = map.find(name);
  if (it == map.end()) {
    std::fprintf(stderr, "fake form has no %s named %.*s\n", kind, static_cast<int>(name.size()),
                 name.data());
    std::abort();
  }
  return *it->second;
}

}  // namespace

// A second control of the same kind and name replaces the first in its map.
FakeFormView::FakeFormView(const FormSpec& s, FakeUi* owner) : layoutSpec(s), ui(owner) {
  window_.caption_ = s.caption;
  for (const ControlSpec& c : s.controls) {
    switch (c.kind) {
      case ControlKind::Panel:
        panels[c.name] = std::make_unique<FakePanel>();
        break;
      case ControlKind::Label: {
        auto label = std::make_unique<FakeLabel>();
        label->caption_ = c.caption;
        labels[c.name] = std::move(label);
        break;
      }
      case ControlKind::TextBox:
      case ControlKind::MultiLineTextBox: {
        auto box = std::make_unique<FakeTextBox>();
        box->text_ = c.caption;
        textBoxes[c.name] = std::move(box);
        break;
      }
      case ControlKind::CheckBox: {
        auto box = std::make_unique<FakeCheckBox>();
        box->value_ = c.value;
        checkBoxes[c.name] = std::move(box);
        break;
      }
      case ControlKind::Slider: {
        auto slider = std::make_unique<FakeSlider>();
        slider->minimum = c.minimum;
        slider->maximum = c.maximum;
        slider->value_ = c.value;
        sliders[c.name] = std::move(slider);
        break;
      }
      case ControlKind::ListBox:
        listBoxes[c.name] = std::make_unique<FakeListBox>();
        break;
      case ControlKind::Button: {
        auto button = std::make_unique<FakeButton>();
        button->caption = c.caption;
        buttons[c.name] = std::move(button);
        break;
      }
      case ControlKind::PictureBox:
      case ControlKind::ImageHolder: {
        auto picture = std::make_unique<FakePictureBox>();
        picture->image_ = static_cast<ImageId>(c.value);
        if (c.kind == ControlKind::ImageHolder) {
          // An image holder starts hidden, and FakePictureBox::setVisible keeps it hidden.
          picture->holder = true;
          picture->visible = false;
        }
        pictures[c.name] = std::move(picture);
        break;
      }
    }
  }
  // Entries from all menus share one map, so an entry name repeated in a later menu keeps only the
  // last item.
  for (const MenuSpec& menu : s.menus) {
    for (const MenuEntrySpec& entry : menu.entries) {
      auto item = std::make_unique<FakeMenuItem>();
      item->caption_ = entry.caption;
      menuItems[entry.name] = std::move(item);
    }
  }
}

Control& FakeFormView::panel(std::string_view name) {
  return find(panels, name, "panel");
}
Label& FakeFormView::label(std::string_view name) {
  return find(labels, name, "label");
}
TextBox& FakeFormView::textBox(std::string_view name) {
  return find(textBoxes, name, "text box");
}
CheckBox& FakeFormView::checkBox(std::string_view name) {
  return find(checkBoxes, name, "check box");
}
Slider& FakeFormView::slider(std::string_view name) {
  return find(sliders, name, "slider");
}
ListBox& FakeFormView::listBox(std::string_view name) {
  return find(listBoxes, name, "list box");
}
Button& FakeFormView::button(std::string_view name) {
  return find(buttons, name, "button");
}
PictureBox& FakeFormView::picture(std::string_view name) {
  return find(pictures, name, "picture");
}
MenuItem& FakeFormView::menuItem(std::string_view name) {
  return find(menuItems, name, "menu item");
}

FakeFormView::~FakeFormView() {
  if (!ui) return;
  // Clears the active window when it is this form's, so the UI holds no pointer into a destroyed
  // form.
  if (ui->activeWindow == &window_) ui->activeWindow = nullptr;
  std::erase(ui->forms, this);
  ++ui->formsDestroyed;
}

std::unique_ptr<FormView> FakeUi::createForm(const FormSpec& layoutSpec) {
  auto view = std::make_unique<FakeFormView>(layoutSpec, this);
  forms.push_back(view.get());
  ++formsCreated;
  return view;
}

std::unique_ptr<Timer> FakeUi::createTimer() {
  auto timer = std::make_unique<FakeTimer>(this);
  timers.push_back(timer.get());
  return timer;
}

FakeTimer::~FakeTimer() {
  if (ui_) std::erase(ui_->timers, this);
}

void FakeTimer::setEnabled(bool e) {
  // Setting the value it already has does nothing, so repeating setEnabled(true) does not push the
  // deadline back.
  if (e == enabled_) return;
  enabled_ = e;
  restart();
}

void FakeTimer::setInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  restart();
}

void FakeTimer::restart() {
  // At now 1000 with interval 250, the timer falls due at 1250. A stopped timer keeps its old
  // dueAt, which running() then masks.
  if (ui_ && running()) dueAt = ui_->now + interval_;
}

void FakeUi::doEvents() {
  ++doEventsCalls;
  runDueTimers();
  if (onDoEvents) onDoEvents();
}

void FakeUi::runDueTimers() {
  // A due timer fires once however many intervals have passed, as a window
  // timer's message is queued once. The handlers may create or destroy timers.
  std::vector<FakeTimer*> due;
  for (FakeTimer* timer : timers) {
    if (timer->running() && timer->dueAt <= now) due.push_back(timer);
  }
  for (FakeTimer* timer : due) {
    // An earlier handler may have destroyed this timer; only its pointer value is compared here.
    if (std::find(timers.begin(), timers.end(), timer) == timers.end()) continue;
    // An earlier handler may have stopped or restarted it.
    if (!timer->running() || timer->dueAt > now) continue;
    // The next deadline counts from now and is set before firing, so a handler that restarts the
    // timer keeps its own deadline. With interval 100, passTime(350) and then doEvents fires once,
    // and the timer is next due at 450.
    timer->dueAt = now + timer->interval_;
    timer->fire();
  }
}

void FakeUi::advance(int milliseconds) {
  const long long until = now + milliseconds;
  // One millisecond per step lets a short timer fire each time it falls due. With interval 100,
  // advance(250) from 0 fires at 100 and 200.
  while (now < until) {
    ++now;
    runDueTimers();
  }
}

void FakeUi::activateWindowByTitle(const std::string& title) {
  // The title is recorded even when no visible form has that caption. In that case the active
  // window stays as it was, and otherwise the oldest match wins.
  activated.push_back(title);
  for (FakeFormView* view : forms) {
    if (view->window_.isVisible() && view->window_.caption() == title) {
      activeWindow = &view->window_;
      return;
    }
  }
}

void FakeUi::messageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  messages.push_back({text, title, icon});
  // The message is stored before the hook runs, so the hook sees it as the last entry.
  if (onMessageBox) onMessageBox(messages.back());
}

FakeFormView* FakeUi::form(std::string_view name) const {
  // Searching newest first finds a reopened form over an older one of the same name that is still
  // alive.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
    if ((*it)->layoutSpec.name == name) return *it;
  }
  return nullptr;
}

}  // namespace hedgerow::fakes
