// Access-code hashes: the installation file, its parser, and the check of a typed code.
#include "Station/hwconf32/AccessCodes.h"

#include <sodium.h>

#include <cstring>
#include <system_error>

#include "platform/utilities/CodeHash.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace hwconf32 {

namespace {

using utilities::IsCodeHashText;
using utilities::SodiumReady;

// The whole file, or false when it is missing, too large or unreadable.
bool ReadCodeFile(const std::filesystem::path& path, std::string& content, bool& missing)
{
    // The flag is cleared before the open, so a false result with missing still false means a file
    // that is there but could not be used. SetAccessCode depends on the difference: it starts an
    // empty set for a missing file but refuses to replace one it could not read.
    missing = false;
    const std::string name = path.string();
    const HANDLE file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        missing = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
        return false;
    }
    // One byte more than the limit tells a full file from one that is too large. A file of 8192
    // bytes stops the loop with total at 8192, because the next read brings nothing; a longer one
    // fills the 8193rd byte and is refused below.
    content.assign(kMaxAccessCodeFileSize + 1, '\0');
    DWORD total = 0;
    DWORD read = 0;
    while (total <= kMaxAccessCodeFileSize &&
           ReadFile(file, content.data() + total, static_cast<DWORD>(content.size()) - total, &read, nullptr) &&
           read > 0)
        total += read;
    CloseHandle(file);
    if (total > kMaxAccessCodeFileSize)
        return false;
    content.resize(total);
    return true;
}

// The missing flag is dropped here: for matching a code, a missing file and a refused one both
// mean that there are no hashes to try.
bool LoadHashes(AccessCodeHashes& hashes)
{
    std::string content;
    bool missing = false;
    return ReadCodeFile(AccessCodeFile(), content, missing) && ParseAccessCodes(content, hashes);
}

// Replaces the file whole: written beside it, flushed, renamed into place, mode 0644.
bool WriteCodeFile(const std::filesystem::path& path, const std::string& content, std::string& error)
{
    // The result is not looked at, since a folder that could not be made shows up as the failed
    // CreateFile below.
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    const std::string name = path.string();
    const std::string beside = name + ".new";
    const HANDLE file =
        CreateFile(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot create " + beside;
        return false;
    }
    DWORD done = 0;
    // A short write counts as a failure too, and the flush comes before the rename so that the
    // final name is not given to data still waiting in the cache.
    const bool written = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &done, nullptr) &&
                         done == content.size() && FlushFileBuffers(file);
    // The handle was opened without sharing, so it has to be closed before the file can be
    // renamed.
    CloseHandle(file);
    std::error_code modeError;
    std::filesystem::permissions(beside,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 modeError);
    // The old file is touched by the rename alone; after an earlier failure it still holds the
    // former codes, and the partial copy is removed.
    if (!written || modeError || !MoveFileEx(beside.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(beside.c_str());
        error = "cannot write " + name;
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path AccessCodeFile() { return win32::InstallRoot() / "opmode.codes"; }

// Records are gathered in a local array and moved to the caller after the last line has passed, so
// on false the caller's hashes stay as they were.
bool ParseAccessCodes(std::string_view content, AccessCodeHashes& hashes)
{
    AccessCodeHashes parsed;
    if (content.size() > kMaxAccessCodeFileSize)
        return false;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // The last line may lack its newline. Then end is npos, and end + 1 would wrap to 0 and
        // hand back the same content for ever, so the rest is set to empty instead.
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // A record is one digit, one space and at least one more character. With six modes the
        // digits '0' to '5' pass, while "6 ..." fails on the digit and "12 ..." on its second
        // character.
        if (line.size() < 3 || line[0] < '0' || line[0] >= '0' + kOperatorModeCount || line[1] != ' ')
            return false;
        std::string& hash = parsed[static_cast<size_t>(line[0] - '0')];
        const std::string_view text = line.substr(2);
        // An entry already filled means that the mode came twice, which refuses the file rather
        // than letting the later record win.
        if (!hash.empty() || !IsCodeHashText(text))
            return false;
        hash.assign(text);
    }
    hashes = std::move(parsed);
    return true;
}

// Writes the records in mode order under a fixed heading, so comments a person added to the file
// are lost at the next change. Modes without a hash are left out because the parser would refuse a
// record with nothing after the space.
std::string FormatAccessCodes(const AccessCodeHashes& hashes)
{
    std::string content = "# Access codes of the operator modes: <mode> <Argon2id hash of the code>\n";
    for (int mode = 0; mode < kOperatorModeCount; ++mode)
        if (!hashes[static_cast<size_t>(mode)].empty())
            content += std::to_string(mode) + ' ' + hashes[static_cast<size_t>(mode)] + '\n';
    return content;
}

// Reads the file anew on each call that passes the length checks, so a code changed by
// SetAccessCode counts from the next call without a restart.
int MatchAccessCode(const char* text)
{
    if (text == nullptr)
        return -1;
    const size_t length = std::strlen(text);
    AccessCodeHashes hashes;
    if (length == 0 || length > kMaxAccessCodeLength || !SodiumReady() || !LoadHashes(hashes))
        return -1;
    // Each mode with a code costs a full Argon2id computation, so a text that matches nothing
    // takes the longest. Codes need not differ between modes: if modes 2 and 4 have the same one,
    // the answer is 2.
    for (int mode = 0; mode < kOperatorModeCount; ++mode) {
        const std::string& hash = hashes[static_cast<size_t>(mode)];
        if (!hash.empty() && crypto_pwhash_str_verify(hash.c_str(), text, length) == 0)
            return mode;
    }
    return -1;
}

// Changes one record by reading the whole set, replacing the one hash and writing everything back.
// The arguments and libsodium are checked before the file is read.
bool SetAccessCode(int mode, const char* code, std::string& error)
{
    if (mode < 0 || mode >= kOperatorModeCount) {
        // This text and the one on the code's length spell out their limits, so they must be
        // changed together with kOperatorModeCount and kMaxAccessCodeLength.
        error = "the mode must be 0 to 5";
        return false;
    }
    if (code != nullptr && (code[0] == '\0' || std::strlen(code) > kMaxAccessCodeLength)) {
        error = "a code has 1 to 9 characters";
        return false;
    }
    if (!SodiumReady()) {
        error = "libsodium cannot start";
        return false;
    }
    const std::filesystem::path path = AccessCodeFile();
    AccessCodeHashes hashes;
    std::string content;
    bool missing = false;
    // The present records are loaded first so that the other modes keep their codes. A file that
    // does not parse stops the change, since writing would replace it with the one new record.
    if (ReadCodeFile(path, content, missing)) {
        if (!ParseAccessCodes(content, hashes)) {
            error = path.string() + " is not an access-code file; remove it to start anew";
            return false;
        }
    } else if (!missing) {
        error = "cannot read " + path.string();
        return false;
    }
    std::string& hash = hashes[static_cast<size_t>(mode)];
    // With a null code the hash stays empty, and FormatAccessCodes then leaves the mode out, which
    // takes its code away.
    hash.clear();
    if (code != nullptr) {
        char made[crypto_pwhash_STRBYTES] = {};
        // The algorithm is named so that the text has the Argon2id form the parser accepts.
        // libsodium draws a new salt on each call, so the same code gives a different text every
        // time.
        if (crypto_pwhash_str_alg(made, code, std::strlen(code), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                  crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
            error = "not enough memory to hash the code";
            return false;
        }
        hash = made;
    }
    return WriteCodeFile(path, FormatAccessCodes(hashes), error);
}

}  // namespace hwconf32
