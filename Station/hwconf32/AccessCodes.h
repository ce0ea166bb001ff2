// The access codes of the operator modes: one code per mode 0..5 (at most 9 characters), set by
// the installer with the tool hwconf-accesscodes. Only a salted password hash of each code is
// kept (libsodium's Argon2id string form, interactive limits), in the text file "opmode.codes"
// of the installation folder ($TARVO_INSTALL), which the installer owns (mode 0644):
//   # comment lines and empty lines are ignored
//   <mode 0..5> <hash>            one record per mode that has a code
// A file that breaks this form anywhere (an unknown mode, a mode twice, a hash that is not an
// Argon2id string, more than 8192 bytes) is refused whole: no code matches then. A mode without
// a record is never reached by a code. Codes are compared exactly (case-sensitive, whole text)
// and in constant time by libsodium; they are never logged, shown or kept after the call.
// Safe from any thread.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "Station/hwconf32/detail/Local.h"

namespace hwconf32 {

inline constexpr int kOperatorModeCount = 6;
inline constexpr size_t kMaxAccessCodeLength = 9;
inline constexpr size_t kMaxAccessCodeFileSize = 8192;

// One hash text per mode; empty for a mode without a code.
using AccessCodeHashes = std::array<std::string, kOperatorModeCount>;

// $TARVO_INSTALL/opmode.codes.
HWCONF32_LOCAL std::filesystem::path AccessCodeFile();

// Parses the file's content; false (and no hashes) when it breaks the form.
HWCONF32_LOCAL bool ParseAccessCodes(std::string_view content, AccessCodeHashes& hashes);
// The file's content for the hashes.
HWCONF32_LOCAL std::string FormatAccessCodes(const AccessCodeHashes& hashes);

// The first mode, in mode order, whose code is exactly `text`; -1 when none is (also for an
// empty text, a text longer than a code, or a missing or refused file).
HWCONF32_LOCAL int MatchAccessCode(const char* text);

// For the tool: gives `mode` the code (1..9 characters) or, with a null code, takes its code
// away, replacing the file whole (written beside it, then renamed into place). False with the
// reason in `error` when the mode or code is not valid, the present file is refused or the file
// cannot be written.
HWCONF32_LOCAL bool SetAccessCode(int mode, const char* code, std::string& error);

}  // namespace hwconf32
