// The C runtime functions the system relies on with their Windows semantics, where glibc's
// behave differently (rand's range and sequence, path splitting, date and time texts,
// case-insensitive compares, number-to-text conversions). They live in namespace crt, never at
// global scope, so they cannot collide with the C library's own names: call crt::rand(), not
// rand(). glibc's RAND_MAX (2147483647) is not the range of crt::rand: use crt::kRandMax.
// Every function is safe from any thread; rand's state is per thread, as in the Windows
// runtime.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

// Buffer sizes of the path functions, terminating NUL included.
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

namespace crt {

constexpr int kRandMax = 32767;

// The Windows runtime's generator: state = state * 214013 + 2531011, result bits 16..30 of
// the state (0..32767). Each thread starts with seed 1.
int rand();
void srand(unsigned int seed);

// Splits a path into drive ("C:"), directory (through the last '\' or '/'), file name and
// extension (from the last '.' of the name, the dot included). A null output skips its part;
// each part is cut to its _MAX_* buffer size, so buffers of those sizes never overflow. A null
// path gives empty parts.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts (a null or empty part is left out; a ':' after the drive, a '\' after the
// directory and a '.' before the extension are added when missing) into `path`, a buffer of
// _MAX_PATH bytes; a longer result is cut at _MAX_PATH - 1 characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// The local date "MM/DD/YY" and time "HH:MM:SS" of the one clock (Clock.h), into a buffer of at
// least 9 bytes; return the buffer.
char* _strdate(char* buffer);
char* _strtime(char* buffer);

// Compare as the Windows runtime does in the "C" locale: ASCII letters folded to lower case,
// other bytes by unsigned value; negative, 0 or positive. A null argument returns
// kCompareError (2147483647).
constexpr int kCompareError = 2147483647;
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);

// The value as text in `radix` (2..36, lower-case digits) into `buffer` (33 bytes always
// suffice); a '-' only for negative values in radix 10, other radixes show the value's bits
// unsigned. Return the buffer; an invalid radix gives an empty text.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);

// Seconds since 1970-01-01 UTC from the one clock, also stored through `out` when given.
int64_t time(int64_t* out);

}  // namespace crt
