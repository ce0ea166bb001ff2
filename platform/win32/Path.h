// Windows paths on the host's file system. Every file call of the layer turns its Windows path
// (UTF-8, CP_ACP) into a host path here:
//   - '\' and '/' both separate folders; "." and ".." are resolved by text, as Windows does, and
//     never climb above the root of their drive.
//   - "C:\x" (any letter, either case) is $TARVO_HOME/drives/c/x; the drive folder of C is
//     created on first use, other drives exist when their folder does.
//   - A path rooted without a drive ("\x", "/x") is a host path, so the folders this layer hands
//     out (GetWindowsDirectory, GetCurrentDirectory outside a drive, ...) convert back unchanged.
//   - Relative paths ("x", "C:x") resolve against the process's current directory.
//   - Trailing dots and blanks of a name are dropped ("A." names the file "A"), as on Windows.
//   - A name that exists in a different case is found, component by component; an exact match wins
//     over a case-insensitive one.
// A path that does not convert (malformed UTF-8, a character Windows forbids in names, a UNC path)
// is refused with a Windows error number, never altered. Stateless; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

namespace win32 {

enum PathFlags : unsigned {
    kPathNoFlags = 0,
    // '*' and '?' may stand in the last component (search patterns); it is kept as spelled.
    kPathAllowWildcards = 1u << 0,
    // The last component is kept as spelled instead of being matched to an existing name (a rename
    // that only changes the case of a name).
    kPathKeepLastSpelling = 1u << 1,
};

struct HostPath {
    std::filesystem::path path;  // the host path; empty when refused
    DWORD error = 0;             // 0, or the Windows error number of the refusal
    explicit operator bool() const { return error == 0; }
};

// Converts a Windows path to its host path. Refusals: ERROR_INVALID_NAME (empty path, malformed
// UTF-8, a forbidden character, a wildcard without kPathAllowWildcards), ERROR_BAD_PATHNAME (UNC
// or device paths), ERROR_FILENAME_EXCED_RANGE (a name over 255 bytes or a path over 32767),
// ERROR_PATH_NOT_FOUND (the current directory cannot be read).
HostPath ToHostPath(std::string_view windowsPath, unsigned flags = kPathNoFlags);

// The host path that ToHostPath gives when every name of the path exists as spelled, by text
// only (the current directory of a relative path excepted): nothing is looked up and no drive
// folder is made. An exact match wins over a case-insensitive one, so a file that opens under this
// path is the file ToHostPath names; when nothing is found there, ToHostPath says what the path
// names. Fails with the refusals of ToHostPath.
bool SpelledHostPath(std::string_view windowsPath, std::string& hostPath, DWORD& error);

// The same as ToHostPath; a refusal sets the last error and gives an empty path (also for a null
// pointer).
std::filesystem::path HostPathOrSetError(LPCSTR windowsPath, unsigned flags = kPathNoFlags);

// The full Windows form of a path, by text only (as GetFullPathName): "C:\dir\name" for a drive
// path, "/dir/name" for a host path. Fails with the refusals of ToHostPath.
bool FullWindowsPath(std::string_view windowsPath, std::string& fullPath, DWORD& error);

// The Windows form of a host path: a path in a drive folder of the data root as "C:\dir\name",
// any other host path unchanged.
std::string ToWindowsPath(const std::filesystem::path& hostPath);

// Windows' case-insensitive comparison of names (ASCII and the Latin, Greek and Cyrillic letters).
std::string FoldNameCase(std::string_view name);
bool NamesEqualNoCase(std::string_view a, std::string_view b);

// True when the name matches a search pattern of '*' (any run) and '?' (one character),
// case-insensitively; "*.*" matches every name, as on Windows.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace win32
