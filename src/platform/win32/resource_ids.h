// Numbers of the program's resources (assets/win32/hedgerow.rc). Shared by the
// resource script and the code that loads them; plain macros, so that the
// resource compiler can read this file too.
#pragma once

#define IDI_HEDGEROW 101
#define IDB_GUARD_ON 102
#define IDB_GUARD_OFF 103
