/*
 * Builds the Add New IP Range dialog from a fixed FormSpec, binds its controls and turns the three
 * typed fields into one block entry text. Clicking the add button checks the text with
 * newEntryProblem, hands it to the owner's addRange and closes on success. Every close goes
 * through onCloseRequested, which hides the window and tells the owner once through unloaded. The
 * unloading_ flag is shared by the click handler, the close handler and the destructor, so nothing
 * reaches the owner after the dialog has started to go.
 */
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
  // Only text boxes and buttons get the bold font settings; labels and panels keep the form's own.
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
  form.name = "rangeDialog";
  form.caption = kRangeDialogCaption;
  form.border = WindowBorder::FixedToolWindow;
  form.clientWidth = 213;
  form.clientHeight = 173;
  form.centered = false;

  // The first three bands are 45 tall and stacked 48 pixels apart, at y 0, 48 and 96, leaving
  // 3-pixel gaps; the 29-tall button band at 144 then ends exactly at the client height of 173.
  form.controls.push_back(control("nameBand", K::Panel, "", {0, 0, 213, 45}));
  form.controls.push_back(field("nameCaption", "nameBand", {4, 0, 201, 17}, "&Profile Name",
                                "nameBox", "Profile Name"));
  form.controls.push_back(
      named(control("nameBox", K::TextBox, "nameBand", {4, 16, 201, 21}, "Evil Corporation"),
            "Profile Name"));
  form.controls.push_back(control("firstAddressBand", K::Panel, "", {0, 48, 213, 45}));
  form.controls.push_back(field("firstAddressCaption", "firstAddressBand", {4, 0, 201, 17},
                                "&Start of IP Range", "firstAddressBox", "Start of IP Range"));
  form.controls.push_back(
      named(control("firstAddressBox", K::TextBox, "firstAddressBand", {4, 16, 201, 21}, "0.0.0.0"),
            "Start of IP Range"));
  form.controls.push_back(control("lastAddressBand", K::Panel, "", {0, 96, 213, 45}));
  form.controls.push_back(field("lastAddressCaption", "lastAddressBand", {4, 0, 201, 17},
                                "&End of IP Range", "lastAddressBox", "End of IP Range"));
  form.controls.push_back(named(
      control("lastAddressBox", K::TextBox, "lastAddressBand", {4, 16, 201, 21}, "255.255.255.255"),
      "End of IP Range"));
  form.controls.push_back(control("buttonBand", K::Panel, "", {0, 144, 213, 29}));
  form.controls.push_back(
      control("addThisRangeButton", K::Button, "buttonBand", {0, 0, 209, 25}, "&Add This Range"));

  form.tabOrder = {"nameBox", "firstAddressBox", "lastAddressBox", "addThisRangeButton"};
  return form;
}

}  // namespace

const FormSpec& rangeDialogLayout() {
  static const FormSpec layout = buildLayout();
  return layout;
}

RangeDialogControls bindRangeDialogControls(FormView& view) {
  return RangeDialogControls{
      .window = view.window(),
      .nameBox = view.textBox("nameBox"),
      .firstAddressBox = view.textBox("firstAddressBox"),
      .lastAddressBox = view.textBox("lastAddressBox"),
      .addThisRangeButton = view.button("addThisRangeButton"),
  };
}

std::string rangeEntryText(const std::string& name, const std::string& firstAddress,
                           const std::string& lastAddress) {
  if (lastAddress.empty()) return name + ":" + firstAddress;
  return name + ":" + firstAddress + "-" + lastAddress;
}

// view_ must be created before controls_ binds into it; members are initialised in declaration
// order, where view_ comes first, so that order in the class must stay.
RangeDialog::RangeDialog(Ui& ui, AddRange addRange, std::function<void()> unloaded)
    : ui_(ui),
      addRange_(std::move(addRange)),
      unloaded_(std::move(unloaded)),
      view_(ui.createForm(rangeDialogLayout())),
      controls_(bindRangeDialogControls(*view_)) {
  // The handlers capture this, which stays valid because the dialog cannot be copied or assigned.
  controls_.addThisRangeButton.onClick = [this] { onAddThisRangeClicked(); };
  controls_.window.onClose = [this] { onCloseRequested(); };
}

RangeDialog::~RangeDialog() {
  // Should a binding report a close while the window is torn down, the owner
  // must not hear of it: it is the one destroying us.
  unloading_ = true;
}

void RangeDialog::show() {
  Window& window = controls_.window;
  window.show();
  ui_.activateWindowByTitle(window.caption());
}

void RangeDialog::onAddThisRangeClicked() {
  // A click that arrives after the dialog has closed adds nothing.
  if (unloading_) return;
  const std::string entry = rangeEntryText(
      controls_.nameBox.text(), controls_.firstAddressBox.text(), controls_.lastAddressBox.text());
  // An empty problem means the text is a valid new entry; only then is it offered to addRange, and
  // a refusal there becomes the problem shown.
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
  controls_.window.close();
}

void RangeDialog::onCloseRequested() {
  // A binding may report the close more than once; the owner hears it once.
  if (unloading_) return;
  // Set before hiding and before unloaded_, so a repeated report during either returns at once;
  // unloaded_ comes last because the owner may drop the dialog in answer.
  unloading_ = true;
  controls_.window.hide();
  if (unloaded_) unloaded_();
}

}  // namespace hedgerow
