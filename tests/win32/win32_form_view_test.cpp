// The windows a FormSpec turns into: the main window and the range dialog
// as the user sees them, and the events that reach the portable handlers.
#include "platform/win32/win32_form_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_layout.h"
#include "app/range_dialog.h"
#include "platform/win32/win32_wide_text.h"
#include "win32_test_support.h"

// DROPFILES, the record behind an HDROP.
#include <shlobj.h>

namespace hedgerow {
namespace {

// Returns the window's rectangle in its parent's client coordinates. GetWindowRect gives screen
// coordinates, and MapWindowPoints from the screen (nullptr) to the parent converts the RECT as
// its two corner POINTs, so the result compares directly with a ControlSpec rect.
RECT rectInParent(HWND window) {
  RECT at{};
  GetWindowRect(window, &at);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&at), 2);
  return at;
}

// Reads back the font a control draws with: WM_GETFONT yields its HFONT, and GetObjectA fills a
// LOGFONTA whose weight, face and height the tests check.
LOGFONTA fontOf(HWND window) {
  LOGFONTA description{};
  auto* font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  GetObjectA(font, sizeof description, &description);
  return description;
}

// Reads a menu entry's raw caption by position, access-key ampersands included, into a 128-byte
// buffer.
std::string menuText(HMENU menu, int position) {
  char text[128] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Row source for the virtual list. Tests set count and then call refresh, and each row's text
// comes from its index, so row 4095 reads "Row 4095".
class Rows : public RowSource {
 public:
  int rowCount() const override { return count; }
  std::string rowText(int row) const override { return "Row " + std::to_string(row); }
  int count = 0;
};

// Each test gets a freshly built main window. view is declared before hwnd, so it is constructed
// first and hwnd can be read from it.
class MainWindowTest : public ::testing::Test {
 protected:
  Win32FormView view{mainWindowLayout()};
  HWND hwnd = view.hwnd();
  HWND control(const char* name) { return view.controlWindow(name); }
};

// The client area alone is 281 by 214, with the menu bar outside it. The style allows minimising
// and a system menu but neither maximising nor a sizing frame, and the window is not a tool
// window.
TEST_F(MainWindowTest, FixedWindowWithExactClientAreaBelowTheMenu) {
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 281);
  EXPECT_EQ(client.bottom, 214);
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(textOf(hwnd), "Hedgerow v1.95");
  EXPECT_EQ(view.window().caption(), "Hedgerow v1.95");
  EXPECT_FALSE(view.window().isVisible()) << "a form starts hidden";
}

TEST_F(MainWindowTest, EveryControlAtItsRectangleWithItsCaption) {
  // Walks the layout itself, so every control in it is checked against its created window.
  for (const ControlSpec& layoutSpec : mainWindowLayout().controls) {
    SCOPED_TRACE(layoutSpec.name);
    HWND window = control(layoutSpec.name.c_str());
    // An image holder creates no window of its own; it exists only as a picture object that starts
    // hidden.
    if (layoutSpec.kind == ControlKind::ImageHolder) {
      EXPECT_EQ(window, nullptr);
      EXPECT_FALSE(view.picture(layoutSpec.name).isVisible());
      continue;
    }
    ASSERT_NE(window, nullptr);
    // A control with no named parent sits directly on the form; otherwise it must be a child of
    // its container's window.
    const HWND parent = layoutSpec.parent.empty() ? hwnd : control(layoutSpec.parent.c_str());
    EXPECT_EQ(GetParent(window), parent);
    const RECT at = rectInParent(window);
    EXPECT_EQ(at.left, layoutSpec.rect.left);
    EXPECT_EQ(at.top, layoutSpec.rect.top);
    EXPECT_EQ(at.right - at.left, layoutSpec.rect.width);
    EXPECT_EQ(at.bottom - at.top, layoutSpec.rect.height);
    // Only these kinds show their caption as window text, so only they are compared.
    if (layoutSpec.kind == ControlKind::Label || layoutSpec.kind == ControlKind::CheckBox ||
        layoutSpec.kind == ControlKind::Button) {
      EXPECT_EQ(textOf(window), layoutSpec.caption);
    }
    // Boldness is read as a weight of at least FW_BOLD and must match the layout's bold flag both
    // ways.
    EXPECT_EQ(fontOf(window).lfWeight >= FW_BOLD, layoutSpec.bold);
  }
  // The count label starts from its layout caption "0", and each image holder starts with its own
  // image.
  EXPECT_EQ(bindMainWindowControls(view).blockedCount.caption(), "0");
  EXPECT_EQ(bindMainWindowControls(view).guardOnImage.image(), ImageId::GuardOn);
  EXPECT_EQ(bindMainWindowControls(view).guardOffImage.image(), ImageId::GuardOff);
}

