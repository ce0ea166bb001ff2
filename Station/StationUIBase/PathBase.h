// CPathBase: a file path held split into drive, directory, file name and extension, rebuilt on
// demand (optionally upper-cased), with the file operations the station programs need around
// their design and log files: exists, delete, rename, attributes, length, and the move of an
// existing file to its first free numbered backup name (".000" to ".998").
//
// The path keeps its Windows form (drive letters, backslashes); the split follows the C
// runtime's _splitpath rules and has no length limit. The file operations go through the
// platform's file functions, which map drive paths onto the data root; the object never
// rewrites a path itself. Failures give FALSE (or 0), never a message box.
//
// Part of StationUIBase, compiled into each module that uses it. One object belongs to one
// thread at a time; the bit helpers are pure.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/mfc/Afx.h"

class STATIONUIBASE_LOCAL CPathBase {
public:
    explicit CPathBase(BOOL upperCase = FALSE);
    CPathBase(LPCTSTR path, BOOL upperCase);
    CPathBase(const CPathBase& other) = default;
    CPathBase& operator=(const CPathBase& other) = default;

    // Splits the path into its parts (an empty or null path empties them).
    CPathBase& SetPath(LPCTSTR path);
    CPathBase& operator=(LPCTSTR path) { return SetPath(path); }

    // Rebuilds the full path from the parts (upper-cased when the flag is set) and splits it again.
    void MakePath();

    // Getters rebuild first, so the parts and the full path always agree.
    CString GetPath();
    const CString& GetPathRef();
    operator LPCTSTR();
    CString GetDrive();
    CString GetDirectory();  // with the drive, ending in a separator
    CString GetFileName();   // name with its extension ("A.SEP", "A.")
    CString GetExtension();  // with its point (".SEP", "."), empty without a name
    CString GetTitle();      // the file name up to its first point

    void MakeUpper();
    // Empties name, directory, extension and drive; the full path follows at the next rebuild.
    void Empty();
    void Clear() { Empty(); }
    BOOL IsEmpty();

    // TRUE when the path is not empty and FindFirstFile finds something under it (a file, a
    // directory or a match of a wildcard pattern).
    BOOL FileExists();
    // FALSE for an empty path; TRUE when the file does not exist; else DeleteFile's result.
    BOOL Delete();
    // Moves the file to newPath after moving a file already there to its backup name.
    // FALSE for an empty path or a failed move.
    BOOL Rename(LPCTSTR newPath);
    // SetFileAttributes when the file exists; FALSE otherwise.
    BOOL SetAttributes(DWORD attributes);

    // When the file of `path` exists, moves it to the first free upper-case backup name (the
    // extension replaced by ".000" ... ".998"); with all 999 taken, or when the move fails,
    // the file stays where it is.
    static void BackupExisting(LPCTSTR path);

    // The length of the file, opened for reading and writing; 0 for an empty path or a file
    // that cannot be opened.
    DWORD GetFileLength();
    // Moves the file to its first free backup name; nothing for an empty path.
    void Backup();
    // Moves an existing file to its backup name and creates the file empty; when that fails,
    // creates the missing directory (one level) and tries once more. FALSE for an empty path
    // or when the file cannot be created (a file that could not be moved away is kept).
    BOOL CreateNewFile();

private:
    BOOL m_bUpperCase;
    CString m_strPath;       // result of the last rebuild
    CString m_strDrive;      // "C:" or empty
    CString m_strName;       // file name with extension
    CString m_strDirectory;  // drive and directory ("C:\PATT\")
    CString m_strExtension;  // with its point, "." for a name without one
};

// The mask with bit (bit modulo 32) set.
STATIONUIBASE_LOCAL DWORD SetBitInMask(int bit, DWORD mask);
// TRUE when bit (modulo 32) of the mask is set.
STATIONUIBASE_LOCAL BOOL IsBitInMask(int bit, DWORD mask);
