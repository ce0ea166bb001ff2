// The caller's formats of the text archiver, checked before they reach the formatter or the
// scanner: a format must hold exactly one conversion (besides "%%"), no %n and no '*', and the
// conversion must name a type the archiver can format from, or parse into, a temporary of that
// very type. The archiver then range-checks between the temporary and the caller's value, so a
// format never writes past a target or reads an argument of another type.
#pragma once

#include <cstddef>

namespace coreio::detail {

enum class ConversionKind {
    Integer,    // d i u o x X
    Floating,   // e E f F g G a A
    String,     // s, and [set] when scanning
    Character,  // c
};

struct TextConversion {
    ConversionKind kind;
    // Bytes of the value the conversion names: integers 1, 2, 4 or 8; floating values 4 (float),
    // 8 (double) or 16 (long double); 1 for strings and characters.
    size_t size;
    bool isSigned;  // integers: d and i
    int width;      // the field width, -1 without one
};

// The one conversion of a printf format; false for anything else (none, two, %n, '*', a wide
// character or string, %p, an unknown type or a size the type cannot take).
bool ParsePrintConversion(const char* format, TextConversion* conversion);
// The one conversion of a scanf format; false as above, also for an assignment suppressed
// with '*' and for an unterminated [set].
bool ParseScanConversion(const char* format, TextConversion* conversion);

}  // namespace coreio::detail
