// The main window's layout, captions, initial states and menus.
#pragma once

#include "app/texts.h"
#include "platform/form_layout.h"
#include "platform/ui.h"

namespace hedgerow {

// MainWindow as data: both panels, every control, the three menus.
const FormSpec& mainWindowLayout();

// The main window's controls that its code reads, writes or listens to.
struct MainWindowControls {
  Window& window;
  Control& statusView;  // "Status & Settings"
  Control& rangesView;  // "IP Ranges", on top at start
  PictureBox& guardIndicator;
  PictureBox& guardOnImage;   // never shown: keeps the image for closing on
  PictureBox& guardOffImage;  // never shown: keeps the image for closing off
  Label& addressCount;
  Label& rangeCount;
  Label& blockedCount;
  TextBox& statusPane;
  CheckBox& closingSwitch;  // "Block banned IPs."
  CheckBox& launchMinimisedBox;
  Label& aggressionLabel;  // the aggression as "N%"
  Slider& aggressionSlider;
  ListBox& blockList;
  Button& addRangeButton;
  Button& removeRangeButton;
  MenuItem& exportItem;
  MenuItem& quitItem;
  MenuItem& statusViewItem;
  MenuItem& rangesViewItem;
  MenuItem& kestrelHomeItem;
  MenuItem& kestrelMirrorItem;
  MenuItem& ipDatabaseItem;
};

// Finds each control of a view built from mainWindowLayout(): the one place
// that names them by their layout names.
MainWindowControls bindMainWindowControls(FormView& view);

}  // namespace hedgerow
