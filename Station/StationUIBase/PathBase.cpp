// CPathBase: split, rebuild and the file operations around one path.
#include "Station/StationUIBase/PathBase.h"

#include <string>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"

namespace {

struct PathParts {
    std::string drive;
    std::string directory;
    std::string name;
    std::string extension;
};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The C runtime's _splitpath rules, without its buffer limits: a drive is a letter and a colon
// at the start; the directory runs to the last separator (inclusive); the extension is the last
// point of the remaining name and what follows it.
PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    std::string::size_type start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    std::string::size_type nameStart = start;
    for (std::string::size_type i = start; i < path.size(); ++i)
        if (IsSeparator(path[i]))
            nameStart = i + 1;
    parts.directory = path.substr(start, nameStart - start);
    const std::string rest = path.substr(nameStart);
    const std::string::size_type point = rest.rfind('.');
    if (point == std::string::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, point);
        parts.extension = rest.substr(point);
    }
    return parts;
}

// Path names are upper-cased by their ASCII letters only, as the C runtime does in the C locale,
// so a UTF-8 name never changes its byte length.
void UpperAscii(CString& text)
{
    std::string s(static_cast<LPCTSTR>(text));
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    text = s.c_str();
}

constexpr int kBackupCount = 999;

}  // namespace

CPathBase::CPathBase(BOOL upperCase) : m_bUpperCase(upperCase) {}

CPathBase::CPathBase(LPCTSTR path, BOOL upperCase) : m_bUpperCase(upperCase) { SetPath(path); }

CPathBase& CPathBase::SetPath(LPCTSTR path)
{
    Empty();
    if (path == nullptr || *path == '\0')
        return *this;
    const PathParts parts = SplitPath(path);
    m_strDrive = parts.drive.c_str();
    std::string extension = parts.extension;
    if (!parts.name.empty()) {
        // A name without extension keeps a trailing point ("A."), which names the same file.
        if (extension.empty())
            extension.push_back('.');
        m_strName = (parts.name + extension).c_str();
    }
    m_strDirectory = (parts.drive + parts.directory).c_str();
    m_strExtension = extension.c_str();
    return *this;
}

void CPathBase::MakePath()
{
    m_strPath.Empty();
    // The flag is a BOOL of which only the low byte counts.
    if ((m_bUpperCase & 0xFF) != 0)
        MakeUpper();
    if (m_strDirectory.GetLength() >= 2 && m_strDirectory[1] == ':')
        m_strDrive = m_strDirectory.Left(2);
    if (!m_strDirectory.IsEmpty()) {
        const char last = m_strDirectory[m_strDirectory.GetLength() - 1];
        if (!IsSeparator(last))
            m_strDirectory += "\\";
    }
    CString name = m_strName;
    if (!name.IsEmpty()) {
        if (!m_strExtension.IsEmpty()) {
            const int point = name.ReverseFind('.');
            if (point >= 0)
                name = name.Left(point);
        }
        if (m_strDirectory.IsEmpty())
            m_strDirectory = ".\\";
    }
    const CString full = m_strDirectory + name + m_strExtension;
    SetPath(full);
    m_strPath = full;
}

CString CPathBase::GetPath()
{
    MakePath();
    return m_strPath;
}

const CString& CPathBase::GetPathRef()
{
    MakePath();
    return m_strPath;
}

CPathBase::operator LPCTSTR()
{
    MakePath();
    return m_strPath;
}

CString CPathBase::GetDrive()
{
    MakePath();
    return m_strDrive;
}

CString CPathBase::GetDirectory()
{
    MakePath();
    return m_strDirectory;
}

CString CPathBase::GetFileName()
{
    MakePath();
    return m_strName;
}

CString CPathBase::GetExtension()
{
    MakePath();
    return m_strExtension;
}

CString CPathBase::GetTitle()
{
    MakePath();
    const int point = m_strName.Find('.');
    return point >= 0 ? m_strName.Left(point) : m_strName;
}

