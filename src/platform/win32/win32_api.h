// The Windows headers the binding uses, in the order they need. Several of
// their macros share names with the portable constants (NIM_ADD ...); those
// macros are removed here so that the portable headers read the same
// whichever is included first. Binding code uses the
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

#undef NIM_ADD
#undef NIM_MODIFY
#undef NIM_DELETE
#undef NIF_MESSAGE
#undef NIF_ICON
#undef NIF_TIP