// Handlers set through one bindMainWindowControls call persist on the view's control. Only
// BM_CLICK, which acts as a user click, reaches onClick, and it takes the box from 1 to 0, where
// it stays afterwards.
TEST_F(MainWindowTest, CheckBoxesStartAsLaidOutAndOnlyUserClicksRaiseOnClick) {
  EXPECT_EQ(bindMainWindowControls(view).closingSwitch.value(), 1);
  EXPECT_EQ(bindMainWindowControls(view).launchMinimisedBox.value(), 0);
  CheckBox& check = bindMainWindowControls(view).closingSwitch;
  int clicks = 0;
  check.onClick = [&] {
    ++clicks;
    EXPECT_EQ(check.value(), 0) << "the box has toggled before the handler runs";
  };
  // Two changes from code that leave the box at its starting value of 1, so the click below
  // toggles it to 0.
  check.setValue(0);
  check.setValue(1);
  EXPECT_EQ(clicks, 0);
  SendMessageA(control("closingSwitch"), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(SendMessageA(control("closingSwitch"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// The layout gives a range of 5 to 100, steps of 1 for arrow keys and 5 for page keys, and a
// starting position of 90.
TEST_F(MainWindowTest, SliderRangeStepsAndUserMoves) {
  HWND slider = control("aggressionSlider");
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), 5);
  EXPECT_EQ(SendMessageA(slider, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageA(slider, TBM_GETLINESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageA(slider, TBM_GETPAGESIZE, 0, 0), 5);
  EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 90);
  // Ticks every 5 between the ends: 5 .. 100 gives 18 inner ones.
  EXPECT_EQ(SendMessageA(slider, TBM_GETNUMTICS, 0, 0), 20);

  Slider& s = bindMainWindowControls(view).aggressionSlider;
  std::vector<int> seen;
  s.onClick = [&] { seen.push_back(s.value()); };
  // 4 lies below the minimum and 101 above the maximum, so both are refused and return false.
  EXPECT_FALSE(s.setValue(4));
  EXPECT_FALSE(s.setValue(101));
  EXPECT_EQ(s.value(), 90) << "a refused value keeps the position";
  EXPECT_TRUE(s.setValue(50));
  EXPECT_EQ(s.value(), 50);
  EXPECT_TRUE(seen.empty()) << "setValue never raises onClick";

  // One key press is one move: TB_LINEDOWN, then TB_ENDTRACK on release.
  SendMessageA(slider, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageA(slider, WM_KEYUP, VK_RIGHT, 0);
  // Page Down moves one page of 5. After the right arrow took 50 to 51, this gives 56, and each
  // move is reported once, on release.
  SendMessageA(slider, WM_KEYDOWN, VK_NEXT, 0);
  SendMessageA(slider, WM_KEYUP, VK_NEXT, 0);
  EXPECT_EQ(seen, (std::vector<int>{51, 56}));

  // A drag reports once, when the thumb is let go.
  const HWND picture6 = control("aggressionStrip");
  // A trackbar notifies its parent with WM_HSCROLL, so the messages go to the strip that holds the
  // slider, with the slider's handle in lParam naming the source. The tracking and thumb-position
  // codes add no report on their own.
  SendMessageA(picture6, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 60),
               reinterpret_cast<LPARAM>(slider));
  SendMessageA(picture6, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 60),
               reinterpret_cast<LPARAM>(slider));
  SendMessageA(picture6, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
  // Only TB_ENDTRACK raised onClick, taking the two key reports to three.
  EXPECT_EQ(seen.size(), 3u);
}

// Looks up a tool by its parent window together with the tool's own handle as uId. TTM_GETTEXTW
// copies at most 256 wide characters into text, which starts zeroed, so it reads empty unless the
// tooltip writes to it.
std::wstring tipText(HWND tooltip, HWND tool) {
  wchar_t text[256] = {};
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = GetParent(tool);
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, sizeof text / sizeof text[0],
               reinterpret_cast<LPARAM>(&info));
  return text;
}

// The indicator's tooltip is owned by the main window and holds one tool. Every guard description
// must show both as the tip and as the indicator's window text, the tip being compared after
// conversion from UTF-8.
TEST_F(MainWindowTest, IndicatorTooltipAndTextFollowItsDescription) {
  const HWND indicator = control("guardIndicator");
  // A dynamic_cast to a reference throws on a mismatch, so this also requires the bound picture to
  // be the Win32 kind.
  auto& picture = dynamic_cast<Win32PictureBox&>(bindMainWindowControls(view).guardIndicator);
  const HWND tooltip = picture.tooltip();
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(GetWindow(tooltip, GW_OWNER), hwnd) << "goes with the window";
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(tipText(tooltip, indicator), L"") << "no tip before a description, as on Linux";
  EXPECT_TRUE(GetWindowLongPtrW(indicator, GWL_STYLE) & SS_NOTIFY) << "the mouse reaches it";
  for (const std::string& description : guardDescriptions()) {
    SCOPED_TRACE(description);
    picture.setDescription(description);
    EXPECT_EQ(picture.description(), description);
    EXPECT_EQ(tipText(tooltip, indicator), wideFromUtf8(description));
    EXPECT_EQ(wideTextOf(indicator), description);
  }
  // A holder has no window and so no tip.
  EXPECT_EQ(dynamic_cast<Win32PictureBox&>(bindMainWindowControls(view).guardOnImage).tooltip(),
            nullptr);
}

// The list is virtual: with LBS_NODATA the control stores only a row count, and the text comes
// from the RowSource. It also takes file drops through WS_EX_ACCEPTFILES.
TEST_F(MainWindowTest, ListShowsSourceRowsAndLosesSelectionOnRefresh) {
  Rows rows;
  ListBox& list = bindMainWindowControls(view).blockList;
  list.setRowSource(&rows);
  HWND window = control("blockList");
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  EXPECT_TRUE(style & LBS_NODATA);
  EXPECT_TRUE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  // With 4096 rows the last index is 4095, and asking for index 4096 yields an empty string rather
  // than a row.
  rows.count = 4096;
  list.refresh();
  EXPECT_EQ(SendMessageA(window, LB_GETCOUNT, 0, 0), 4096);
  EXPECT_EQ(list.rowCount(), 4096);
  EXPECT_EQ(list.rowText(4095), "Row 4095");
  EXPECT_EQ(list.rowText(4096), "");
  EXPECT_EQ(list.selectedIndex(), -1);
  list.setSelectedIndex(2);
  EXPECT_EQ(SendMessageA(window, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(list.selectedIndex(), 2);

  // Shrinking to 3 rows and refreshing drops the selection made at index 2, even though that row
  // still exists.
  rows.count = 3;
  list.refresh();
  EXPECT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.selectedIndex(), -1);
  // 7 lies past the last index, 2, so nothing is selected.
  list.setSelectedIndex(7);
  EXPECT_EQ(list.selectedIndex(), -1) << "a row past the end selects nothing";
}

// An HDROP as the shell builds it: DROPFILES, then NUL-ended paths, then one more NUL.
HDROP dropOf(const std::vector<std::string>& paths) {
  // For {"a", "b"} the names become a\0b\0\0, 5 bytes: each path ends with its own NUL, and the
  // extra NUL ends the list.
  std::string names;
  for (const std::string& path : paths) names += path + '\0';
  names += '\0';
  // GHND gives moveable, zero-filled memory sized for the header followed directly by the names.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the offset from the header's start to the first name, which here follows the header
  // at once. fWide FALSE marks the names as single-byte text.
  header->pFiles = sizeof(DROPFILES);
  header->fWide = FALSE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(), names.size());
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Two dropped paths must arrive as one event whose file list keeps the dropped order.
TEST_F(MainWindowTest, DroppedFilesReachOnDropInOrder) {
  std::vector<DropData> drops;
  bindMainWindowControls(view).blockList.onDrop = [&](const DropData& data) {
    drops.push_back(data);
  };
  SendMessageA(control("blockList"), WM_DROPFILES,
               reinterpret_cast<WPARAM>(dropOf({"C:\\lists\\first.P2P", "C:\\b.txt"})), 0);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].files, (std::vector<std::string>{"C:\\lists\\first.P2P", "C:\\b.txt"}));
}

// Captions keep the ampersand that marks the access key, and a doubled ampersand stands for a
// literal one in the shown text.
TEST_F(MainWindowTest, MenusCarryTheirCaptionsAndRaiseOnClick) {
  HMENU bar = GetMenu(hwnd);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(menuText(bar, 0), "&File");
  EXPECT_EQ(menuText(bar, 1), "&View");
  EXPECT_EQ(menuText(bar, 2), "&Support");
  HMENU view_ = GetSubMenu(bar, 1);
  EXPECT_EQ(menuText(view_, 0), "&Status && Settings");
  EXPECT_EQ(menuText(view_, 1), "&IP Ranges");
  HMENU support = GetSubMenu(bar, 2);
  // Support holds four entries; the third is a separator, which the layout describes as an item
  // captioned "-".
  ASSERT_EQ(GetMenuItemCount(support), 4);
  EXPECT_TRUE(GetMenuState(support, 2, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(menuText(support, 3), "Visit ZI2 IP Database");
  EXPECT_EQ(view.menuItem("supportSeparator").caption(), "-");
  EXPECT_EQ(bindMainWindowControls(view).statusViewItem.caption(), "&Status && Settings");

  int quits = 0;
  bindMainWindowControls(view).quitItem.onClick = [&] { ++quits; };
  // menuCommand maps an item name to the command id that WM_COMMAND carries, so this takes the
  // same path as a real menu choice.
  SendMessageA(hwnd, WM_COMMAND, view.menuCommand("quitItem"), 0);
  EXPECT_EQ(quits, 1);
  // Enter and Escape send IDOK and IDCANCEL through the dialog keys: no entry.
  SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
  SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(quits, 1);
}

// Both panels cover the point (10, 10), and the one created later lies above.
// ChildWindowFromPointEx, skipping hidden windows, therefore finds the ranges view until it is
// hidden, and then finds the status view.
TEST_F(MainWindowTest, LaterPanelLiesAboveAndViewsSwitch) {
  const POINT inside{10, 10};
  EXPECT_EQ(ChildWindowFromPointEx(hwnd, inside, CWP_SKIPINVISIBLE), control("rangesView"));
  bindMainWindowControls(view).rangesView.setVisible(false);
  EXPECT_FALSE(bindMainWindowControls(view).rangesView.isVisible());
  EXPECT_FALSE(bindMainWindowControls(view).blockList.isVisible()) << "hidden with its panel";
  EXPECT_TRUE(bindMainWindowControls(view).statusView.isVisible());
  EXPECT_EQ(ChildWindowFromPointEx(hwnd, inside, CWP_SKIPINVISIBLE), control("statusView"));
}

// The pane is a read-only multi-line edit with a vertical scroll bar, and its text keeps CR LF
// line ends exactly as appended.
TEST_F(MainWindowTest, StatusPaneKeepsLineEndsAndAppends) {
  TextBox& pane = bindMainWindowControls(view).statusPane;
  HWND window = control("statusPane");
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  pane.setText("");
  pane.appendText("Hedgerow v2.0 Alpha\r\n");
  pane.appendText("line two\r\n\r\n");
  EXPECT_EQ(pane.text(), "Hedgerow v2.0 Alpha\r\nline two\r\n\r\n");
  // Longer than an edit control holds by default.
  const std::string line(99, 'x');
  // Expected size: the first two appends give 21 plus 12, or 33 characters. Each of the 400 lines
  // is 99 x's plus CR LF, 101 characters, giving 40433 in all.
  for (int i = 0; i < 400; ++i) pane.appendText(line + "\r\n");
  EXPECT_EQ(pane.text().size(), 33u + 400u * 101u);
}

// For a first visible line of 0 and then 20, the test selects characters 3 to 7, scrolls to that
// line and appends 50 lines. Both the selection and the top line must stay as they were.
TEST_F(MainWindowTest, StatusPaneAppendLeavesCaretAndScrollWhereTheyAre) {
  TextBox& pane = bindMainWindowControls(view).statusPane;
  HWND window = control("statusPane");
  pane.setText("");
  for (int i = 0; i < 100; ++i) pane.appendText("line " + std::to_string(i) + "\r\n");
  for (const int firstLine : {0, 20}) {
    SendMessageA(window, EM_SETSEL, 3, 7);
    const LRESULT shown = SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0);
    // EM_LINESCROLL scrolls by a relative count, hence the difference from the line currently
    // shown first.
    SendMessageA(window, EM_LINESCROLL, 0, firstLine - shown);
    ASSERT_EQ(SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0), firstLine);
    for (int i = 0; i < 50; ++i) pane.appendText("more\r\n");
    DWORD start = 0, end = 0;
    SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 7u);
    EXPECT_EQ(SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0), firstLine);
  }
}

