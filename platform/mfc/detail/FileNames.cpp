/*
 * Turns path text into a full path, a file name or a title; TitleOf ignores separators, so a path
 * goes through FileNameOf first.
 */
#include "platform/mfc/detail/FileNames.h"

#include <vector>

#include "platform/win32/File.h"

namespace mfc::detail {

CString FullPathOf(LPCSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return CString(lpszFileName);
    std::vector<char> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD length = GetFullPathName(lpszFileName, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0)
            break;
        if (length < buffer.size())
            return CString(buffer.data(), static_cast<int>(length));
        // On a short buffer the call returns the size needed, terminating NUL included, so the
        // next attempt normally fits.
        buffer.resize(length);
    }
    return CString(lpszFileName);
}

CString FileNameOf(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        char ch = path[i];
        // "C:\dir\" gives an empty name.
        if (ch == '\\' || ch == '/' || ch == ':')
            return path.Mid(i + 1);
    }
    return path;
}

CString TitleOf(const CString& fileName)
{
    int dot = fileName.ReverseFind('.');
    // ".ini" stays whole; "a.tar.gz" gives "a.tar".
    return dot > 0 ? fileName.Left(dot) : fileName;
}

}  // namespace mfc::detail
