// The static file helpers of CFileArchiver: probes, folder creation, length and search by name.
#include <string>
#include <vector>

#include "Basic/APP/coreio/FileArchiver.h"
#include "Basic/APP/coreio/detail/PathText.h"
#include "Basic/APP/coreio/detail/Raise.h"
#include "platform/mfc/FileFind.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

constexpr UINT kProbeFlags = 0;  // read, sharing nothing
constexpr UINT kLengthFlags = CFileArchiver::kModeRead | CFileArchiver::kShareDenyNone;

// The cause of opening the file as a probe (none when it opens); the probe is closed at once.
int ProbeCause(const OLECHAR* path)
{
    std::string path8;
    if (!coreio::detail::PathToUtf8(path, path8))
        return CFileException::badPath;
    CFile64 probe;
    CFileException error;
    if (probe.Open(path8.c_str(), kProbeFlags, &error)) {
        probe.Abort();
        return CFileException::none;
    }
    return error.m_cause;
}

// The UTF-16 form of an 8-bit path for the helpers; false when it does not convert.
bool WidePath(const char* path, std::u16string& wide)
{
    try {
        return coreio::detail::PathToUtf16(path, wide);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool CFileArchiver::FileExists(const OLECHAR* path)
{
    int cause = 0;
    try {
        cause = ProbeCause(path);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_EXCEPTION);
    }
    // A file that exists but cannot be opened for another reason counts as existing.
    return cause != CFileException::fileNotFound && cause != CFileException::badPath;
}

bool CFileArchiver::FileExists(const char* path)
{
    std::u16string wide;
    if (!WidePath(path, wide))
        return false;
    return FileExists(wide.c_str());
}

bool CFileArchiver::FileInUse(const OLECHAR* path)
{
    int cause = 0;
    try {
        cause = ProbeCause(path);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_EXCEPTION);
    }
    return cause == CFileException::sharingViolation;
}

bool CFileArchiver::FileInUse(const char* path)
{
    std::u16string wide;
    if (!WidePath(path, wide))
        return false;
    return FileInUse(wide.c_str());
}

bool CFileArchiver::CreatePath(const OLECHAR* path)
{
    try {
        if (!path || !*path)
            return true;
        std::string text;
        if (!coreio::detail::PathToUtf8(path, text))
            return false;
        // Both separators split; the components keep their spelling.
        std::vector<std::string> components(1);
        for (char c : text) {
            if (c == '\\' || c == '/')
                components.emplace_back();
            else
                components.back() += c;
        }
        if (components.back().find('.') != std::string::npos)
            components.pop_back();  // taken for a file name
        if (components.size() >= 2 && components[0].find(':') != std::string::npos) {
            components[1] = components[0] + '\\' + components[1];  // drive and first folder
            components.erase(components.begin());
        }
        if (components.empty() || (components.size() == 1 && !components[0].empty() && components[0].back() == ':'))
            return true;
        // The folders from the outside in, each inside the previous one. A path rooted without a
        // drive starts at the root; empty components (doubled separators) make no level.
        std::string level;
        for (size_t i = 0; i < components.size(); ++i) {
            if (components[i].empty())
                continue;
            if (i > 0)
                level += '\\';
            level += components[i];
            if (CreateDirectory(level.c_str(), nullptr))
                continue;
            // Only a level that is already there as a folder lets the walk go on: any other
            // failure (a file in the way, access denied, a missing drive) ends it.
            DWORD error = GetLastError();
            if (error == static_cast<DWORD>(ERROR_ALREADY_EXISTS) && IsFolder(level))
                continue;
            return false;
        }
        return true;
    } catch (CFileException* e) {
        int cause = e->m_cause;
        e->Delete();
        COREIO_RAISE(COREIO_E_CREATEPATH, cause, coreio::detail::PathForMessage(path).c_str());
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_CREATEPATH, COREIO_E_OUTOFMEMORY, COREIO_E_EXCEPTION);
    }
}

bool CFileArchiver::CreatePath(const char* path)
{
    if (!path || !*path)
        return true;
    std::u16string wide;
    if (!WidePath(path, wide))
        return false;
    return CreatePath(wide.c_str());
}

ULONGLONG CFileArchiver::GetFileLength(const OLECHAR* path)
{
    try {
        std::string path8;
        if (!coreio::detail::PathToUtf8(path, path8))
            COREIO_RAISE(COREIO_E_LENGTH, CFileException::badPath);
        CFile64 file;
        CFileException error;
        if (!file.Open(path8.c_str(), kLengthFlags, &error))
            COREIO_RAISE(COREIO_E_LENGTH, error.m_cause);
        ULONGLONG length = file.GetLength();
        file.Abort();
        return length;
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_LENGTH, COREIO_E_OUTOFMEMORY, COREIO_E_LENGTH);
    }
}

ULONGLONG CFileArchiver::GetFileLength(const char* path)
{
    std::u16string wide;
    if (!WidePath(path, wide))
        COREIO_RAISE(COREIO_E_LENGTH, CFileException::badPath);
    return GetFileLength(wide.c_str());
}

void CFileArchiver::FindAll(const char* pattern, IFindFileCB* callback)
{
    if (!callback)
        COREIO_RAISE(COREIO_E_NOFILE);
    BSTR path = nullptr;
    try {
        CFileFind finder;
        for (BOOL more = finder.FindFile(pattern); more;) {
            more = finder.FindNextFile();
            if (finder.IsDirectory())
                continue;
            path = com::BstrFromUtf8(static_cast<LPCSTR>(finder.GetFilePath()));
            if (!path)
                AfxThrowMemoryException();
            callback->FoundFile(path);
            SysFreeString(path);
            path = nullptr;
        }
    } catch (...) {
        SysFreeString(path);
        COREIO_TRANSLATE(COREIO_E_EXCEPTION, COREIO_E_OUTOFMEMORY, COREIO_E_EXCEPTION);
    }
}