// onResize records the state each time it fires. Minimising must report Minimized, and showing
// again after restoring must end on Normal.
TEST_F(MainWindowTest, ShowHideAndMinimiseReportResize) {
  Window& window = view.window();
  std::vector<WindowState> states;
  window.onResize = [&] { states.push_back(window.windowState()); };
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Normal);
  states.clear();
  window.setWindowState(WindowState::Minimized);
  EXPECT_TRUE(IsIconic(hwnd));
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), WindowState::Minimized);
  // Hidden while minimised, as the tray does; restoring brings it back normal.
  window.hide();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowState(), WindowState::Minimized);
  // While the window is hidden, setting Normal only changes the state; the next show applies it.
  window.setWindowState(WindowState::Normal);
  EXPECT_FALSE(window.isVisible()) << "the state alone does not show it";
  window.show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_EQ(states.back(), WindowState::Normal);

  // A hidden window asked to minimise shows minimised.
  window.hide();
  // The minimised state set while hidden is the one that show applies.
  window.setWindowState(WindowState::Minimized);
  window.show();
  EXPECT_TRUE(IsIconic(hwnd));
}

// The range dialog is a tool window with only a close box. It has no menu, no minimise or maximise
// box, no sizing frame, and a 213 by 173 client area.
TEST(Win32FormViewTest, RangeDialogIsAToolWindowWithBoldInputsAndTabOrder) {
  Win32FormView view(rangeDialogLayout());
  HWND hwnd = view.hwnd();
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  EXPECT_TRUE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 213);
  EXPECT_EQ(client.bottom, 173);
  EXPECT_EQ(view.window().caption(), "Add New IP Range");

  const LOGFONTA input = fontOf(view.controlWindow("nameBox"));
  EXPECT_STREQ(input.lfFaceName, "MS Sans Serif");
  // A negative lfHeight gives the character height in pixels: 8.25 × 96 / 72 = 11.
  EXPECT_EQ(input.lfHeight, -11) << "8.25 points at 96 dots per inch";
  EXPECT_GE(input.lfWeight, FW_BOLD);
  EXPECT_GE(fontOf(view.controlWindow("addThisRangeButton")).lfWeight, FW_BOLD);
  EXPECT_LT(fontOf(view.controlWindow("nameCaption")).lfWeight, FW_BOLD);
  EXPECT_EQ(view.textBox("lastAddressBox").text(), "255.255.255.255");

  // BS_TYPEMASK keeps only the button type, which must be a plain push button rather than
  // BS_DEFPUSHBUTTON.
  EXPECT_EQ(GetWindowLongPtrA(view.controlWindow("addThisRangeButton"), GWL_STYLE) & BS_TYPEMASK,
            BS_PUSHBUTTON)
      << "no default button";
  // The tab order runs through the three boxes to the button and wraps back to nameBox.
  // GetNextDlgTabItem with FALSE asks for the control after each one.
  const std::vector<std::string> order = {"nameBox", "firstAddressBox", "lastAddressBox",
                                          "addThisRangeButton", "nameBox"};
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    EXPECT_EQ(GetNextDlgTabItem(hwnd, view.controlWindow(order[i]), FALSE),
              view.controlWindow(order[i + 1]))
        << "after " << order[i];
  }
}

