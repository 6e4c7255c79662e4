/*
 * Describes the main window once as a FormSpec and finds its controls by name in a view built from
 * it. buildLayout fills the spec, mainWindowLayout keeps it for the life of the process, and
 * bindMainWindowControls looks up each control the window's code uses, so a name changed in the
 * layout must change in the binding too. The initial values here must agree with each other: the
 * closing switch starts checked to match the indicator's description, and the slider starts at 90
 * to match its label.
 */
#include "app/main_window_layout.h"

#include "platform/controls.h"

namespace hedgerow {
namespace {

// Fills the fields every control needs; the defaults give an empty caption, normal weight and
// value 0, and callers set anything else on the returned spec.
ControlSpec control(const char* name, ControlKind kind, const char* parent, Rect rect,
                    const char* caption = "", bool bold = false, int value = 0) {
  ControlSpec layoutSpec;
  layoutSpec.name = name;
  layoutSpec.kind = kind;
  layoutSpec.parent = parent;
  layoutSpec.rect = rect;
  layoutSpec.caption = caption;
  layoutSpec.bold = bold;
  layoutSpec.value = value;
  return layoutSpec;
}

FormSpec buildLayout() {
  using K = ControlKind;
  // A fixed single border and a centered 281 by 214 client area; both views fill 281 by 213 of it.
  FormSpec form;
  form.name = "mainWindow";
  form.caption = kMainCaption;
  form.border = WindowBorder::FixedSingle;
  form.clientWidth = 281;
  form.clientHeight = 214;
  form.centered = true;

  // Status view. Created first, so that the IP Ranges view lies above it.
  form.controls.push_back(control("statusView", K::Panel, "", {0, 0, 281, 213}));
  // Starts with the guard-on description because the closing switch below starts checked;
  // showGuardState rewrites it once the window runs.
  ControlSpec indicator = control("guardIndicator", K::PictureBox, "statusView", {4, 4, 121, 49});
  indicator.accessibleName = kGuardOnDescription;
  form.controls.push_back(indicator);
  // The counter panel stacks three caption and value rows 16 pixels apart, at y 0, 16 and 32.
  form.controls.push_back(control("counterPanel", K::Panel, "statusView", {128, 4, 145, 49}));
  form.controls.push_back(
      control("addressesCaption", K::Label, "counterPanel", {4, 0, 57, 17}, "Addresses:"));
  form.controls.push_back(
      control("addressCount", K::Label, "counterPanel", {60, 0, 77, 17}, "0", true));
  form.controls.push_back(
      control("rangesCaption", K::Label, "counterPanel", {4, 16, 57, 17}, "Ranges:"));
  form.controls.push_back(
      control("rangeCount", K::Label, "counterPanel", {60, 16, 77, 17}, "0", true));
  form.controls.push_back(
      control("blockedCaption", K::Label, "counterPanel", {4, 32, 49, 17}, "Blocked:"));
  form.controls.push_back(
      control("blockedCount", K::Label, "counterPanel", {60, 32, 77, 17}, "0", true));
  ControlSpec statusPane =
      control("statusPane", K::MultiLineTextBox, "statusView", {4, 56, 269, 101});
  statusPane.accessibleName = "Status";
  form.controls.push_back(statusPane);
  form.controls.push_back(control("closingStrip", K::Panel, "statusView", {4, 160, 121, 21}));
  // Value 1 starts the switch checked, which onClosingSwitched reads as closing on.
  form.controls.push_back(control("closingSwitch", K::CheckBox, "closingStrip", {4, 0, 113, 17},
                                  "Block banned IPs.", false, 1));
  form.controls.push_back(control("launchStrip", K::Panel, "statusView", {128, 160, 145, 21}));
  form.controls.push_back(control("launchMinimisedBox", K::CheckBox, "launchStrip", {4, 0, 97, 17},
                                  "Lanch Minimzed", false, 0));
  form.controls.push_back(control("aggressionStrip", K::Panel, "statusView", {4, 184, 269, 21}));
  form.controls.push_back(
      control("aggressionCaption", K::Label, "aggressionStrip", {4, 1, 57, 17}, "Aggression:"));
  form.controls.push_back(
      control("aggressionLabel", K::Label, "aggressionStrip", {60, 1, 37, 17}, "90%", true));
  // Starts at 90 within 5 to 100, matching the "90%" caption above; onAggressionChanged rewrites
  // that caption from each new value.
  ControlSpec slider =
      control("aggressionSlider", K::Slider, "aggressionStrip", {92, 0, 177, 15}, "", false, 90);
  slider.minimum = 5;
  slider.maximum = 100;
  slider.smallChange = 1;
  slider.largeChange = 5;
  slider.tickFrequency = 5;
  slider.accessibleName = "Aggression";
  form.controls.push_back(slider);

  // IP Ranges view, on top: the first view the user sees.
  form.controls.push_back(control("rangesView", K::Panel, "", {0, 0, 281, 213}));
  ControlSpec list = control("blockList", K::ListBox, "rangesView", {4, 4, 269, 160});
  list.accessibleName = "IP Ranges";
  form.controls.push_back(list);
  form.controls.push_back(control("buttonStrip", K::Panel, "rangesView", {4, 176, 269, 29}));
  form.controls.push_back(control("addRangeButton", K::Button, "buttonStrip", {0, 0, 137, 25},
                                  "&Add New Range/Address"));
  form.controls.push_back(control("removeRangeButton", K::Button, "buttonStrip", {136, 0, 129, 25},
                                  "&Remove Range/Address"));

  // Keep the two indicator images; never shown.
  form.controls.push_back(control("guardOnImage", K::ImageHolder, "", {-200, -200, 118, 46}, "",
                                  false, static_cast<int>(ImageId::GuardOn)));
  form.controls.push_back(control("guardOffImage", K::ImageHolder, "", {-200, -200, 118, 46}, "",
                                  false, static_cast<int>(ImageId::GuardOff)));

  // A "&" before a letter marks its access key, "&&" shows one literal ampersand, and a "-"
  // caption makes a separator.
  form.menus = {
      {"fileMenu", "&File", {{"exportItem", "&Save List As HTML"}, {"quitItem", "&Quit"}}},
      {"viewMenu",
       "&View",
       {{"statusViewItem", "&Status && Settings"}, {"rangesViewItem", "&IP Ranges"}}},
      {"supportMenu",
       "&Support",
       {{"kestrelHomeItem", "Visit Kestrel HQ"},
        {"kestrelMirrorItem", "Visit Kestrel Mirror"},
        {"supportSeparator", "-"},
        {"ipDatabaseItem", "Visit ZI2 IP Database"}}},
  };
  return form;
}

}  // namespace

const FormSpec& mainWindowLayout() {
  // Built on the first call and shared after that; C++ runs a function-local static's
  // initialisation once, even with concurrent callers.
  static const FormSpec layout = buildLayout();
  return layout;
}

MainWindowControls bindMainWindowControls(FormView& view) {
  // The designated initialisers must follow the declaration order of MainWindowControls, and each
  // string must equal a name given in buildLayout.
  return MainWindowControls{
      .window = view.window(),
      .statusView = view.panel("statusView"),
      .rangesView = view.panel("rangesView"),
      .guardIndicator = view.picture("guardIndicator"),
      .guardOnImage = view.picture("guardOnImage"),
      .guardOffImage = view.picture("guardOffImage"),
      .addressCount = view.label("addressCount"),
      .rangeCount = view.label("rangeCount"),
      .blockedCount = view.label("blockedCount"),
      .statusPane = view.textBox("statusPane"),
      .closingSwitch = view.checkBox("closingSwitch"),
      .launchMinimisedBox = view.checkBox("launchMinimisedBox"),
      .aggressionLabel = view.label("aggressionLabel"),
      .aggressionSlider = view.slider("aggressionSlider"),
      .blockList = view.listBox("blockList"),
      .addRangeButton = view.button("addRangeButton"),
      .removeRangeButton = view.button("removeRangeButton"),
      .exportItem = view.menuItem("exportItem"),
      .quitItem = view.menuItem("quitItem"),
      .statusViewItem = view.menuItem("statusViewItem"),
      .rangesViewItem = view.menuItem("rangesViewItem"),
      .kestrelHomeItem = view.menuItem("kestrelHomeItem"),
      .kestrelMirrorItem = view.menuItem("kestrelMirrorItem"),
      .ipDatabaseItem = view.menuItem("ipDatabaseItem"),
  };
}

}  // namespace hedgerow
