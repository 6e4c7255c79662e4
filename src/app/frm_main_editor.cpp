// The range editor and the drop import on the main window.
#include "app/frm_main.h"
#include "blocklist/drop_import.h"

namespace hedgerow {

void frmMain::Command1_Click() {
  releaseClosedForm1();
  if (!Form1_) {
    Form1_ = std::make_unique<Form1>(
        platform_.ui, [this](const std::string& text) { return ADDBANRANGE(text); },
        [this] { form1Unloaded(); });
  }
  Form1_->show();
}

void frmMain::form1Unloaded() {
  // Called from inside one of the dialog's own handlers: destroying it here
  // would free the handler that is running. Park it instead; the timer fires
  // once control is back in the event loop.
  closedForm1_ = std::move(Form1_);
  if (!form1Release_) {
    form1Release_ = platform_.ui.createTimer();
    // The shortest wait: a timer with no interval never fires.
    form1Release_->setInterval(1);
    form1Release_->onTimer = [this] { releaseClosedForm1(); };
  }
  form1Release_->setEnabled(true);
}

void frmMain::releaseClosedForm1() {
  if (form1Release_) form1Release_->setEnabled(false);
  closedForm1_.reset();
}

void frmMain::Command2_Click() {
  const int selected = view_->listBox("List1").selectedIndex();
  if (selected < 0 || selected >= table_.count()) return;
  table_.remove(selected);
  UPDATELIST();
}

void frmMain::List1_OLEDragDrop(const DropData& data) {
  importDroppedFile(data,
                    DropImportHost{platform_.ui, platform_.files, table_,
                                   [this](const std::string& text) { return ADDBANRANGE(text); }});
}

}  // namespace hedgerow