// A hand-built form whose caption, label, text box and menu all carry a path outside the code
// page. Every read back, whether through wide window text, the portable accessors or
// GetMenuStringW, must give the same UTF-8 again.
TEST(Win32FormViewTest, TextOutsideTheCodePageKeepsEveryCharacter) {
  const std::string path = kPathOutsideCodePage;
  FormSpec layout;
  layout.name = "unicodeForm";
  layout.caption = "Hedgerow \xe2\x80\x94 " + path;
  layout.clientWidth = 200;
  layout.clientHeight = 100;
  ControlSpec label;
  label.name = "caption";
  label.kind = ControlKind::Label;
  label.rect = {0, 0, 200, 20};
  label.caption = path;
  ControlSpec box;
  box.name = "box";
  box.kind = ControlKind::MultiLineTextBox;
  box.rect = {0, 20, 200, 60};
  layout.controls = {label, box};
  // One menu whose caption is the path behind an ampersand, holding a single item captioned with
  // the path. That item is what GetMenuStringW reads at position 0 below.
  layout.menus = {MenuSpec{"fileMenu", "&" + path, {{"openItem", path}}}};
  Win32FormView view(layout);
  EXPECT_EQ(wideTextOf(view.hwnd()), layout.caption);
  EXPECT_EQ(view.window().caption(), layout.caption);
  EXPECT_EQ(wideTextOf(view.controlWindow("caption")), path);

  Label& shownLabel = view.label("caption");
  shownLabel.setCaption("Blocked: " + path);
  EXPECT_EQ(wideTextOf(view.controlWindow("caption")), "Blocked: " + path);
  EXPECT_EQ(shownLabel.caption(), "Blocked: " + path);

  TextBox& pane = view.textBox("box");
  pane.setText(path + "\r\n");
  pane.appendText("Loaded " + path + "\r\n");
  EXPECT_EQ(pane.text(), path + "\r\nLoaded " + path + "\r\n");
  EXPECT_EQ(wideTextOf(view.controlWindow("box")), pane.text());

  wchar_t entry[256] = {};
  GetMenuStringW(GetSubMenu(GetMenu(view.hwnd()), 0), 0, entry, 256, MF_BYPOSITION);
  EXPECT_EQ(utf8FromWide(entry), path);
}

