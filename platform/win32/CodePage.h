// Code-page conversions: MultiByteToWideChar / WideCharToMultiByte with the Windows flag and
// buffer semantics, and C++ helpers over them.
//
// Two code pages exist here. CP_ACP (also CP_THREAD_ACP) is CP_UTF8: 8-bit text in memory is
// UTF-8. Code page 1252 is Windows' Western table, with the five bytes Windows leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to U+0081, U+008D, U+008F, U+0090, U+009D, so every byte
// has exactly one character and back (a bijection); it serves the 8-bit text fields of files.
//
// Failure rules: malformed UTF-8 fails with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS and becomes U+FFFD without it; a lone surrogate fails under
// WC_ERR_INVALID_CHARS and becomes U+FFFD without it. A character that 1252 lacks is never
// turned silently into '?': without lpUsedDefaultChar the conversion fails with
// ERROR_NO_UNICODE_TRANSLATION; with it, the default character is written and *lpUsedDefaultChar
// set to TRUE. No best-fit mapping is ever done (WC_NO_BEST_FIT_CHARS always holds).
//
// Everything here is stateless and safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define CP_WINDOWS_1252 1252

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// Converts 8-bit text to UTF-16. cbMultiByte -1 converts up to and including the terminating NUL;
// cchWideChar 0 returns the needed count without writing. Returns the count of units written
// (or needed), 0 on failure with GetLastError: ERROR_INVALID_PARAMETER (bad code page, null or
// overlapping buffers, cbMultiByte 0), ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER,
// ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar);

// Converts UTF-16 to 8-bit text; counts and errors as MultiByteToWideChar. For CP_UTF8
// defaultChar and usedDefaultChar must be null (ERROR_INVALID_PARAMETER otherwise). For 1252 see
// the failure rules above; defaultChar null means '?'.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// The ANSI code page: CP_UTF8.
UINT GetACP();
// TRUE for the code pages this layer converts (CP_UTF8 and 1252).
BOOL IsValidCodePage(UINT codePage);

namespace win32 {

// UTF-8 <-> UTF-16, replacing form: malformed input becomes U+FFFD. For display, log and record texts.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-8 <-> UTF-16, failing form: nullopt for malformed UTF-8 or a lone surrogate. For paths and names.
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view utf8);
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view utf16);

// Windows-1252 <-> UTF-8. Every 1252 byte has a character, so that direction cannot fail; the
// other gives nullopt for malformed UTF-8 or a character 1252 lacks.
std::string Cp1252ToUtf8(std::string_view cp1252);
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Windows-1252 <-> UTF-16, the same rules.
std::u16string Cp1252ToUtf16(std::string_view cp1252);
std::optional<std::string> Utf16ToCp1252(std::u16string_view utf16);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Length of the UTF-8 sequence a lead byte starts: 1 for ASCII, 2 for C2..DF, 3 for E0..EF, 4 for
// F0..F4, and 0 for a byte that starts none (a continuation byte 80..BF, C0, C1, F5..FF).
constexpr size_t Utf8SequenceLength(unsigned char lead) noexcept
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// One character read from UTF-8 text.
struct Utf8Char {
    char32_t code = 0;   // the code point; 0 when not valid
    size_t length = 0;   // bytes taken, at least 1
    bool valid = false;  // a well-formed sequence
};

// Reads the character at text[pos] (pos < text.size()). A well-formed sequence gives its code
// point and length. A malformed one (bad lead byte, missing or wrong continuation byte, overlong
// form, surrogate, above U+10FFFF) gives valid false and the length of its maximal well-formed
// prefix, at least one byte, so that a reader replacing each malformed part with one U+FFFD
// advances as Unicode recommends. A sequence cut short by the end of the text is malformed, and
// its length then reaches the end.
Utf8Char DecodeUtf8(std::string_view text, size_t pos = 0);

// Appends the UTF-8 form of the code point c (at most U+10FFFF, not a surrogate) to out.
void AppendUtf8(std::string& out, char32_t c);

// The longest prefix of at most `limit` bytes that does not split a character: a cut that would
// fall on a continuation byte moves back over all of them and drops the sequence's lead byte
// too. Text no longer than the limit comes back whole, whatever its bytes.
std::string_view CutUtf8(std::string_view text, size_t limit);

// A line of a text file we read (INI files, logs, job and list files): returned as it is when it
// is valid UTF-8, else read as Windows-1252 and returned in UTF-8. Never fails.
std::string DecodeTextLine(std::string_view line);

}  // namespace win32
