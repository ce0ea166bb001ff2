/*
 * Carries a registry key tree between the live registry and its text form through a RegFile, a
 * flat list of key sections. Export runs ReadTree, which fills the list through ReadKey, and then
 * WriteRegFile. Import runs ParseRegFile to the end and only then ApplyRegFile, so a malformed
 * line stops it before a key is touched. ValueLine and Parser::Value are the two halves of the
 * value syntax and must change together, or written text no longer reads back to the same bytes.
 * Failures return false with a message in error, and the RegFile may then hold only part of the
 * data.
 */
#include "tools/regtool/RegFile.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"
#include "platform/win32/WinError.h"

namespace regtool {
namespace {

// WriteRegFile emits this and ParseRegFile compares the whole first line with it, so changing it
// makes existing exports unreadable.
constexpr std::string_view kHeader = "TarvoRegistry 1";

struct RootName {
    const char* longName;
    const char* shortName;
    HKEY key;
};

const RootName* Roots()
{
    // The row of null pointers ends the table: SplitKeyPath loops until longName is null, so a new
    // root must go above it.
    static const RootName roots[] = {
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_USERS", "HKU", HKEY_USERS},
        {nullptr, nullptr, nullptr},
    };
    return roots;
}

// Folds ASCII letters only, whatever the locale: 'k' (107) becomes 107 - 32 = 75, which is 'K'.
// Other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Returns -1 for a character that is no hex digit. The parser uses the same -1 for a position past
// the end of the line, so one check covers both cases.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes the form that Parser::Quoted reads. Control bytes without a short escape become exactly
// two hex digits, so a digit that follows stays separate: byte 1 and then 'a' gives \x01a, read
// back as the same two bytes.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // The range test below needs the unsigned value. With a signed char, UTF-8 bytes from 0x80
        // up would be negative, count as below 0x20 and be escaped instead of copied.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                out += win32::Format("\\x%02x", byte);
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

// The comma goes before each byte but the first, because Parser::Bytes refuses a trailing one.
// Bytes 0, 1 and 255 give 00,01,ff, and empty data gives an empty text.
std::string Hex(std::string_view data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += win32::Format("%02x", static_cast<unsigned char>(data[i]));
    }
    return out;
}

// The text of a string value: its bytes without the one terminating NUL, when it has the form.
bool AsText(std::string_view data, std::string_view& text)
{
    if (data.empty() || data.back() != '\0')
        return false;
    // Exactly one NUL is dropped, the one Parser::Value adds back. Data of 'a', NUL, NUL still has
    // a NUL in text, so it is refused and ValueLine writes raw bytes instead.
    text = data.substr(0, data.size() - 1);
    return text.find('\0') == std::string_view::npos && win32::IsValidUtf8(text);
}

// Splits multi-string data into views that point into data, so they are valid only as long as it
// is. It accepts just the layout Parser::Value builds: each text with its NUL, then one more NUL.
// For "one" and "two" that is 4 + 4 + 1 = 9 bytes. On false, parts may already hold some texts.
bool AsMulti(std::string_view data, std::vector<std::string_view>& parts)
{
    parts.clear();
    if (data.empty() || data.back() != '\0')
        return false;
    // A single NUL is what Parser::Value stores for "multi:" without texts. Two NULs are a
    // different value: they reach the loop as one empty part and are refused, so their bytes are
    // kept as hex.
    if (data.size() == 1)
        return true;  // no texts
    if (data.size() < 2 || data[data.size() - 2] != '\0')
        return false;
    std::string_view body = data.substr(0, data.size() - 1);  // each text with its NUL
    size_t start = 0;
    while (start < body.size()) {
        // This finds a NUL each time, because the check above made sure that body ends with one.
        size_t end = body.find('\0', start);
        std::string_view part = body.substr(start, end - start);
        if (part.empty() || !win32::IsValidUtf8(part))
            return false;
        parts.push_back(part);
        start = end + 1;
    }
    return true;
}

// Picks the readable form only when Parser::Value would rebuild the same type and bytes from it.
// Anything else falls to the last branch: a REG_DWORD of 3 bytes or a REG_SZ without its NUL is
// written as hex(4): or hex(1): with its raw bytes.
std::string ValueLine(const RegValue& value)
{
    std::string line = value.name.empty() ? "@" : Quote(value.name);
    line += '=';
    std::string_view text;
    std::vector<std::string_view> parts;
    if (value.type == REG_SZ && AsText(value.data, text)) {
        line += Quote(text);
    } else if (value.type == REG_EXPAND_SZ && AsText(value.data, text)) {
        line += "expand:" + Quote(text);
    } else if (value.type == REG_MULTI_SZ && AsMulti(value.data, parts)) {
        line += "multi:";
        for (size_t i = 0; i < parts.size(); ++i)
            line += (i ? "," : "") + Quote(parts[i]);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        // The cast to unsigned char comes first so that a byte such as 0xff is not sign-extended
        // over the higher bytes. The lowest byte is stored first: 2a 00 00 00 gives
        // dword:0000002a.
        auto b = [&](int i) { return static_cast<DWORD>(static_cast<unsigned char>(value.data[static_cast<size_t>(i)])); };
        line += win32::Format("dword:%08lx", b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
    } else if (value.type == REG_BINARY) {
        line += "hex:" + Hex(value.data);
    } else {
        line += win32::Format("hex(%lx):", value.type) + Hex(value.data);
    }
    return line;
}

// A line reader over the parsed text, with the position for errors.
class Parser {
public:
    // Only a view of the line is kept, so the parsed text must outlive the parser. ParseRegFile
    // makes a new one for each line that is not skipped.
    Parser(std::string_view line, size_t number) : line_(line), number_(number) {}

    // Returns false in every case so that callers can write "return Fail(...)". The first message
    // is kept, since it is the one closest to the cause.
    bool Fail(const std::string& message)
    {
        if (error_.empty())
            error_ = "line " + std::to_string(number_) + ": " + message;
        return false;
    }
    const std::string& Error() const { return error_; }

    // Also skips blanks, which is how the callers allow them: calling it moves the position even
    // when the answer is false.
    bool AtEnd()
    {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t'))
            ++pos_;
        return pos_ >= line_.size();
    }
    bool Take(char c)
    {
        if (pos_ < line_.size() && line_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word)
    {
        if (line_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // Reads one quoted text and leaves the position after the closing quote. The result can hold
    // any byte, even a NUL from \x00, so callers that need plain text check it themselves.
    bool Quoted(std::string& out)
    {
        out.clear();
        if (!Take('"'))
            return Fail("a quoted text was expected");
        while (pos_ < line_.size()) {
            char c = line_[pos_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape, so the text counts as not
            // closed.
            if (pos_ >= line_.size())
                break;
            char e = line_[pos_++];
            switch (e) {
            case '\\':
            case '"':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Both digits are looked up before the position moves, and a missing one counts as
                // -1. For \x1b, high is 1 and low is 11, giving 1 * 16 + 11 = 27.
                int high = pos_ < line_.size() ? HexDigit(line_[pos_]) : -1;
                int low = pos_ + 1 < line_.size() ? HexDigit(line_[pos_ + 1]) : -1;
                if (high < 0 || low < 0)
                    return Fail("\\x needs two hex digits");
                out += static_cast<char>(high * 16 + low);
                pos_ += 2;
                break;
            }
            default:
                return Fail(std::string("unknown escape \\") + e);
            }
        }
        return Fail("the quoted text is not closed");
    }

    // Needs at least one digit and at most maxDigits, leading zeros included. Both callers pass 8,
    // which fills a 32-bit DWORD exactly and so rules out overflow. "2a" gives 2 * 16 + 10 = 42.
    bool HexNumber(DWORD& value, size_t maxDigits)
    {
        size_t digits = 0;
        value = 0;
        while (pos_ < line_.size() && HexDigit(line_[pos_]) >= 0) {
            if (++digits > maxDigits)
                return Fail("the number has too many digits");
            value = value * 16 + static_cast<DWORD>(HexDigit(line_[pos_++]));
        }
        return digits > 0 || Fail("a hex number was expected");
    }

    // An empty list is valid and gives empty data. Blanks may stand before a comma, as AtEnd skips
    // them, but not after one: "00 ,01" is read and "00, 01" fails, as does a trailing comma.
    bool Bytes(std::string& out)
    {
        out.clear();
        if (AtEnd())
            return true;
        for (;;) {
            int high = pos_ < line_.size() ? HexDigit(line_[pos_]) : -1;
            int low = pos_ + 1 < line_.size() ? HexDigit(line_[pos_ + 1]) : -1;
            if (high < 0 || low < 0)
                return Fail("a byte of two hex digits was expected");
            out += static_cast<char>(high * 16 + low);
            pos_ += 2;
            if (AtEnd())
                return true;
            if (!Take(','))
                return Fail("',' was expected between bytes");
        }
    }

    // Parses a whole name=value line. No blanks are allowed around the '='. The bytes built here
    // are what ApplyRegFile hands to the registry, terminating NULs included.
    bool Value(RegValue& value)
    {
        if (Take('@')) {
            value.name.clear();
        } else {
            if (!Quoted(value.name))
                return false;
            // The default value has an empty name, so "" would be a second spelling of @.
            if (value.name.empty())
                return Fail("an empty value name is written @");
            // ApplyRegFile passes the name as a C string, so a NUL inside would cut it short and
            // set a different value.
            if (!win32::IsValidUtf8(value.name) || value.name.find('\0') != std::string::npos)
                return Fail("the value name is not UTF-8 text");
        }
        if (!Take('='))
            return Fail("'=' was expected after the value name");
        std::string text;
        if (pos_ < line_.size() && line_[pos_] == '"') {
            if (!Quoted(text))
                return false;
            value.type = REG_SZ;
            // The text may itself hold a NUL or bytes that are not UTF-8. "a\x00b" stores 61 00 62
            // 00, which ValueLine later writes as hex(1):61,00,62,00, the same bytes in another
            // form.
            value.data = text + '\0';
        } else if (TakeWord("expand:")) {
            if (!Quoted(text))
                return false;
            value.type = REG_EXPAND_SZ;
            value.data = text + '\0';
        } else if (TakeWord("multi:")) {
            value.type = REG_MULTI_SZ;
            value.data.clear();
            bool first = true;
            while (!AtEnd()) {
                if (!first && !Take(','))
                    return Fail("',' was expected between texts");
                first = false;
                if (!Quoted(text))
                    return false;
                // An empty text or an inner NUL would look like a terminator in the stored data,
                // and the list would split differently when read back.
                if (text.empty() || text.find('\0') != std::string::npos)
                    return Fail("a text of a multi value must not be empty or hold a NUL");
                value.data += text + '\0';
            }
            // The closing NUL is added even when there are no texts, which leaves the single byte
            // that AsMulti reads as an empty list.
            value.data += '\0';
        } else if (TakeWord("dword:")) {
            DWORD number = 0;
            if (!HexNumber(number, 8))
                return false;
            value.type = REG_DWORD;
            value.data.clear();
            // Lowest byte first, the order ValueLine reads: 0x0000002a becomes 2a 00 00 00. Fewer
            // digits give the same result, so dword:2a is equal to dword:0000002a.
            for (int i = 0; i < 4; ++i)
                value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
        } else if (TakeWord("hex:")) {
            value.type = REG_BINARY;
            if (!Bytes(value.data))
                return false;
        } else if (TakeWord("hex(")) {
            if (!HexNumber(value.type, 8))
                return false;
            if (!Take(')') || !Take(':'))
                return Fail("hex(type): was expected");
            if (!Bytes(value.data))
                return false;
        } else {
            return Fail("unknown value form");
        }
        // Only blanks may follow a value. A ';' starts a comment at the beginning of a line, not
        // here.
        return AtEnd() || Fail("unexpected text after the value");
    }

private:
    std::string_view line_;
    size_t number_;
    // Stays at or below line_.size(), as each advance follows a bounds check or a match. TakeWord
    // depends on that, because substr throws when its start is past the end.
    size_t pos_ = 0;
    std::string error_;
};

// Checks what a key line can carry. Key names have no escapes, so a line break or other control
// character could not be written and read back.
bool ValidKeyName(std::string_view path, std::string& error)
{
    size_t start = 0;
    // The "<=" lets the last part be checked too: without a further backslash end becomes
    // path.size(), and start then moves one past it and ends the loop.
    while (start <= path.size()) {
        size_t end = std::min(path.find('\\', start), path.size());
        // The limit counts UTF-16 units, not bytes: 200 letters of two UTF-8 bytes each are 400
        // bytes but 200 units, and pass.
        if (win32::Utf8ToUtf16(path.substr(start, end - start)).size() > 255) {
            error = "a key name is longer than 255 characters: " + std::string(path);
            return false;
        }
        start = end + 1;
    }
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            error = "the key name holds a control character and cannot be written: " + std::string(path);
            return false;
        }
    }
    return true;
}

std::string FullName(const RegSection& section)
{
    return section.path.empty() ? section.rootName : section.rootName + "\\" + section.path;
}

std::string ErrorText(LONG code)
{
    std::string text = "error " + std::to_string(code);
    std::string detail = win32::RegistryErrorText();
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

// Reads one key's values and then its subkeys, depth first.
bool ReadKey(HKEY key, RegSection section, RegFile& file, std::string& error, int depth)
{
    // Bounds the recursion, in which each level keeps a key open. The top key has depth 0, so
    // depth 512 is still read and 513 fails.
    if (depth > 512) {
        error = "the key tree is deeper than 512 levels: " + FullName(section);
        return false;
    }
    DWORD maxName = 0, maxData = 0, maxSubKey = 0;
    LONG rc = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, &maxSubKey, nullptr, nullptr, &maxName,
                              &maxData, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
        error = "cannot read " + FullName(section) + ": " + ErrorText(rc);
        return false;
    }
    // The reported maximum leaves out the terminating NUL, which the enumeration needs room for.
    std::string name(maxName + 1, '\0');
    std::string data(maxData, '\0');
    for (DWORD i = 0;; ++i) {
        // Both sizes are set again on each pass, because the call overwrites them with the lengths
        // of the value it returned.
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        rc = RegEnumValue(key, i, name.data(), &nameLength, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()),
                          &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA) {
            // Changed while we read: grow and read this value again.
            name.resize(name.size() * 2 + 256);
            data.resize(data.size() * 2 + 256);
            // Cancels the loop's ++i so the same index is read again. At index 0 the unsigned
            // counter wraps to its maximum and ++i brings it back to 0.
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            error = "cannot read the values of " + FullName(section) + ": " + ErrorText(rc);
            return false;
        }
        section.values.push_back(RegValue{name.substr(0, nameLength), type, data.substr(0, dataSize)});
    }
    // A copy, not a move: the path and root name are still needed below for the children and the
    // messages.
    file.sections.push_back(section);

    std::string subName(maxSubKey + 1, '\0');
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(subName.size());
        rc = RegEnumKeyEx(key, i, subName.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA) {
            subName.resize(subName.size() * 2 + 256);
            --i;
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            error = "cannot read the subkeys of " + FullName(section) + ": " + ErrorText(rc);
            return false;
        }
        std::string child(subName.data(), length);
        HKEY sub = nullptr;
        rc = RegOpenKeyEx(key, child.c_str(), 0, KEY_READ, &sub);
        if (rc == ERROR_FILE_NOT_FOUND)
            continue;  // deleted meanwhile
        if (rc != ERROR_SUCCESS) {
            error = "cannot open " + FullName(section) + "\\" + child + ": " + ErrorText(rc);
            return false;
        }
        // Directly below a root the path is the child name alone. A joined "\Software" would start
        // with a backslash, which ParseRegFile refuses.
        RegSection childSection{section.root, section.rootName, section.path.empty() ? child : section.path + "\\" + child, {}};
        bool ok = ReadKey(sub, childSection, file, error, depth + 1);
        // Closed before the result is looked at, so a failure deeper down does not leave the
        // handle open.
        RegCloseKey(sub);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

bool SplitKeyPath(std::string_view full, HKEY& root, std::string& rootName, std::string& path)
{
    size_t slash = full.find('\\');
    std::string_view head = full.substr(0, slash);
    for (const RootName* r = Roots(); r->longName; ++r) {
        if (EqualsNoCase(head, r->longName) || EqualsNoCase(head, r->shortName)) {
            root = r->key;
            rootName = r->longName;
            path = slash == std::string_view::npos ? std::string() : std::string(full.substr(slash + 1));
            while (!path.empty() && path.back() == '\\')
                path.pop_back();
            return true;
        }
    }
    return false;
}

// Reads line by line, and each value goes to the section added last. A key that appears twice
// gives two sections, applied one after the other. Use file only when the result is true, since
// after an error it keeps the sections read so far.
bool ParseRegFile(std::string_view text, RegFile& file, std::string& error)
{
    file.sections.clear();
    size_t number = 0;
    size_t start = 0;
    bool header = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Accepts CRLF files. It runs before the header comparison, which would otherwise fail on
        // the '\r'.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        if (!header) {
            if (line != kHeader) {
                error = "line 1: not a registry file (the first line must be \"" + std::string(kHeader) + "\")";
                return false;
            }
            header = true;
            continue;
        }
        if (first == std::string_view::npos || line[first] == ';')
            continue;
        line.remove_prefix(first);
        Parser parser(line, number);
        if (line[0] == '[') {
            // The last ']' ends the key, so a name may contain one: [HKCU\a]b] names the key a]b.
            size_t close = line.find_last_of(']');
            if (close == std::string_view::npos || line.find_first_not_of(" \t", close + 1) != std::string_view::npos) {
                error = "line " + std::to_string(number) + ": a key line must end with ']'";
                return false;
            }
            std::string_view full = line.substr(1, close - 1);
            RegSection section;
            if (!SplitKeyPath(full, section.root, section.rootName, section.path)) {
                error = "line " + std::to_string(number) + ": unknown root key in " + std::string(full);
                return false;
            }
            std::string ignored;
            // UTF-8 is checked first because ValidKeyName converts the path to UTF-16. Its own
            // message is dropped for one with the line number. Empty levels are refused at the
            // start and in the middle; SplitKeyPath has already removed trailing backslashes.
            if (!win32::IsValidUtf8(section.path) || !ValidKeyName(section.path, ignored) ||
                section.path.find("\\\\") != std::string::npos ||
                (!section.path.empty() && section.path[0] == '\\')) {
                error = "line " + std::to_string(number) + ": bad key name " + std::string(full);
                return false;
            }
            file.sections.push_back(std::move(section));
            continue;
        }
        if (file.sections.empty()) {
            error = "line " + std::to_string(number) + ": a value before the first key";
            return false;
        }
        RegValue value;
        if (!parser.Value(value)) {
            error = parser.Error();
            return false;
        }
        file.sections.back().values.push_back(std::move(value));
    }
    // Reached without a header only when text is empty, as any first line either sets it or
    // returns.
    if (!header) {
        error = "line 1: not a registry file (the file is empty)";
        return false;
    }
    return true;
}

// The blank line before each key is for the reader, and ParseRegFile skips it. Key names are
// checked as each section is reached, so on false text holds an incomplete file and must not be
// used.
bool WriteRegFile(const RegFile& file, std::string& text, std::string& error)
{
    text = std::string(kHeader) + "\n";
    for (const RegSection& section : file.sections) {
        if (!ValidKeyName(section.path, error))
            return false;
        text += "\n[" + FullName(section) + "]\n";
        for (const RegValue& value : section.values)
            text += ValueLine(value) + "\n";
    }
    return true;
}

// An empty path, as from "HKCU" alone, reads the root itself. The sections are cleared first, so
// results of an earlier call do not mix in.
bool ReadTree(std::string_view full, RegFile& file, std::string& error)
{
    file.sections.clear();
    RegSection top;
    if (!SplitKeyPath(full, top.root, top.rootName, top.path)) {
        error = "unknown root key in " + std::string(full);
        return false;
    }
    HKEY key = nullptr;
    LONG rc = RegOpenKeyEx(top.root, top.path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        error = rc == ERROR_FILE_NOT_FOUND ? "no such key: " + std::string(full)
                                           : "cannot open " + std::string(full) + ": " + ErrorText(rc);
        return false;
    }
    bool ok = ReadKey(key, top, file, error, 0);
    RegCloseKey(key);
    return ok;
}

// Only adds and overwrites: existing keys are opened, and values that the file does not name stay.
// It stops at the first error, and what was set before it remains.
bool ApplyRegFile(const RegFile& file, std::string& error)
{
    for (const RegSection& section : file.sections) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyEx(section.root, section.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr);
        if (rc != ERROR_SUCCESS) {
            error = "cannot create " + FullName(section) + ": " + ErrorText(rc);
            return false;
        }
        for (const RegValue& value : section.values) {
            rc = RegSetValueEx(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                               static_cast<DWORD>(value.data.size()));
            // The size counts the NULs stored in data, which string types need to have written
            // with them.
            if (rc != ERROR_SUCCESS) {
                error = "cannot set " + FullName(section) + " value " + (value.name.empty() ? "@" : value.name) + ": " +
                        ErrorText(rc);
                RegCloseKey(key);
                return false;
            }
        }
        RegCloseKey(key);
    }
    return true;
}

// Unlike WriteRegFile it does not check key names, so it has no failure to report. Without the
// header and the brackets, the result cannot be imported.
std::string ListTree(const RegFile& file)
{
    std::string text;
    for (const RegSection& section : file.sections) {
        text += FullName(section) + "\n";
        for (const RegValue& value : section.values) {
            std::string line = ValueLine(value);
            text += "    " + line + "\n";
        }
    }
    return text;
}

}  // namespace regtool