// BM_CLICK on the dialog's button reaches the handler bound through bindRangeDialogControls
// exactly once.
TEST(Win32FormViewTest, ButtonClickRaisesOnClick) {
  Win32FormView view(rangeDialogLayout());
  int clicks = 0;
  bindRangeDialogControls(view).addThisRangeButton.onClick = [&] { ++clicks; };
  SendMessageA(view.controlWindow("addThisRangeButton"), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
}

// onClose runs once, while the window still exists. The handler neither destroys the form nor
// stops the close, so the window survives but ends hidden.
TEST(Win32FormViewTest, CloseRunsOnCloseBeforeTheWindowGoes) {
  Win32FormView view(rangeDialogLayout());
  HWND hwnd = view.hwnd();
  view.window().show();
  int closes = 0;
  view.window().onClose = [&] {
    ++closes;
    EXPECT_TRUE(IsWindow(hwnd));
  };
  view.window().close();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(view.window().isVisible()) << "a close that the form ignores hides the window";
}

// The chain runs inside the button's click: the handler calls close, and onClose resets the only
// owner of the view. The window is hidden at once but is destroyed only when pumpUntil runs the
// message loop.
TEST(Win32FormViewTest, FormMayDestroyItselfInsideOnClose) {
  auto view = std::make_unique<Win32FormView>(rangeDialogLayout());
  HWND hwnd = view->hwnd();
  view->window().show();
  // As the dialog does from its close box and its own button.
  bindRangeDialogControls(*view).addThisRangeButton.onClick = [&] { view->window().close(); };
  // The lambda captures view by reference, so reset empties the test's own pointer, which is why
  // view reads null after the click.
  view->window().onClose = [&] { view.reset(); };
  const HWND button = view->controlWindow("addThisRangeButton");
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_EQ(view, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); })) << "destroyed from the message loop";
}

}  // namespace
}  // namespace hedgerow
