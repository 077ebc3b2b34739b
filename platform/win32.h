// <windows.h> for the *_win32.cpp files. Include it after every project header:
// its macros reuse names the portable code declares (WM_PAINT, RGB, DrawText…),
// and the function-name macros below would rename our own functions.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <windowsx.h>

#undef DeleteFile
#undef MessageBox
#undef TextOut
#undef DrawText
#undef GetWindowText
#undef SetWindowText
#undef GetObject
