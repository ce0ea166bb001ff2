// The data files of the output tests ("TQD" and "RXA" tabs): text numbers, each read with "%i"
// (decimal, 0x hex, 0 octal), separated by commas, semicolons or white space. Every number must
// be 0 to 65535 and there may be at most `maxCount` of them; a file over 16 MiB is refused
// unread. A file that breaks any rule is refused whole with the reason, never half-read.
// Reentrant.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace velddrv {

inline constexpr size_t kMaxTestDataFileSize = 16u << 20;

// Parses `size` bytes of text into `words` (replaced); false with `error` set when refused.
bool ParseTestData(const char* text, size_t size, size_t maxCount, std::vector<WORD>& words, std::string& error);
// Reads and parses the file.
bool ReadTestDataFile(const char* path, size_t maxCount, std::vector<WORD>& words, std::string& error);

}  // namespace velddrv
