/*
 * Writes the process's start notes to the status pane, then the reason closing is impossible, and
 * returns that verdict.
 */
#include "app/start_notes.h"

namespace hedgerow {

Outcome appendStartNotes(StatusPane& status, const Process& process, ConnectionTable& table) {
  for (const std::string& note : process.startNotes()) status.append(note + "\r\n");
  Outcome closing = table.closingPossible();
  if (!closing.ok()) status.append(closing.reason() + "\r\n");
  return closing;
}

}  // namespace hedgerow
