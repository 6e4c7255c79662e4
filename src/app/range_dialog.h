// The "Add New IP Range" dialog: a profile name and a start and end address,
// turned into one block entry text. Runs on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "blocklist/block_table.h"
#include "platform/form_layout.h"
#include "platform/ui.h"

namespace hedgerow {

inline constexpr const char* kRangeDialogCaption = "Add New IP Range";

// RangeDialog as data: four bands, three labelled text boxes and the add button,
// with the initial texts every new dialog shows.
const FormSpec& rangeDialogLayout();

// The entry text the dialog adds: name ":" firstAddress, and "-" lastAddress
// unless lastAddress is exactly empty. Nothing is trimmed or checked.
std::string rangeEntryText(const std::string& name, const std::string& firstAddress,
                           const std::string& lastAddress);

// One open dialog. It keeps no state beyond its controls, so a new RangeDialog
// always starts with the initial texts.
//
// Closing (by "Add This Range" or by the close box) hides the window and then
// calls unloaded as the handler's very last step; the owner drops the dialog
// in answer. Because that call comes from inside one of the dialog's own
// event handlers, the owner must not destroy the dialog there and then: it
// keeps it until that handler has returned (see MainWindow::onAddThisRangeClicked).
// The dialog's controls that its code reads or listens to.
struct RangeDialogControls {
  Window& window;
  TextBox& nameBox;
  TextBox& firstAddressBox;
  TextBox& lastAddressBox;
  Button& addThisRangeButton;
};

// Finds each control of a view built from rangeDialogLayout(): the one place
// that names them by their layout names.
RangeDialogControls bindRangeDialogControls(FormView& view);

class RangeDialog {
 public:
  using AddRange = std::function<AddResult(const std::string& entryText)>;

  // Builds the dialog hidden. addRange receives the entry text (the main
  // window's addEntryText); unloaded is told when the dialog has closed.
  RangeDialog(Ui& ui, AddRange addRange, std::function<void()> unloaded);
  // Destroys the window without telling the owner.
  ~RangeDialog();
  RangeDialog(const RangeDialog&) = delete;
  RangeDialog& operator=(const RangeDialog&) = delete;

  // Shows the dialog without blocking and brings it to the front, keeping
  // whatever has been typed.
  void show();

  // "Add This Range": an entry text that is not a valid new entry, or that
  // addRange did not store, is explained in a message box and the dialog stays
  // open with what was typed; a stored entry closes the dialog.
  void onAddThisRangeClicked();
  // The window is being closed: it unloads itself.
  void onCloseRequested();

  FormView& view() { return *view_; }
  const RangeDialogControls& controls() const { return controls_; }

 private:
  Ui& ui_;
  AddRange addRange_;
  std::function<void()> unloaded_;
  std::unique_ptr<FormView> view_;
  RangeDialogControls controls_;
  bool unloading_ = false;
};

}  // namespace hedgerow
