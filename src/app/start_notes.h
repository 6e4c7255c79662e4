// The status pane's lines right under the header: how the program was
// started (where its files are, what it gave up) and whether it can close
// connections at all, so that the user learns it before the first blocked
// connection.
#pragma once

#include "app/status_pane.h"
#include "platform/connection_table.h"
#include "platform/process.h"

namespace hedgerow {

// Appends each of the process's start notes and, when closing is not
// possible, the connection table's reason, each as one line. Returns whether
// closing is possible: when not, the reason has been given, so that the
// first refused close need not repeat the advice.
Outcome appendStartNotes(StatusPane& status, const Process& process, ConnectionTable& table);

}  // namespace hedgerow
