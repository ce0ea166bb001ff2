#include "Basic/APP/coreio/detail/TextFormat.h"

#include <cstring>
#include <string_view>

#include "platform/win32/FormatParser.h"

namespace coreio::detail {

namespace {

using win32::FormatSize;

bool IntegerSize(FormatSize size, bool scanning, size_t* bytes)
{
    switch (size) {
    case FormatSize::None: case FormatSize::Long: case FormatSize::Int32: *bytes = 4; return true;
    case FormatSize::Char: *bytes = 1; return true;
    case FormatSize::Short: *bytes = 2; return true;
    case FormatSize::LongLong: *bytes = 8; return true;  // ll, I64
    // I z t j: printing only, a scan format may not name them.
    case FormatSize::Pointer: *bytes = 8; return !scanning;
    default: return false;
    }
}

// Floating values: printf takes every float as a double (l changes nothing), scanf stores a
// float unless l or L asks for more.
bool FloatingSize(FormatSize size, bool scanning, size_t* bytes)
{
    switch (size) {
    case FormatSize::None: *bytes = scanning ? 4 : 8; return true;
    case FormatSize::Long: *bytes = 8; return true;
    case FormatSize::LongDouble: *bytes = 16; return true;
    default: return false;
    }
}

// Only the 8-bit forms: a wide character or string would read or write 16-bit units.
bool NarrowSize(FormatSize size)
{
    return size == FormatSize::None || size == FormatSize::Short;
}

bool Classify(char type, FormatSize size, bool scanning, TextConversion* conversion)
{
    if (std::strchr("diuoxX", type)) {
        conversion->kind = ConversionKind::Integer;
        conversion->isSigned = type == 'd' || type == 'i';
        return IntegerSize(size, scanning, &conversion->size);
    }
    if (std::strchr(scanning ? "feEgGa" : "eEfFgGaA", type)) {
        conversion->kind = ConversionKind::Floating;
        return FloatingSize(size, scanning, &conversion->size);
    }
    conversion->size = 1;
    if (type == 's' || (scanning && type == '[')) {
        conversion->kind = ConversionKind::String;
        return NarrowSize(size);
    }
    if (type == 'c') {
        conversion->kind = ConversionKind::Character;
        return NarrowSize(size);
    }
    return false;  // n, p, C, S and every unknown type
}

bool ParseConversion(const char* format, bool scanning, TextConversion* result)
{
    if (!format || !result)
        return false;
    int found = 0;
    TextConversion conversion{};
    auto text = [](std::string_view) { return true; };
    auto directive = [&](const win32::FormatDirective& d) {
        if (d.type == '%')
            return true;
        if (++found > 1)
            return false;
        if (d.suppress || d.widthArgument || d.precisionArgument)
            return false;
        conversion.width = d.width;
        return Classify(d.type, d.size, scanning, &conversion);
    };
    const auto grammar = scanning ? win32::FormatGrammar::Scan : win32::FormatGrammar::Print;
    if (!win32::ParseFormat(format, grammar, text, directive) || found != 1)
        return false;
    *result = conversion;
    return true;
}

}  // namespace

bool ParsePrintConversion(const char* format, TextConversion* conversion)
{
    return ParseConversion(format, false, conversion);
}

bool ParseScanConversion(const char* format, TextConversion* conversion)
{
    return ParseConversion(format, true, conversion);
}

}  // namespace coreio::detail
