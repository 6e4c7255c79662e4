#include "app/start_notes.h"

namespace hedgerow {

bool appendStartNotes(StatusPane& status, const Process& process, ConnectionTable& table) {
  for (const std::string& note : process.startNotes()) status.append(note + "\r\n");
  const Outcome closing = table.closingPossible();
  if (closing.ok()) return false;
  status.append(closing.reason() + "\r\n");
  return true;
}

}  // namespace hedgerow
