// The block list file and the settings file, as start-up and shutdown use them.
#include "app/frm_main.h"

namespace hedgerow {

void frmMain::loadBlockListFile() {}
std::optional<FileError> frmMain::writeBlockListFile() {
  return std::nullopt;
}
void frmMain::LoadSettings() {
  view_->window().show();
}
std::optional<FileError> frmMain::SaveSettings() {
  return std::nullopt;
}

}  // namespace hedgerow
