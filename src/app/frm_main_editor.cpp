// The range editor and the drop import on the main window.
#include "app/frm_main.h"

namespace hedgerow {

void frmMain::Command1_Click() {}
void frmMain::Command2_Click() {}
void frmMain::List1_OLEDragDrop(const DropData&) {}

}  // namespace hedgerow
