#include "platform/win32/Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace win32 {
namespace {

constexpr size_t kMaxPathLength = 32767;
constexpr size_t kMaxNameLength = 255;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The upper-case letter of a code point, as Windows' case table folds names.
char32_t UpperOf(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c < 0xE0)
        return c;
    if (c <= 0xFE)
        return c == 0xF7 ? c : c - 0x20;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131)
        return c & ~char32_t{1};
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177)
        return c & ~char32_t{1};
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c : c - 1;
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x3B1 && c <= 0x3C9)
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

// Where a parsed path is rooted.
struct ParsedPath {
    char drive = 0;                   // 'a'..'z' for a drive path, 0 for a host path
    std::vector<std::string> parts;   // components below the root
    size_t knownParts = 0;            // leading parts taken from the current directory (they exist as spelled)
    bool trailingSeparator = false;
};

std::filesystem::path DrivesFolder()
{
    return DataRoot() / "drives";
}

// The folder of a drive, by text: no look at the file system.
std::string DriveFolderOf(char drive)
{
    std::string root = DataRootText();
    if (root.empty() || root.back() != '/')
        root += '/';
    root += "drives/";
    root += drive;
    return root;
}

// The drive folder of C is made on first use; other drives exist when their folder does.
void MakeDriveFolder(char drive, const std::string& root)
{
    if (drive != 'c')
        return;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
}

std::vector<std::string> SplitHostPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The folder with links and relative parts resolved, as the current directory reports it; empty
// when it does not exist. The last answer is kept, since the data root rarely changes.
std::string CanonicalFolder(const std::string& folder)
{
    static std::mutex mutex;
    static std::string lastFolder, lastCanonical;
    std::lock_guard<std::mutex> lock(mutex);
    if (folder == lastFolder)
        return lastCanonical;
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec)
        return {};
    lastFolder = folder;
    lastCanonical = canonical.string();
    return lastCanonical;
}

// The drive whose folder holds the host path, with the parts below that folder; nullopt when it
// lies in no drive folder.
std::optional<std::pair<char, std::vector<std::string>>> DriveOfHostPath(const std::string& hostPath)
{
    std::vector<std::string> parts = SplitHostPath(hostPath);
    std::vector<std::string> prefixes;
    std::string drives = DrivesFolder().lexically_normal().string();
    prefixes.push_back(drives);
    std::string canonical = CanonicalFolder(drives);
    if (!canonical.empty() && canonical != drives)
        prefixes.push_back(canonical);
    for (const std::string& prefix : prefixes) {
        std::vector<std::string> prefixParts = SplitHostPath(prefix);
        if (parts.size() <= prefixParts.size() || !std::equal(prefixParts.begin(), prefixParts.end(), parts.begin()))
            continue;
        const std::string& letter = parts[prefixParts.size()];
        if (letter.size() != 1 || !(letter[0] >= 'a' && letter[0] <= 'z'))
            continue;
        return std::make_pair(letter[0], std::vector<std::string>(parts.begin() + prefixParts.size() + 1, parts.end()));
    }
    return std::nullopt;
}

bool CurrentDirectory(std::string& out)
{
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec)
        return false;
    out = cwd.string();
    return true;
}

// Sets the root of `parsed` to the current directory.
bool StartAtCurrentDirectory(ParsedPath& parsed, std::optional<char> onlyDrive)
{
    std::string cwd;
    if (!CurrentDirectory(cwd))
        return false;
    auto drive = DriveOfHostPath(cwd);
    if (onlyDrive) {
        // "C:x": relative to the current directory when it is on that drive, else to the drive's root.
        parsed.drive = *onlyDrive;
        if (drive && drive->first == *onlyDrive)
            parsed.parts = drive->second;
    } else if (drive) {
        parsed.drive = drive->first;
        parsed.parts = drive->second;
    } else {
        parsed.drive = 0;
        parsed.parts = SplitHostPath(cwd);
    }
    parsed.knownParts = parsed.parts.size();
    return true;
}

