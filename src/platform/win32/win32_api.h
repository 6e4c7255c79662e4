// The Windows headers the binding uses, in the order they need.
#pragma once

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <shellapi.h>
#include <commctrl.h>
#include <timeapi.h>
// clang-format on
