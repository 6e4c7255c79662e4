#include "app/open_document.h"

#include "app/texts.h"

namespace hedgerow {

void openDocument(Opener& opener, Ui& ui, const std::string& target) {
  const Outcome opened = opener.open(target);
  switch (opened.kind()) {
    case Outcome::Kind::Done:
    case Outcome::Kind::AlreadyGone:
      return;
    case Outcome::Kind::NoApplication:
      // The chooser can mend a missing association, so it is offered at once.
      ui.messageBox(kNoDefaultApplication, kAppTitle, MessageIcon::None);
      opener.offerChooser(target);
      return;
    case Outcome::Kind::PrivilegeMissing:
    case Outcome::Kind::Failed:
      // A page that never opens with no word would look like a dead menu.
      ui.messageBox("Could not open " + target + ":\n" + opened.reason(), kAppTitle,
                    MessageIcon::Exclamation);
      return;
  }
}

}  // namespace hedgerow
