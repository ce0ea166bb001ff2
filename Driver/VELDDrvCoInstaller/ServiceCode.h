// The service code that opens the service tabs of the board's "Test" page. Only a salted password
// hash of it is kept (libsodium's Argon2id string form, interactive limits), in the text file
// "velddrv.servicecode" of the installation folder ($TARVO_INSTALL), set and cleared by the
// installer's tool velddrv-servicecode:
//   # comment lines and empty lines are ignored
//   <hash>                        exactly one line: the hash of the code
// A file that breaks this form (no hash, two, a line that is not an Argon2id string, more than
// 4096 bytes) is refused whole: no code matches then; without the file no code matches either.
// A code is six letters followed by two digits, compared exactly (case-sensitive) and in constant
// time by libsodium; it is never logged, shown or kept after the call. Safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velddrv {

inline constexpr size_t kServiceCodeLength = 8;
inline constexpr size_t kMaxServiceCodeFileSize = 4096;

// $TARVO_INSTALL/velddrv.servicecode.
std::filesystem::path ServiceCodeFile();

// Six ASCII letters followed by two digits.
bool IsServiceCodeForm(std::string_view code);
// The file's one hash; false (and `hash` untouched) when the content breaks the form.
bool ParseServiceCodeFile(std::string_view content, std::string& hash);
// The file's content for a hash.
std::string FormatServiceCodeFile(const std::string& hash);

// True when `text` is the service code (any text may be given; null is no code).
bool MatchServiceCode(const char* text);

// For the tool: sets the code (replacing the file whole) or, with a null code, removes the file.
// False with the reason in `error` when the code has not the form or the file cannot be
// written or removed.
bool SetServiceCode(const char* code, std::string& error);

}  // namespace velddrv