// Checks one name the caller spelled; returns 0 or the error of the refusal.
DWORD CheckName(const std::string& name, bool wildcardsAllowed)
{
    if (name.size() > kMaxNameLength)
        return ERROR_FILENAME_EXCED_RANGE;
    for (unsigned char c : name) {
        if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|')
            return ERROR_INVALID_NAME;
        if ((c == '*' || c == '?') && !wildcardsAllowed)
            return ERROR_INVALID_NAME;
    }
    return 0;
}

DWORD ParseWindowsPath(std::string_view path, unsigned flags, ParsedPath& parsed)
{
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    if (path.size() > kMaxPathLength)
        return ERROR_FILENAME_EXCED_RANGE;
    if (!IsValidUtf8(path))
        return ERROR_INVALID_NAME;
    // "\\server\share", "\\?\..." and "\\.\device" name nothing on this platform.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return ERROR_BAD_PATHNAME;

    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':' && IsAsciiLetter(path[0])) {
        char drive = LowerAscii(path[0]);
        rest = path.substr(2);
        if (!rest.empty() && IsSeparator(rest[0])) {
            parsed.drive = drive;
        } else if (!StartAtCurrentDirectory(parsed, drive)) {
            return ERROR_PATH_NOT_FOUND;
        }
    } else if (IsSeparator(path[0])) {
        parsed.drive = 0;
    } else if (!StartAtCurrentDirectory(parsed, std::nullopt)) {
        return ERROR_PATH_NOT_FOUND;
    }

    std::vector<std::string> names;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        if (end > start)
            names.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    parsed.trailingSeparator = !rest.empty() && IsSeparator(rest.back());

    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        if (name == ".")
            continue;
        if (name == "..") {
            if (!parsed.parts.empty())
                parsed.parts.pop_back();
            parsed.knownParts = std::min(parsed.knownParts, parsed.parts.size());
            continue;
        }
        // Windows drops trailing dots and blanks of every name: "A." is the file "A".
        while (!name.empty() && (name.back() == '.' || name.back() == ' '))
            name.pop_back();
        if (name.empty())
            continue;
        bool last = i + 1 == names.size();
        if (DWORD error = CheckName(name, last && (flags & kPathAllowWildcards)))
            return error;
        parsed.parts.push_back(std::move(name));
    }
    return 0;
}