void CPathBase::MakeUpper()
{
    UpperAscii(m_strName);
    UpperAscii(m_strDirectory);
    UpperAscii(m_strExtension);
    UpperAscii(m_strDrive);
}

void CPathBase::Empty()
{
    m_strName.Empty();
    m_strDirectory.Empty();
    m_strExtension.Empty();
    m_strDrive.Empty();
}

BOOL CPathBase::IsEmpty()
{
    MakePath();
    return m_strPath.IsEmpty();
}

BOOL CPathBase::FileExists()
{
    MakePath();
    if (m_strPath.IsEmpty())
        return FALSE;
    WIN32_FIND_DATA found;
    const HANDLE search = FindFirstFile(m_strPath, &found);
    if (search == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(search);
    return TRUE;
}

BOOL CPathBase::Delete()
{
    if (IsEmpty())
        return FALSE;
    if (!FileExists())
        return TRUE;
    return DeleteFile(m_strPath) ? TRUE : FALSE;
}

BOOL CPathBase::Rename(LPCTSTR newPath)
{
    if (IsEmpty())
        return FALSE;
    BackupExisting(newPath);
    return MoveFile(m_strPath, newPath) ? TRUE : FALSE;
}

BOOL CPathBase::SetAttributes(DWORD attributes)
{
    if (!FileExists())
        return FALSE;
    return SetFileAttributes(m_strPath, attributes) ? TRUE : FALSE;
}

void CPathBase::BackupExisting(LPCTSTR path)
{
    CPathBase backup(path, TRUE);
    if (!backup.FileExists())
        return;
    const CString source = backup.GetPath();
    for (int n = 0; n < kBackupCount; ++n) {
        char extension[8];
        extension[0] = '.';
        extension[1] = static_cast<char>('0' + n / 100);
        extension[2] = static_cast<char>('0' + n / 10 % 10);
        extension[3] = static_cast<char>('0' + n % 10);
        extension[4] = '\0';
        backup.m_strExtension = extension;
        if (!backup.FileExists()) {
            // A failed move is not reported: the file then simply keeps growing.
            MoveFile(source, backup.GetPathRef());
            return;
        }
    }
}

DWORD CPathBase::GetFileLength()
{
    if (IsEmpty())
        return 0;
    const HANDLE file = CreateFile(m_strPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    DWORD length = GetFileSize(file, &high);
    CloseHandle(file);
    if (length == INVALID_FILE_SIZE && GetLastError() != 0)
        return 0;
    // A file beyond 4 GiB reports the largest length rather than its low 32 bits.
    return high != 0 ? 0xFFFFFFFFu : length;
}

void CPathBase::Backup()
{
    if (IsEmpty())
        return;
    BackupExisting(m_strPath);
}

BOOL CPathBase::CreateNewFile()
{
    if (IsEmpty())
        return FALSE;
    const CString path = m_strPath;
    BackupExisting(path);
    auto create = [&path] {
        // CREATE_NEW: when the backup could not move the file (all 999 names taken), it is kept
        // rather than emptied.
        const HANDLE file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    };
    if (create())
        return TRUE;
    // The directory may be missing: create it (one level) and try once more.
    CString directory = GetDirectory();
    if (directory.GetLength() > 1 && IsSeparator(directory[directory.GetLength() - 1]))
        directory = directory.Left(directory.GetLength() - 1);
    if (!directory.IsEmpty())
        CreateDirectory(directory, nullptr);
    return create() ? TRUE : FALSE;
}

DWORD SetBitInMask(int bit, DWORD mask) { return mask | (1u << (static_cast<unsigned>(bit) % 32u)); }

BOOL IsBitInMask(int bit, DWORD mask) { return (mask >> (static_cast<unsigned>(bit) % 32u)) & 1u ? TRUE : FALSE; }
