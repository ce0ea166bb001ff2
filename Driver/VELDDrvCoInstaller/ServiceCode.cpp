// The service code's hash file and the check of a typed code.
#include "Driver/VELDDrvCoInstaller/ServiceCode.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/utilities/CodeHash.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"

namespace velddrv {

namespace {

using utilities::IsCodeHashText;
using utilities::SodiumReady;

// The whole file; false when it is missing, unreadable or larger than the bound (not read then).
bool ReadServiceCodeFile(std::string& content)
{
    std::error_code error;
    const auto path = ServiceCodeFile();
    const auto size = std::filesystem::file_size(path, error);
    // The error_code overload of file_size does not throw, so a missing file ends here as a plain
    // false.
    if (error || size > kMaxServiceCodeFileSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file can grow between the size query and the read, so the bound is applied again to what
    // actually arrived.
    return !in.bad() && content.size() <= kMaxServiceCodeFileSize;
}

}  // namespace

std::filesystem::path ServiceCodeFile() { return win32::InstallRoot() / "velddrv.servicecode"; }

bool IsServiceCodeForm(std::string_view code)
{
    if (code.size() != kServiceCodeLength)
        return false;
    for (size_t i = 0; i < kServiceCodeLength; ++i) {
        const char c = code[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // Positions 0 to 5 must be letters, 6 and 7 digits: "abCdef12" passes, while "abcde123"
        // fails at index 5, where a digit stands.
        if (i < 6 ? !letter : !digit)
            return false;
    }
    return true;
}

bool ParseServiceCodeFile(std::string_view content, std::string& hash)
{
    if (content.size() > kMaxServiceCodeFileSize)
        return false;
    std::string found;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // On a last line without a newline `end` is npos, and npos + 1 would wrap to 0 and yield
        // the same line forever; emptying `content` instead ends the loop.
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // A second hash line is refused even when it equals the first.
        if (!found.empty() || !IsCodeHashText(line))
            return false;
        found.assign(line);
    }
    // Reached with nothing found when the content is empty or holds only comments and blank lines.
    if (found.empty())
        return false;
    hash = std::move(found);
    return true;
}

std::string FormatServiceCodeFile(const std::string& hash)
{
    // Must stay readable by ParseServiceCodeFile: the leading '#' makes it skip the first line,
    // and the hash stands alone on the second.
    return "# Service code of the board's Test page: the Argon2id hash of the code\n" + hash + '\n';
}

bool MatchServiceCode(const char* text)
{
    // The null test comes first because strlen below needs a real string.
    if (text == nullptr || !SodiumReady())
        return false;
    std::string content;
    std::string hash;
    if (!ReadServiceCodeFile(content) || !ParseServiceCodeFile(content, hash))
        return false;
    // The salt and the cost limits are read from the stored string itself, so a hash made with
    // other limits still verifies. Zero means a match.
    return crypto_pwhash_str_verify(hash.c_str(), text, std::strlen(text)) == 0;
}

bool SetServiceCode(const char* code, std::string& error)
{
    const auto path = ServiceCodeFile();
    if (code == nullptr) {
        std::error_code removed;
        std::filesystem::remove(path, removed);
        // Removing a file that does not exist sets no error, so clearing the code twice succeeds.
        if (removed) {
            error = "cannot remove " + path.string();
            return false;
        }
        return true;
    }
    if (!IsServiceCodeForm(code)) {
        error = "a service code is six letters followed by two digits";
        return false;
    }
    if (!SodiumReady()) {
        error = "libsodium cannot start";
        return false;
    }
    char made[crypto_pwhash_STRBYTES] = {};
    // Each call draws a new salt, so setting the same code again gives a different string. The
    // result is zero-terminated within crypto_pwhash_STRBYTES.
    if (crypto_pwhash_str_alg(made, code, std::strlen(code), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        error = "not enough memory to hash the code";
        return false;
    }
    std::error_code made_folder;
    std::filesystem::create_directories(path.parent_path(), made_folder);
    const std::string content = FormatServiceCodeFile(made);
    win32::AtomicReplace replace(path, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
    // The tests run left to right and stop at the first failure, so Commit is reached only after
    // the whole content was written.
    if (replace.Error() != 0 || replace.Write(content.data(), content.size()) != 0 || replace.Commit() != 0) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace velddrv
