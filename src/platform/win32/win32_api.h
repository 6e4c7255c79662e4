// The Windows headers the binding uses, in the order they need. Several of
// their macros share names with the portable constants (SW_SHOWNORMAL,
// REG_SZ ...); those macros are removed here so that the portable
// headers read the same whichever is included first. Binding code uses the
// portable constants, whose values are the system's.
#pragma once

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <shellapi.h>
#include <commctrl.h>
#include <timeapi.h>
// clang-format on

#undef SW_SHOWNORMAL
#undef SE_ERR_NOASSOC
#undef SE_ERR_FNF
#undef REG_SZ
#undef REG_BINARY
#undef KEY_WRITE
