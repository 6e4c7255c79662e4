#include "app/range_dialog.h"

#include <utility>

#include "blocklist/entry_check.h"

namespace hedgerow {
namespace {

constexpr const char* kBoldFont = "MS Sans Serif";
constexpr double kBoldFontPoints = 8.25;

ControlSpec control(const char* name, ControlKind kind, const char* parent, Rect rect,
                    const char* caption = "") {
  ControlSpec layoutSpec;
  layoutSpec.name = name;
  layoutSpec.kind = kind;
  layoutSpec.parent = parent;
  layoutSpec.rect = rect;
  layoutSpec.caption = caption;
  if (kind == ControlKind::TextBox || kind == ControlKind::Button) {
    layoutSpec.bold = true;
    layoutSpec.font = kBoldFont;
    layoutSpec.fontPoints = kBoldFontPoints;
  }
  return layoutSpec;
}

ControlSpec named(ControlSpec layoutSpec, const char* accessibleName) {
  layoutSpec.accessibleName = accessibleName;
  return layoutSpec;
}

// A field's label: its access key moves the focus to the field it names.
ControlSpec field(const char* name, const char* parent, Rect rect, const char* caption,
                  const char* buddy, const char* accessibleName) {
  ControlSpec label = control(name, ControlKind::Label, parent, rect, caption);
  label.buddy = buddy;
  label.accessibleName = accessibleName;
  return label;
}

FormSpec buildLayout() {
  using K = ControlKind;
  FormSpec form;
  form.name = "RangeDialog";
  form.caption = kRangeDialogCaption;
  form.border = WindowBorder::FixedToolWindow;
  form.clientWidth = 213;
  form.clientHeight = 173;
  form.centered = false;

  form.controls.push_back(control("Picture1", K::Panel, "", {0, 0, 213, 45}));
  form.controls.push_back(
      field("Label1", "Picture1", {4, 0, 201, 17}, "&Profile Name", "Text1", "Profile Name"));
  form.controls.push_back(
      named(control("Text1", K::TextBox, "Picture1", {4, 16, 201, 21}, "Evil Corporation"),
            "Profile Name"));
  form.controls.push_back(control("Picture2", K::Panel, "", {0, 48, 213, 45}));
  form.controls.push_back(field("Label2", "Picture2", {4, 0, 201, 17}, "&Start of IP Range",
                                "Text2", "Start of IP Range"));
  form.controls.push_back(named(
      control("Text2", K::TextBox, "Picture2", {4, 16, 201, 21}, "0.0.0.0"), "Start of IP Range"));
  form.controls.push_back(control("Picture3", K::Panel, "", {0, 96, 213, 45}));
  form.controls.push_back(
      field("Label3", "Picture3", {4, 0, 201, 17}, "&End of IP Range", "Text3", "End of IP Range"));
  form.controls.push_back(
      named(control("Text3", K::TextBox, "Picture3", {4, 16, 201, 21}, "255.255.255.255"),
            "End of IP Range"));
  form.controls.push_back(control("Picture4", K::Panel, "", {0, 144, 213, 29}));
  form.controls.push_back(
      control("Command1", K::Button, "Picture4", {0, 0, 209, 25}, "&Add This Range"));

  form.tabOrder = {"Text1", "Text2", "Text3", "Command1"};
  return form;
}

}  // namespace

const FormSpec& rangeDialogLayout() {
  static const FormSpec layout = buildLayout();
  return layout;
}

std::string rangeEntryText(const std::string& Text1, const std::string& Text2,
                           const std::string& Text3) {
  if (Text3.empty()) return Text1 + ":" + Text2;
  return Text1 + ":" + Text2 + "-" + Text3;
}

RangeDialog::RangeDialog(Ui& ui, AddRange addRange, std::function<void()> unloaded)
    : ui_(ui),
      addRange_(std::move(addRange)),
      unloaded_(std::move(unloaded)),
      view_(ui.createForm(rangeDialogLayout())) {
  view_->button("Command1").onClick = [this] { onAddThisRangeClicked(); };
  view_->window().onClose = [this] { onCloseRequested(); };
}

RangeDialog::~RangeDialog() {
  // Should a binding report a close while the window is torn down, the owner
  // must not hear of it: it is the one destroying us.
  unloading_ = true;
}

void RangeDialog::show() {
  Window& window = view_->window();
  window.show();
  ui_.activateWindowByTitle(window.caption());
}

void RangeDialog::onAddThisRangeClicked() {
  // A click that arrives after the dialog has closed adds nothing.
  if (unloading_) return;
  const std::string entry =
      rangeEntryText(view_->textBox("Text1").text(), view_->textBox("Text2").text(),
                     view_->textBox("Text3").text());
  std::string problem = newEntryProblem(entry);
  if (problem.empty()) {
    const AddResult result = addRange_(entry);
    if (result != AddResult::Stored) {
      problem = "Did not add '" + shortQuote(entry) + "': " + whyNotAdded(result) + ".";
    }
  }
  if (!problem.empty()) {
    ui_.messageBox(problem, kRangeDialogCaption, MessageIcon::Exclamation);
    return;
  }
  // Closing runs onCloseRequested, so both ways out end the same way.
  view_->window().close();
}

void RangeDialog::onCloseRequested() {
  // A binding may report the close more than once; the owner hears it once.
  if (unloading_) return;
  unloading_ = true;
  view_->window().hide();
  if (unloaded_) unloaded_();
}

}  // namespace hedgerow
