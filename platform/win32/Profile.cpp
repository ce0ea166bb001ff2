/*
 * Reads and writes INI files through the Windows profile calls. A lookup or a change reads the
 * file afresh into a list of lines, and nothing is kept between calls. Each line holds its
 * original bytes next to the decoded name and value: searches use the decoded parts, while a write
 * joins the original bytes again, so lines that are not touched keep their content. Lookups take
 * no lock; a write holds one for the whole data root while it reads, edits the list and commits an
 * atomic replace. The integer and win.ini calls build on the private string calls.
 */
#include "platform/win32/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/AtomicReplace.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"
#include "platform/win32/detail/FileLockRecord.h"

namespace {

using win32::detail::Fail;

// A profile larger than this is refused rather than read into memory.
constexpr off_t kMaxProfileSize = 16 << 20;

// Kind Other covers blank lines, comments and text without an equals sign. Only `raw` is written
// back, so a change must build a new Line through ParseLine; setting `value` alone would not reach
// the file.
struct Line {
    std::string raw;   // the bytes of the line as in the file, without its line end
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;  // section name or key, trimmed (UTF-8)
    std::string value; // entry value, trimmed (UTF-8)
};

struct ProfileText {
    std::vector<Line> lines;
    std::string newline = "\r\n";
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

// `first` marks the first line of the file, whose byte order mark would otherwise become part of
// the name or hide a section. The mark stays in `raw` and so in the file.
Line ParseLine(std::string raw, bool first)
{
    Line line;
    line.raw = std::move(raw);
    std::string_view bytes = line.raw;
    if (first && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string text = Trim(win32::DecodeTextLine(bytes));
    if (text.empty() || text[0] == ';')
        return line;
    if (text[0] == '[') {
        size_t close = text.find(']');
        line.kind = Line::Section;
        // Text after the first closing bracket is ignored, and without a bracket the name runs to
        // the end of the line: [a]x and [a both name the section a. In [a]x the bracket is at 2,
        // so one character is taken.
        line.name = Trim(std::string_view(text).substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    // Only the first equals sign splits: a=b=c has the key a and the value b=c.
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        return line;
    line.kind = Line::Entry;
    line.name = Trim(std::string_view(text).substr(0, equals));
    line.value = Trim(std::string_view(text).substr(equals + 1));
    return line;
}

// Where a profile name lives: a bare file name in the Windows directory, anything else as a path.
std::filesystem::path ProfilePath(LPCSTR fileName, DWORD& error)
{
    // A null name means win.ini. Callers recognise a name that cannot be mapped by the empty path
    // returned.
    std::string name = fileName ? fileName : "win.ini";
    bool bare = name.find_first_of("\\/:") == std::string::npos;
    std::string windowsPath = bare ? (win32::DataFolder("windows") / name).string() : name;
    win32::HostPath host = win32::ToHostPath(windowsPath);
    error = host.error;
    return host.path;
}

enum class ReadResult { Read, Missing, Failed };

// Missing is kept apart from Failed because a write may create a missing file but must not go on
// after a failed read, as it would replace content it has not seen.
ReadResult ReadProfile(const std::filesystem::path& path, ProfileText& profile, DWORD& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadResult::Missing;
        error = win32::detail::WindowsErrorOf(errno);
        return ReadResult::Failed;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxProfileSize) {
        error = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_INVALID_DATA;
        ::close(fd);
        return ReadResult::Failed;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = win32::detail::WindowsErrorOf(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        // Checked again here because the file may grow after fstat. Exactly 16 MiB, 16777216
        // bytes, is still accepted.
        if (bytes.size() > static_cast<size_t>(kMaxProfileSize)) {
            error = ERROR_INVALID_DATA;
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    size_t firstEnd = bytes.find('\n');
    // The first line end decides for the whole file, so a file with mixed ends is written back in
    // one style. Without any line end the style is \r\n.
    profile.newline = (firstEnd != std::string::npos && firstEnd > 0 && bytes[firstEnd - 1] == '\r') ? "\r\n" :
                      firstEnd != std::string::npos                                                    ? "\n" :
                                                                                                         "\r\n";
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        profile.lines.push_back(ParseLine(std::move(raw), start == 0));
        // Steps over the line feed. In a\nb\n the second line ends at 3 and `start` becomes 4, the
        // size, so a final line end does not add an empty line.
        start = end + 1;
    }
    return ReadResult::Read;
}

// The line of the first section of that name; npos when there is none.
size_t FindSection(const ProfileText& profile, std::string_view section)
{
    // Only the first of several sections with the same name is found; entries under a later one
    // are neither looked up nor changed.
    std::string wanted = win32::FoldNameCase(Trim(section));
    for (size_t i = 0; i < profile.lines.size(); ++i)
        if (profile.lines[i].kind == Line::Section && win32::FoldNameCase(profile.lines[i].name) == wanted)
            return i;
    return std::string::npos;
}

// The line after the last line of the section that starts at `header`.
size_t SectionEnd(const ProfileText& profile, size_t header)
{
    size_t i = header + 1;
    while (i < profile.lines.size() && profile.lines[i].kind != Line::Section)
        ++i;
    return i;
}

// `header` must be the index of a section line, not npos. The first of several equal keys wins.
size_t FindEntry(const ProfileText& profile, size_t header, std::string_view key)
{
    std::string wanted = win32::FoldNameCase(Trim(key));
    size_t end = SectionEnd(profile, header);
    for (size_t i = header + 1; i < end; ++i)
        if (profile.lines[i].kind == Line::Entry && win32::FoldNameCase(profile.lines[i].name) == wanted)
            return i;
    return std::string::npos;
}

// The value with one pair of enclosing quotes dropped, as Windows reads it.
std::string Unquoted(const std::string& value)
{
    // The length test keeps a lone quote from counting as both ends. "a b" loses its quotes, while
    // 'x" stays as it is because its ends differ.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Names as a list: each NUL-terminated, one more NUL at the end; cut to size with two NULs.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size)
{
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    // One byte has no room for two NULs, and size - 2 further down would wrap around. The caller
    // has already refused a size of 0.
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= size) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        if (list.empty() && size > 1)
            out[1] = '\0';
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(list.size());
    }
    // The names a and bc take 3 + 2 bytes with their NULs, and 6 with the closing one. With size 5
    // the first 3 bytes are copied, two NULs follow and 3 is returned.
    std::memcpy(out, list.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

// Names that differ only in case count as one, and the first spelling is kept.
void AddUnique(std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& known : names)
        if (win32::NamesEqualNoCase(known, name))
            return;
    names.push_back(name);
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Texts that would change the line structure of the file are refused, so a value can never
// turn into another key or section when the file is read again.
bool WritableTexts(LPCSTR appName, LPCSTR keyName, LPCSTR string)
{
    std::string_view section = appName;
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos || !win32::IsValidUtf8(section))
        return false;
    if (keyName) {
        // These tests mirror ParseLine, which would take a key starting with [ or ; for a section
        // or a comment and would split it at an equals sign. Line breaks are looked for in the
        // untrimmed key because Trim drops a carriage return at the end.
        std::string key = Trim(keyName);
        if (key.empty() || HasLineBreak(keyName) || key.find('=') != std::string::npos || key[0] == '[' ||
            key[0] == ';' || !win32::IsValidUtf8(key))
            return false;
    }
    if (string && (HasLineBreak(string) || !win32::IsValidUtf8(string)))
        return false;
    return true;
}

// The bytes of the profile as a file.
std::string ProfileBytes(const ProfileText& profile)
{
    std::string bytes;
    for (const Line& line : profile.lines) {
        bytes += line.raw;
        bytes += profile.newline;
    }
    return bytes;
}

// A profile write acts on the file as an open for writing that shares everything would.
std::unique_ptr<win32::AtomicReplace> StartReplace(const std::filesystem::path& path, DWORD& error)
{
    auto replace = std::make_unique<win32::AtomicReplace>(path, GENERIC_WRITE,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                          FILE_ATTRIBUTE_NORMAL);
    error = replace->Error();
    return error ? nullptr : std::move(replace);
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString, DWORD size,
                              LPCSTR fileName)
{
    if (!returnedString || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD error = 0;
    std::filesystem::path path = ProfilePath(fileName, error);
    ProfileText profile;
    ReadResult read = path.empty() ? ReadResult::Missing : ReadProfile(path, profile, error);
    // A file that exists but cannot be read is treated like a missing one: the caller gets the
    // default or an empty list.
    bool fileMissing = read != ReadResult::Read;

    // A null name asks for a list: without `appName` the sections, whatever `keyName` is; with
    // only `keyName` null, the keys of that section.
    if (!appName || !keyName) {
        std::vector<std::string> names;
        if (!appName) {
            for (const Line& line : profile.lines)
                if (line.kind == Line::Section)
                    AddUnique(names, line.name);
        } else if (size_t header = FindSection(profile, appName); header != std::string::npos) {
            size_t end = SectionEnd(profile, header);
            for (size_t i = header + 1; i < end; ++i)
                if (profile.lines[i].kind == Line::Entry)
                    AddUnique(names, profile.lines[i].name);
        }
        DWORD result = CopyList(names, returnedString, size);
        if (fileMissing)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return result;
    }

    // The optional tells an empty value from no entry: k= gives an empty string with
    // ERROR_SUCCESS, while a missing k gives the default with ERROR_FILE_NOT_FOUND, even if the
    // file exists.
    std::optional<std::string> value;
    if (size_t header = FindSection(profile, appName); header != std::string::npos)
        if (size_t entry = FindEntry(profile, header, keyName); entry != std::string::npos)
            value = Unquoted(profile.lines[entry].value);
    std::string text;
    if (value) {
        text = *value;
    } else {
        text = defaultValue ? defaultValue : "";
        while (!text.empty() && IsBlank(text.back()))
            text.pop_back();
    }
    // One byte is kept for the NUL: hello with size 4 becomes hel, 3 is returned and the error is
    // ERROR_MORE_DATA.
    size_t copied = text.size() < size ? text.size() : size - 1;
    std::memcpy(returnedString, text.data(), copied);
    returnedString[copied] = '\0';
    SetLastError(copied < text.size() ? ERROR_MORE_DATA : value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return static_cast<DWORD>(copied);
}

UINT GetPrivateProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName)
{
    if (!appName || !keyName)
        return static_cast<UINT>(defaultValue);
    char buffer[256];
    // With the empty default, a missing entry and an empty value look alike and both give
    // `defaultValue`. A value without leading digits, such as abc, gives 0 instead.
    GetPrivateProfileString(appName, keyName, "", buffer, sizeof buffer, fileName);
    const char* p = buffer;
    // Parsing has trimmed the value, but blanks that stood inside its quotes are still here.
    while (IsBlank(*p))
        ++p;
    if (*p == '\0')
        return static_cast<UINT>(defaultValue);
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Unsigned arithmetic wraps: 4294967297 gives 1. The text -12x stops at the x and gives
    // 4294967284, the bit pattern of -12.
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    return negative ? 0u - value : value;
}

BOOL WritePrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName)
{
    if (!appName) {
        // All three null only asks Windows to flush its cache; nothing is cached here.
        if (!keyName && !string)
            return TRUE;
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!WritableTexts(appName, keyName, string))
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    std::filesystem::path path = ProfilePath(fileName, error);
    if (path.empty())
        return Fail(error);

    // One writer at a time in the whole data root, so no two writes mix: the guard of a lock
    // record is held until the write is done (and dropped when `writers` closes).
    auto writers = win32::detail::FileLockRecord::OpenGuarded(win32::DataFolder("run") / "profile.lock", true, error);
    if (!writers)
        return Fail(error);

    // The replace of an existing file starts before it is read, so that an open that denies
    // writing, or a read-only file, keeps it as it is (as on Windows) whatever the write would do.
    ProfileText profile;
    std::unique_ptr<win32::AtomicReplace> replace;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        replace = StartReplace(path, error);
        if (!replace)
            return Fail(error);
        if (ReadProfile(path, profile, error) == ReadResult::Failed)
            return Fail(error);
    }

    size_t header = FindSection(profile, appName);
    if (!keyName) {
        if (header == std::string::npos)
            return TRUE;
        // Takes the header and all lines up to the next section, comments and blank lines
        // included.
        profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(header),
                            profile.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(profile, header)));
    } else {
        size_t entry = header == std::string::npos ? std::string::npos : FindEntry(profile, header, keyName);
        if (!string) {
            if (entry == std::string::npos)
                return TRUE;
            profile.lines.erase(profile.lines.begin() + static_cast<std::ptrdiff_t>(entry));
        } else {
            if (header == std::string::npos) {
                profile.lines.push_back(ParseLine("[" + Trim(appName) + "]", profile.lines.empty()));
                header = profile.lines.size() - 1;
            }
            if (entry != std::string::npos) {
                // The key keeps the spelling it was first written with.
                Line& line = profile.lines[entry];
                // The line is built anew from the decoded key, so blanks around the equals sign
                // are not kept.
                line = ParseLine(line.name + "=" + string, entry == 0);
            } else {
                // A new entry goes before the blank lines that close the section. With [a], x=1,
                // an empty line and [b] at 0 to 3, SectionEnd gives 3 and the loop steps back to
                // 2. It stops at a comment and does not pass the header.
                size_t at = SectionEnd(profile, header);
                while (at > header + 1 && profile.lines[at - 1].kind == Line::Other && Trim(profile.lines[at - 1].raw).empty())
                    --at;
                profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                     ParseLine(Trim(keyName) + "=" + string, false));
            }
        }
    }
    // Still null only when stat did not find the file. Starting the replace this late lets a
    // removal from a missing file return above without creating one.
    if (!replace && !(replace = StartReplace(path, error)))
        return Fail(error);
    std::string bytes = ProfileBytes(profile);
    error = replace->Write(bytes.data(), bytes.size());
    // A profile that was not written completely must not be committed.
    if (!error)
        error = replace->Commit();
    if (error)
        return Fail(error);
    return TRUE;
}

// The bare name leads ProfilePath to the Windows folder of the data root, to the same file that a
// null name selects in the private calls.
DWORD GetProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString, DWORD size)
{
    return GetPrivateProfileString(appName, keyName, defaultValue, returnedString, size, "win.ini");
}

UINT GetProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue)
{
    return GetPrivateProfileInt(appName, keyName, defaultValue, "win.ini");
}

BOOL WriteProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR string)
{
    return WritePrivateProfileString(appName, keyName, string, "win.ini");
}
