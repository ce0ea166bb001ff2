// The reader of the output tests' data files.
#include "Driver/VELDDrvCoInstaller/TestDataFile.h"

#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Handle.h"

namespace velddrv {

namespace {

// Turns the text of a data file into 16-bit words for the output tests, all or nothing.
// ReadTestDataFile checks the size, loads the whole file into memory and hands the bytes to
// ParseTestData, which cuts them into tokens at the separators and checks each token on its own.
// The caller's vector is emptied at the start and filled only after the last token has passed, so
// a refusal leaves it empty with the reason in the error text.
bool IsSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ParseTestData(const char* text, size_t size, size_t maxCount, std::vector<WORD>& words, std::string& error)
{
    words.clear();
    // Numbers gather here first, so a bad token late in the text cannot leave the caller with the
    // words before it.
    std::vector<WORD> parsed;
    size_t pos = 0;
    while (pos < size) {
        if (IsSeparator(text[pos])) {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < size && !IsSeparator(text[end]))
            ++end;
        // The token alone, so that "%i" cannot read past it; a number is at most a few dozen
        // characters, and a longer token is no number.
        const std::string token(text + pos, end - pos);
        long long value = 0;
        char rest = 0;
        // The scan must give exactly 1: "12" does, while "12x" also fills the trailing character
        // and gives 2, and "abc" gives 0. A zero byte is looked for first because c_str() would
        // end there and "12\0x" would pass as 12.
        if (token.size() > 32 || token.find('\0') != std::string::npos ||
            win32::Scan(token.c_str(), "%lli%c", &value, &rest) != 1) {
            error = "The data file holds a text that is no number: \"" + token.substr(0, 32) + "\"";
            return false;
        }
        if (value < 0 || value > 65535) {
            error = "The data file holds a number outside 0 to 65535: " + token;
            return false;
        }
        // Checked before the push, so exactly maxCount numbers are accepted and the next one is
        // refused.
        if (parsed.size() >= maxCount) {
            error = "The data file holds more than " + std::to_string(maxCount) + " numbers";
            return false;
        }
        parsed.push_back(static_cast<WORD>(value));
        pos = end;
    }
    if (parsed.empty()) {
        error = "The data file holds no number";
        return false;
    }
    words = std::move(parsed);
    return true;
}

bool ReadTestDataFile(const char* path, size_t maxCount, std::vector<WORD>& words, std::string& error)
{
    words.clear();
    const HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = std::string("The data file cannot be opened: ") + path;
        return false;
    }
    LARGE_INTEGER size{};
    std::string text;
    bool ok = GetFileSizeEx(file, &size) != FALSE;
    // The limit comes before the resize, so an oversized file costs no memory, and it keeps the
    // later cast of the size to DWORD lossless.
    if (ok && (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > kMaxTestDataFileSize)) {
        CloseHandle(file);
        error = std::string("The data file is larger than 16 MiB: ") + path;
        return false;
    }
    if (ok) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file skips the read and is then refused by the parser as holding no number. A
        // read that returns fewer bytes than the size counts as a failure.
        ok = text.empty() ||
             (ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr) && read == text.size());
    }
    CloseHandle(file);
    if (!ok) {
        error = std::string("The data file cannot be read: ") + path;
        return false;
    }
    return ParseTestData(text.data(), text.size(), maxCount, words, error);
}

}  // namespace velddrv
