// A window's layout as data: every binding builds its real widgets from it.
// Rectangles are pixels at 96 dots per inch, relative to the parent.
#pragma once

#include <string>
#include <vector>

namespace hedgerow {

enum class ControlKind {
  Panel,  // a container (the panels, strips and bands)
  Label,
  TextBox,           // single line
  MultiLineTextBox,  // with vertical scroll bar, read by the user
  CheckBox,
  Slider,
  ListBox,  // accepts dropped files
  Button,
  PictureBox,   // shows one of the images
  ImageHolder,  // keeps an image, never shown
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct ControlSpec {
  std::string name;  // "statusPane", "blockedCount" ...
  ControlKind kind;
  std::string parent;  // empty: the window itself
  Rect rect;
  std::string caption;  // caption or initial text
  bool bold = false;
  int value = 0;          // check box 0/1; slider value; image of a holder (ImageId)
  int minimum = 0;        // slider
  int maximum = 0;        // slider
  int smallChange = 1;    // slider
  int largeChange = 1;    // slider
  int tickFrequency = 0;  // slider
  // What a screen reader says for a control without a caption of its own.
  std::string accessibleName;
  // A label: the input it names; its access key moves the focus there.
  std::string buddy;
  std::string font;       // empty: the system's default font
  double fontPoints = 0;  // with font
};

struct MenuEntrySpec {
  std::string name;     // "exportItem"; a separator has caption "-"
  std::string caption;  // "&" marks the access key, "&&" shows one "&"
};

struct MenuSpec {
  std::string name;
  std::string caption;
  std::vector<MenuEntrySpec> entries;
};

enum class WindowBorder {
  FixedSingle,      // main window: minimise button, no maximise, no resizing
  FixedToolWindow,  // small caption with a close box only, no taskbar button
};

struct FormSpec {
  std::string name;
  std::string caption;
  WindowBorder border = WindowBorder::FixedSingle;
  int clientWidth = 0;  // below the menu bar
  int clientHeight = 0;
  bool centered = false;              // otherwise the window system's default position
  std::vector<ControlSpec> controls;  // parents come before their children
  std::vector<MenuSpec> menus;
  std::vector<std::string> tabOrder;  // focus order of the inputs, first to last
};

}  // namespace hedgerow
