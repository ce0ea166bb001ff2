// The one formatter and the one scanner of the system: the Windows C runtime's printf and scanf
// format language, with the widths of 32-bit Windows. Every format text of the system
// (CString::Format, logging, the archivers, message texts) goes through here, never through the
// host C library's printf or scanf family, so that the same format and arguments give the same
// text as on Windows.
//
// Formatter: %[flags][width][.precision][size]type
//   flags      - + space # 0
//   width and precision: digits or '*' (an int argument; a negative width means '-', a negative
//   precision means none)
//   size       hh h (char, short), l (32 bits, like LONG: the argument is read as int32),
//              ll I64 (64 bits), I32 (32 bits), I z t j (pointer-sized / 64 bits), L (long double
//              for floating types), w (wide, for c and s)
//   type       d i u o x X  c C  s S  e E f F g G a A  p  %
// %s of a null pointer prints "(null)"; %S, %ls, %ws take a UTF-16 (char16_t) text and %C, %lc a
// UTF-16 unit, written as UTF-8 (malformed UTF-16 becomes U+FFFD). %c of 0 writes a NUL byte.
// Floating point is exact and correctly rounded (ties to even, as the modern Windows runtime);
// exponents have at least two digits ("1.500000e+00"); infinity and NaN print as "inf", "nan",
// "-nan(ind)" (the indeterminate NaN), "nan(snan)"; %a prints 13 hexadecimal digits by default
// ("0x1.0000000000000p+0"); %p prints 16 upper-case hex digits. %n, an unknown type or a size the
// type cannot take is refused: formatting stops there and the call reports the failure.
// Arguments must have the types the format names: l means a 32-bit argument (LONG, DWORD, int),
// not the host's 64-bit long.
//
// Scanner: the sscanf subset of %[*][width][size]type with type d i u o x X f e E g G a s c [set]
// [^set] n %, sizes hh h l ll I64 I32 L, as the Windows runtime reads them (l with an integer type
// stores 32 bits; %lf/%le/%lg store a double, %f a float, %Lf a long double; %s, %c, %[ store
// 8-bit characters, %c without width one character, without a terminator). Returns the count of
// fields assigned, or EOF (-1) when the input ends before the first conversion.
//
// All functions are reentrant and safe from any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace win32 {

// Formats into `out` (replacing its content). Returns false when the format is refused (%n, an
// unknown type, a bad size); `out` then holds the text formatted before the refused directive.
bool TryFormatV(std::string& out, const char* format, va_list args);

// The formatted text; for a refused format, the text up to the refused directive.
std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...);

// snprintf semantics into a caller's buffer: writes at most size - 1 characters and a NUL (when
// size > 0) and returns the length of the whole formatted text, or -1 for a refused format
// (the buffer then holds an empty text).
int FormatToBufferV(char* buffer, size_t size, const char* format, va_list args);
int FormatToBuffer(char* buffer, size_t size, const char* format, ...);

// sscanf semantics: parses `input` with `format` and stores into the pointer arguments. Returns
// the count of fields assigned, or EOF (-1) when the input ended before the first conversion.
// A refused format (an unknown type, a bad size) stops the scan: the count so far is returned.
int ScanV(const char* input, const char* format, va_list args);
int Scan(const char* input, const char* format, ...);

}  // namespace win32
