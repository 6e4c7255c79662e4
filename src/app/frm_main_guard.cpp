// The guard's handlers on the main window.
#include "app/frm_main.h"

namespace hedgerow {

void frmMain::RefreshNS() {
  guard_->RefreshNS();
}
void frmMain::tmr1_Timer() {
  guard_->tmr1_Timer();
}
void frmMain::Check2_Click() {
  guard_->Check2_Click();
}
void frmMain::Slider1_Click() {
  guard_->Slider1_Click();
}

}  // namespace hedgerow
