/*
 * Finds two message filter functions of user32.dll at run time and calls them through pointers. A
 * static object fills the pointers when the program starts and clears them at its end; the
 * functions in VistaTools test or use them. Off Windows both stay null, so the calls set an error
 * and return false.
 */
#include "dropmessagefilter.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <cerrno>

namespace {

#ifdef Q_OS_WIN
using TChangeWindowMessageFilter = BOOL(WINAPI *)(UINT message, DWORD flag);
using TChangeWindowMessageFilterEx = BOOL(WINAPI *)(HWND window, UINT message, DWORD action, void *status);
#else
using TChangeWindowMessageFilter = bool (*)(quint32 message, quint32 flag);
using TChangeWindowMessageFilterEx = bool (*)(WId window, quint32 message, quint32 action, void *status);
#endif

TChangeWindowMessageFilter ChangeWindowMessageFilterProc = nullptr;
TChangeWindowMessageFilterEx ChangeWindowMessageFilterExProc = nullptr;

// Looked up once when the program starts, cleared when it ends.
struct TModule
{
    TModule()
    {
#ifdef Q_OS_WIN
        // GetModuleHandleA adds no reference to the library, so the destructor has nothing to free
        // and only resets the pointers.
        const HMODULE user32 = GetModuleHandleA("user32.dll");
        if (!user32) {
            OutputDebugStringA("INIT VistaTools: user32.dll not loaded");
            return;
        }
        // A name the system doesn't export gives null. Each pointer is tested by itself, since one
        // function may be there without the other.
        ChangeWindowMessageFilterProc = reinterpret_cast<TChangeWindowMessageFilter>(
            reinterpret_cast<void *>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
        ChangeWindowMessageFilterExProc = reinterpret_cast<TChangeWindowMessageFilterEx>(
            reinterpret_cast<void *>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
#endif
    }
    ~TModule()
    {
        ChangeWindowMessageFilterProc = nullptr;
        ChangeWindowMessageFilterExProc = nullptr;
    }
} Module;

// Leaves an error code for the caller, as a failing system call would: GetLastError on Windows,
// errno elsewhere.
void SetInvalidFunction()
{
#ifdef Q_OS_WIN
    SetLastError(ERROR_INVALID_FUNCTION);
#else
    errno = ENOSYS;
#endif
}

} // namespace

namespace VistaTools {

bool CanChangeMessageFilter()
{
    return ChangeWindowMessageFilterProc != nullptr;
}

bool CanChangeMessageFilterEx()
{
    return ChangeWindowMessageFilterExProc != nullptr;
}

bool CallChangeWindowMessageFilter(quint32 message, quint32 flag)
{
    if (!ChangeWindowMessageFilterProc) {
        SetInvalidFunction();
        return false;
    }
    return ChangeWindowMessageFilterProc(message, flag) != 0;
}

bool CallChangeWindowMessageFilterEx(WId window, quint32 message, quint32 action)
{
    if (!ChangeWindowMessageFilterExProc) {
        SetInvalidFunction();
        return false;
    }
#ifdef Q_OS_WIN
    return ChangeWindowMessageFilterExProc(reinterpret_cast<HWND>(window), message, action, nullptr) != 0;
#else
    return ChangeWindowMessageFilterExProc(window, message, action, nullptr);
#endif
}

} // namespace VistaTools
