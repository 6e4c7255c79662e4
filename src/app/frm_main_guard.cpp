// The guard's handlers on the main window.
#include "app/frm_main.h"

namespace hedgerow {

void frmMain::RefreshNS() {}
void frmMain::tmr1_Timer() {}
void frmMain::Check2_Click() {}
void frmMain::Slider1_Click() {}

}  // namespace hedgerow
