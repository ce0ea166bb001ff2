// Everything of the Windows layer in one include, for code written against the Windows API.
// Each area has its own header; this one only gathers them.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinError.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Handle.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/DataRoot.h"
#if __has_include("Sync.h")
#include "platform/win32/Sync.h"
#endif
#if __has_include("Thread.h")
#include "platform/win32/Thread.h"
#endif
#if __has_include("Messages.h")
#include "platform/win32/Messages.h"
#endif
#if __has_include("Clock.h")
#include "platform/win32/Clock.h"
#endif
#if __has_include("Keys.h")
#include "platform/win32/Keys.h"
#endif
#if __has_include("DebugOutput.h")
#include "platform/win32/DebugOutput.h"
#endif
#if __has_include("CodePage.h")
#include "platform/win32/CodePage.h"
#endif
#if __has_include("Format.h")
#include "platform/win32/Format.h"
#endif
#if __has_include("Registry.h")
#include "platform/win32/Registry.h"
#endif
#if __has_include("Profile.h")
#include "platform/win32/Profile.h"
#endif
#if __has_include("Path.h")
#include "platform/win32/Path.h"
#endif
#if __has_include("File.h")
#include "platform/win32/File.h"
#endif
#if __has_include("FileMapping.h")
#include "platform/win32/FileMapping.h"
#endif
