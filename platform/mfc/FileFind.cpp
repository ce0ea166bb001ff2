/*
 * Walks the files matching a pattern while reading one entry ahead, so that each step can tell
 * whether another follows. FindFile starts the search and fetches the first entry into the
 * look-ahead slot; FindNextFile must then be called once before the getters have an entry to
 * describe. Until that call they return empty, zero or FALSE. Close ends the search and clears
 * this state, and both FindFile and the destructor run it.
 */
#include "platform/mfc/FileFind.h"

#include "platform/mfc/detail/FileNames.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

struct CFileFind::State {
    HANDLE hFind = INVALID_HANDLE_VALUE;
    // The entry the getters describe; valid only while hasFound is set.
    WIN32_FIND_DATA found{};
    // The entry read ahead, not yet visible to the caller; valid only while hasNext is set.
    WIN32_FIND_DATA next{};
    bool hasFound = false;
    bool hasNext = false;
    // Folder of the pattern, normally without a trailing separator; GetFilePath puts it before the
    // file name.
    CString root;
};

CFileFind::CFileFind() : m_pState(std::make_unique<State>()) {}

CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    if (m_pState->hFind != INVALID_HANDLE_VALUE)
        FindClose(m_pState->hFind);
    m_pState->hFind = INVALID_HANDLE_VALUE;
    m_pState->hasFound = false;
    m_pState->hasNext = false;
    m_pState->root.Empty();
}

// Any earlier search is closed first. A null or empty name searches for "*.*", and the second
// argument is ignored. On FALSE no search is open and the root is empty.
BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD)
{
    Close();
    LPCSTR pattern = (pstrName && *pstrName) ? pstrName : "*.*";
    m_pState->hFind = FindFirstFile(pattern, &m_pState->next);
    if (m_pState->hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    m_pState->hasNext = true;

    CString full = mfc::detail::FullPathOf(pattern);
    int cut = -1;
    for (int i = full.GetLength() - 1; i >= 0 && cut < 0; --i)
        if (full[i] == '\\' || full[i] == '/')
            cut = i;
    m_pState->root = cut >= 0 ? full.Left(cut) : CString();
    if (cut >= 0 && m_pState->root.IsEmpty())
        m_pState->root = full.Left(1);  // the pattern is in the host's root folder
    return TRUE;
}

// Returns whether another entry follows, not whether this one is valid. With files a, b and c the
// calls return TRUE, TRUE, FALSE, and c is current after the FALSE, so a loop must handle the
// entry before testing the result. Further calls return FALSE and keep c.
BOOL CFileFind::FindNextFile()
{
    if (!m_pState->hasNext)
        return FALSE;
    m_pState->found = m_pState->next;
    m_pState->hasFound = true;
    // The leading :: selects the system function; without it the name would resolve to this
    // member.
    m_pState->hasNext = ::FindNextFile(m_pState->hFind, &m_pState->next) != FALSE;
    return m_pState->hasNext;
}

ULONGLONG CFileFind::GetLength() const
{
    if (!m_pState->hasFound)
        return 0;
    return (static_cast<ULONGLONG>(m_pState->found.nFileSizeHigh) << 32) | m_pState->found.nFileSizeLow;
}

CString CFileFind::GetFileName() const
{
    return m_pState->hasFound ? CString(m_pState->found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    if (!m_pState->hasFound)
        return CString();
    const CString& root = m_pState->root;
    if (root.IsEmpty())
        return GetFileName();
    // Join with the separator the root itself uses.
    char separator = (root.Find('\\') < 0 && root.Find('/') >= 0) ? '/' : '\\';
    // A root such as "/" already ends in a separator and gets no second one. "C:" has none, so a
    // backslash is added: "C:\a.txt".
    char last = root[root.GetLength() - 1];
    CString path = root;
    if (last != '\\' && last != '/')
        path += separator;
    return path + GetFileName();
}

CString CFileFind::GetFileTitle() const
{
    return mfc::detail::TitleOf(GetFileName());
}

CString CFileFind::GetRoot() const
{
    return m_pState->root;
}

namespace {
// The argument type picks the overload. On FALSE the caller's time is left untouched; the pointer
// form also returns FALSE for null.
BOOL TimeOf(bool has, const FILETIME& ft, CTime& refTime)
{
    if (!has)
        return FALSE;
    refTime = CTime(ft);
    return TRUE;
}
BOOL TimeOf(bool has, const FILETIME& ft, FILETIME* pTimeStamp)
{
    if (!has || !pTimeStamp)
        return FALSE;
    *pTimeStamp = ft;
    return TRUE;
}
}  // namespace

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const
{
    return TimeOf(m_pState->hasFound, m_pState->found.ftLastWriteTime, refTime);
}
BOOL CFileFind::GetLastAccessTime(CTime& refTime) const
{
    return TimeOf(m_pState->hasFound, m_pState->found.ftLastAccessTime, refTime);
}
BOOL CFileFind::GetCreationTime(CTime& refTime) const
{
    return TimeOf(m_pState->hasFound, m_pState->found.ftCreationTime, refTime);
}
BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    return TimeOf(m_pState->hasFound, m_pState->found.ftLastWriteTime, pTimeStamp);
}
BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const
{
    return TimeOf(m_pState->hasFound, m_pState->found.ftLastAccessTime, pTimeStamp);
}
BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const
{
    return TimeOf(m_pState->hasFound, m_pState->found.ftCreationTime, pTimeStamp);
}

BOOL CFileFind::IsDots() const
{
    if (!m_pState->hasFound)
        return FALSE;
    const char* name = m_pState->found.cFileName;
    // Matches exactly "." and ".."; names such as ".a" or "..." do not count.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    // One shared bit is enough, so a mask of several attributes asks whether the entry has at
    // least one of them.
    return m_pState->hasFound && (m_pState->found.dwFileAttributes & dwMask) != 0;
}

BOOL CFileFind::IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
BOOL CFileFind::IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
BOOL CFileFind::IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
BOOL CFileFind::IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
// Windows reports this attribute only when no other is set, so it is FALSE for a read-only or
// archived file.
BOOL CFileFind::IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
BOOL CFileFind::IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
