// Everything of the Windows layer in one include, for code written against the Windows API.
// Each area has its own header; this one only gathers them.
#pragma once

#include "WinTypes.h"
#include "WinError.h"
#include "LastError.h"
#include "Handle.h"
#include "HandleTable.h"
#include "DataRoot.h"
#if __has_include("Sync.h")
#include "Sync.h"
#endif
#if __has_include("Thread.h")
#include "Thread.h"
#endif
#if __has_include("Messages.h")
#include "Messages.h"
#endif
#if __has_include("Clock.h")
#include "Clock.h"
#endif
#if __has_include("Keys.h")
#include "Keys.h"
#endif
#if __has_include("DebugOutput.h")
#include "DebugOutput.h"
#endif
#if __has_include("CodePage.h")
#include "CodePage.h"
#endif
#if __has_include("Format.h")
#include "Format.h"
#endif
#if __has_include("Registry.h")
#include "Registry.h"
#endif
#if __has_include("Profile.h")
#include "Profile.h"
#endif
#if __has_include("Path.h")
#include "Path.h"
#endif
#if __has_include("File.h")
#include "File.h"
#endif
#if __has_include("FileMapping.h")
#include "FileMapping.h"
#endif
