// CFileFind: enumerates the files and folders that match a wildcard pattern (the platform's
// FindFirstFile family: '*' and '?', case-insensitive). The class library's loop:
//     CFileFind finder;
//     for (BOOL more = finder.FindFile("C:\\Data\\*.txt"); more;) {
//         more = finder.FindNextFile();
//         ... finder.GetFilePath() ...
//     }
// FindNextFile makes the next match current and tells whether another one follows. The getters
// describe the current match. One object is not safe for concurrent use.
#pragma once

#include <memory>

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/win32/WinTypes.h"

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;

    // Starts a search (null: "*.*" in the current folder); FALSE when nothing matches.
    virtual BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Makes the next match current; returns whether yet another match follows.
    virtual BOOL FindNextFile();
    void Close();

    ULONGLONG GetLength() const;
    virtual CString GetFileName() const;  // name with extension
    virtual CString GetFilePath() const;  // the folder of the pattern (made full) and the name
    virtual CString GetFileTitle() const; // name without extension
    virtual CString GetRoot() const;      // the folder of the pattern, without a trailing separator

    virtual BOOL GetLastWriteTime(CTime& refTime) const;
    virtual BOOL GetLastAccessTime(CTime& refTime) const;
    virtual BOOL GetCreationTime(CTime& refTime) const;
    virtual BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetLastAccessTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetCreationTime(FILETIME* pTimeStamp) const;

    // "." and "..".
    virtual BOOL IsDots() const;
    // TRUE when the current match has any attribute bit of dwMask (FILE_ATTRIBUTE_*).
    virtual BOOL MatchesMask(DWORD dwMask) const;
    BOOL IsReadOnly() const;
    BOOL IsDirectory() const;
    BOOL IsSystem() const;
    BOOL IsHidden() const;
    BOOL IsNormal() const;
    BOOL IsArchived() const;

private:
    struct State;
    std::unique_ptr<State> m_pState;
};
