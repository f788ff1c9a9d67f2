#pragma once

#include <QtGlobal>
#include <qwindowdefs.h>

// Lifting the window message filter of Windows for the messages of a file
// drop, so that a drop from a less privileged file manager still arrives. The
// two system functions are looked up when the program starts; on systems
// without them (every non-Windows platform) nothing is found, the "Can"
// questions answer false and the calls report failure.
namespace VistaTools {

constexpr quint32 WM_DROPFILES_ = 0x0233;
constexpr quint32 WM_COPYDATA_ = 0x004A;
constexpr quint32 WM_COPYGLOBALDATA_ = 0x0049;
constexpr quint32 MSGFLT_ALLOW_ = 1;

bool CanChangeMessageFilter();
bool CanChangeMessageFilterEx();
bool CallChangeWindowMessageFilter(quint32 message, quint32 flag);
bool CallChangeWindowMessageFilterEx(WId window, quint32 message, quint32 action);

} // namespace VistaTools
