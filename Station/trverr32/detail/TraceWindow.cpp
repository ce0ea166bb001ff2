// The trace viewer target: one line in the 2048-byte section "TRACEINFO", announced to every
// viewer with the registered message "TRACEINFO". The section is closed only after each viewer
// acknowledged, or after at most one second per viewer, so a hung viewer cannot stop logging.
#include <algorithm>
#include <cstring>

#include "Station/trverr32/detail/Library.h"
#include "platform/win32/DataRootLock.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Messages.h"
#include "platform/win32/PeerBroadcast.h"

namespace trverr32 {
namespace {

constexpr DWORD kSectionSize = 2048;
constexpr DWORD kViewerTimeoutMs = 1000;

UINT TraceMessage()
{
    static const UINT message = RegisterWindowMessage("TRACEINFO");
    return message;
}

}  // namespace

void SendToTraceWindow(const std::string& line)
{
    // Senders of all processes take turns: the section has one name for everyone.
    win32::DataRootLock turn("TRACEINFO");
    const HANDLE section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize,
                                             "TRACEINFO");
    if (section == nullptr)
        return;
    char* view = static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, kSectionSize));
    if (view == nullptr) {
        CloseHandle(section);
        return;
    }
    std::string text = line;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        text += "\r\n";
    }
    const size_t length = std::min<size_t>(text.size(), kSectionSize - 1);
    std::memcpy(view, text.data(), length);
    view[length] = '\0';
    UnmapViewOfFile(view);
    win32::BroadcastToPeers(TraceMessage(), 0, 0, kViewerTimeoutMs);
    CloseHandle(section);
}

}  // namespace trverr32
