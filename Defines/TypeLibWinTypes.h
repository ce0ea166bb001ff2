// The window-message types that the shared type library carries for the one interface method that
// takes a window message: tagMSG and tagPOINT are the platform's own MSG and POINT, and
// _RemotableHandle with its union is the wire form of a window handle (wireHWND). Header-only.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

using tagMSG = MSG;
using tagPOINT = POINT;

// A window handle as it crosses a process boundary: a context flag, then the handle's value,
// in-process or remote.
union __MIDL_IWinTypes_0009 {
    LONG hInproc;
    LONG hRemote;
};

struct _RemotableHandle {
    LONG fContext;
    __MIDL_IWinTypes_0009 u;
};

using wireHWND = _RemotableHandle*;
