#include "app/main_window_layout.h"

#include "platform/controls.h"

namespace hedgerow {
namespace {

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
  FormSpec form;
  form.name = "MainWindow";
  form.caption = kMainCaption;
  form.border = WindowBorder::FixedSingle;
  form.clientWidth = 281;
  form.clientHeight = 214;
  form.centered = true;

  // Status view. Created first, so that Picture3 lies above it.
  form.controls.push_back(control("Picture4", K::Panel, "", {0, 0, 281, 213}));
  ControlSpec indicator = control("Picture9", K::PictureBox, "Picture4", {4, 4, 121, 49});
  indicator.accessibleName = kGuardOnDescription;
  form.controls.push_back(indicator);
  form.controls.push_back(control("Picture7", K::Panel, "Picture4", {128, 4, 145, 49}));
  form.controls.push_back(control("Label4", K::Label, "Picture7", {4, 0, 57, 17}, "Addresses:"));
  form.controls.push_back(control("Label6(1)", K::Label, "Picture7", {60, 0, 77, 17}, "0", true));
  form.controls.push_back(control("Label3", K::Label, "Picture7", {4, 16, 57, 17}, "Ranges:"));
  form.controls.push_back(control("Label6(0)", K::Label, "Picture7", {60, 16, 77, 17}, "0", true));
  form.controls.push_back(control("Label5", K::Label, "Picture7", {4, 32, 49, 17}, "Blocked:"));
  form.controls.push_back(control("Label6(2)", K::Label, "Picture7", {60, 32, 77, 17}, "0", true));
  ControlSpec statusPane = control("Text2", K::MultiLineTextBox, "Picture4", {4, 56, 269, 101});
  statusPane.accessibleName = "Status";
  form.controls.push_back(statusPane);
  form.controls.push_back(control("Picture2", K::Panel, "Picture4", {4, 160, 121, 21}));
  form.controls.push_back(
      control("Check2", K::CheckBox, "Picture2", {4, 0, 113, 17}, "Block banned IPs.", false, 1));
  form.controls.push_back(control("Picture11", K::Panel, "Picture4", {128, 160, 145, 21}));
  form.controls.push_back(
      control("Check1", K::CheckBox, "Picture11", {4, 0, 97, 17}, "Lanch Minimzed", false, 0));
  form.controls.push_back(control("Picture6", K::Panel, "Picture4", {4, 184, 269, 21}));
  form.controls.push_back(control("Label1", K::Label, "Picture6", {4, 1, 57, 17}, "Aggression:"));
  form.controls.push_back(control("Label2", K::Label, "Picture6", {60, 1, 37, 17}, "90%", true));
  ControlSpec slider = control("Slider1", K::Slider, "Picture6", {92, 0, 177, 15}, "", false, 90);
  slider.minimum = 5;
  slider.maximum = 100;
  slider.smallChange = 1;
  slider.largeChange = 5;
  slider.tickFrequency = 5;
  slider.accessibleName = "Aggression";
  form.controls.push_back(slider);

  // IP Ranges view, on top: the first view the user sees.
  form.controls.push_back(control("Picture3", K::Panel, "", {0, 0, 281, 213}));
  ControlSpec list = control("List1", K::ListBox, "Picture3", {4, 4, 269, 160});
  list.accessibleName = "IP Ranges";
  form.controls.push_back(list);
  form.controls.push_back(control("Picture1", K::Panel, "Picture3", {4, 176, 269, 29}));
  form.controls.push_back(
      control("Command1", K::Button, "Picture1", {0, 0, 137, 25}, "&Add New Range/Address"));
  form.controls.push_back(
      control("Command2", K::Button, "Picture1", {136, 0, 129, 25}, "&Remove Range/Address"));

  // Keep the two indicator images; never shown.
  form.controls.push_back(control("Picture8", K::ImageHolder, "", {-200, -200, 118, 46}, "", false,
                                  static_cast<int>(ImageId::GuardOn)));
  form.controls.push_back(control("Picture10", K::ImageHolder, "", {-200, -200, 118, 46}, "", false,
                                  static_cast<int>(ImageId::GuardOff)));

  form.menus = {
      {"mnuFile", "&File", {{"mnuFile_Save", "&Save List As HTML"}, {"mnuFile_Quit", "&Quit"}}},
      {"mnuView",
       "&View",
       {{"mnuView_status", "&Status && Settings"}, {"mnuView_Blocks", "&IP Ranges"}}},
      {"mnuSupp",
       "&Support",
       {{"mnuSupport_kestrelsite1", "Visit Kestrel HQ"},
        {"mnuSupp_kestrelsite2", "Visit Kestrel Mirror"},
        {"mnudiv", "-"},
        {"mnuSupp_zi2ipsite", "Visit ZI2 IP Database"}}},
  };
  return form;
}

}  // namespace

const FormSpec& mainWindowLayout() {
  static const FormSpec layout = buildLayout();
  return layout;
}

}  // namespace hedgerow
