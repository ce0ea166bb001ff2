// The write probe of a folder.
#include <atomic>
#include <string>
#include <unistd.h>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "platform/mfc/Exception.h"
#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// How many taken probe names are skipped before the folder counts as not writable.
constexpr int kProbeNames = 64;

std::atomic<unsigned> g_probeCounter{0};

}  // namespace

bool DriveReadWrite(CString path)
{
    const std::string text(static_cast<LPCSTR>(path));
    const size_t separator = text.find_last_of("\\/");
    const std::string folder = separator == std::string::npos ? std::string() : text.substr(0, separator);
    // The probe is a name of its own, created exclusively: a file the user keeps in the folder
    // under any name is never truncated or removed.
    for (int attempt = 0; attempt < kProbeNames; ++attempt) {
        const std::string probe = folder + win32::Format("\\~%u-%u.tmp", static_cast<unsigned>(getpid()),
                                                         g_probeCounter.fetch_add(1));
        HANDLE file = CreateFile(probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return false;
        }
        CloseHandle(file);
        if (!DeleteFile(probe.c_str()))
            CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), probe.c_str());
        return true;
    }
    return false;
}
