// The module's throws, one function each, so that every message and context is written once.
#pragma once

#include <string>

namespace ccm::detail {

[[noreturn]] void ThrowNoSystemDirectory();
[[noreturn]] void ThrowOpeningError(const char* path);
[[noreturn]] void ThrowOutOfRange();
[[noreturn]] void ThrowOutOfMemory();
[[noreturn]] void ThrowWhitePointError();
[[noreturn]] void ThrowProfileError(unsigned int signature);
[[noreturn]] void ThrowUnsupported(int kind);
[[noreturn]] void ThrowChecksumError(int illuminant, int observer);
[[noreturn]] void ThrowSignalError(unsigned int code, const std::string& text);

}  // namespace ccm::detail
