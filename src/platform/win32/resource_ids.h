// Numbers of the resources compiled into the program.
#pragma once

#define IDI_HEDGEROW 101
#define IDB_GUARD_ON 102
#define IDB_GUARD_OFF 103