bool NameExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` but for case; nullopt when there is none. When
// several do (a case-sensitive file system allows it), the first in byte order is taken, so the
// choice is stable.
std::optional<std::string> FindNameNoCase(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::string folded = FoldNameCase(name);
    std::optional<std::string> found;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        if (FoldNameCase(candidate) == folded && (!found || candidate < *found))
            found = candidate;
    }
    ::closedir(dir);
    return found;
}

std::string Join(const std::string& root, const std::vector<std::string>& parts, size_t count, char separator)
{
    std::string out = root;
    for (size_t i = 0; i < count; ++i) {
        if (out.empty() || out.back() != separator)
            out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string FoldNameCase(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    while (i < name.size()) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            out += static_cast<char>(UpperOf(c));
            ++i;
            continue;
        }
        // Two-byte sequences hold every letter that folds; decode those, copy anything else.
        Utf8Char decoded = DecodeUtf8(name, i);
        if (decoded.valid && decoded.length == 2) {
            AppendUtf8(out, UpperOf(decoded.code));
            i += 2;
            continue;
        }
        out += name[i];
        ++i;
    }
    return out;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    return FoldNameCase(a) == FoldNameCase(b);
}

bool MatchesWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    std::string p = FoldNameCase(pattern);
    std::string n = FoldNameCase(name);
    // Iterative match with one back-tracking point for the last '*'; '?' takes one character:
    // a whole well-formed UTF-8 sequence, or one byte of a malformed one.
    auto charLength = [](const std::string& s, size_t i) {
        Utf8Char c = DecodeUtf8(s, i);
        return c.valid ? c.length : size_t{1};
    };
    size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && p[pi] == '?') {
            ++pi;
            ni += charLength(n, ni);
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && p[pi] == n[ni]) {
            ++pi;
            ++ni;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            starN += charLength(n, starN);
            ni = starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

HostPath ToHostPath(std::string_view windowsPath, unsigned flags)
{
    HostPath result;
    ParsedPath parsed;
    if (DWORD error = ParseWindowsPath(windowsPath, flags, parsed)) {
        result.error = error;
        return result;
    }
    std::string root = parsed.drive ? DriveFolderOf(parsed.drive) : std::string("/");
    const std::vector<std::string>& parts = parsed.parts;
    bool keepLast = (flags & (kPathKeepLastSpelling | kPathAllowWildcards)) != 0;
    size_t lookedUp = keepLast && !parts.empty() ? parts.size() - 1 : parts.size();

    // Most paths are spelled as they exist: one look settles them. A path found as spelled shows
    // that its drive folder is there, so only the others may have to make it.
    std::string exact = Join(root, parts, lookedUp, '/');
    const bool existsAsSpelled = lookedUp != parsed.knownParts && NameExists(exact);
    if (!existsAsSpelled && parsed.drive != 0)
        MakeDriveFolder(parsed.drive, root);
    if (existsAsSpelled || lookedUp == parsed.knownParts) {
        result.path = Join(exact, std::vector<std::string>(parts.begin() + lookedUp, parts.end()),
                           parts.size() - lookedUp, '/');
        return result;
    }
    std::string resolved = Join(root, parts, parsed.knownParts, '/');
    size_t i = parsed.knownParts;
    for (; i < lookedUp; ++i) {
        std::string next = Join(resolved, {parts[i]}, 1, '/');
        if (NameExists(next)) {
            resolved = next;
            continue;
        }
        std::optional<std::string> match = FindNameNoCase(resolved, parts[i]);
        if (!match)
            break;
        resolved = Join(resolved, {*match}, 1, '/');
    }
    // What does not exist is taken as spelled (a file or folder about to be made).
    for (; i < parts.size(); ++i)
        resolved = Join(resolved, {parts[i]}, 1, '/');
    result.path = resolved;
    return result;
}

bool SpelledHostPath(std::string_view windowsPath, std::string& hostPath, DWORD& error)
{
    ParsedPath parsed;
    error = ParseWindowsPath(windowsPath, kPathNoFlags, parsed);
    if (error)
        return false;
    const std::string root = parsed.drive ? DriveFolderOf(parsed.drive) : std::string("/");
    hostPath = Join(root, parsed.parts, parsed.parts.size(), '/');
    return true;
}

std::filesystem::path HostPathOrSetError(LPCSTR windowsPath, unsigned flags)
{
    if (!windowsPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    HostPath host = ToHostPath(windowsPath, flags);
    if (!host) {
        SetLastError(host.error);
        return {};
    }
    return host.path;
}

bool FullWindowsPath(std::string_view windowsPath, std::string& fullPath, DWORD& error)
{
    ParsedPath parsed;
    error = ParseWindowsPath(windowsPath, kPathAllowWildcards, parsed);
    if (error)
        return false;
    if (parsed.drive) {
        std::string root = {static_cast<char>(parsed.drive - 'a' + 'A'), ':', '\\'};
        fullPath = Join(root, parsed.parts, parsed.parts.size(), '\\');
        if (parsed.trailingSeparator && fullPath.back() != '\\')
            fullPath += '\\';
    } else {
        fullPath = Join("/", parsed.parts, parsed.parts.size(), '/');
        if (parsed.trailingSeparator && fullPath.back() != '/')
            fullPath += '/';
    }
    return true;
}

std::string ToWindowsPath(const std::filesystem::path& hostPath)
{
    std::string host = hostPath.lexically_normal().string();
    auto drive = DriveOfHostPath(host);
    if (!drive) {
        if (host.size() > 1 && host.back() == '/')
            host.pop_back();
        return host;
    }
    std::string root = {static_cast<char>(drive->first - 'a' + 'A'), ':', '\\'};
    return Join(root, drive->second, drive->second.size(), '\\');
}

}  // namespace win32
