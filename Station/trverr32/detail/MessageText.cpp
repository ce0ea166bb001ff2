// Placeholder filling and format guarding.
#include "Station/trverr32/detail/MessageText.h"

#include <cstring>

#include "platform/win32/CodePage.h"

namespace trverr32 {
namespace {

struct Directive {
    size_t length = 0;   // bytes from the '%' through the conversion letter
    char conversion = 0; // 0 when the directive is incomplete
};

// Reads the directive at text[0] == '%': flags, width, precision, size, conversion.
Directive ReadDirective(const char* text)
{
    size_t i = 1;
    while (text[i] != '\0' && std::strchr("-+ #0", text[i]) != nullptr)
        ++i;
    if (text[i] == '*')
        ++i;
    else
        while (text[i] >= '0' && text[i] <= '9')
            ++i;
    if (text[i] == '.') {
        ++i;
        if (text[i] == '*')
            ++i;
        else
            while (text[i] >= '0' && text[i] <= '9')
                ++i;
    }
    // Size prefixes of the Windows runtime.
    if (std::strncmp(text + i, "I64", 3) == 0 || std::strncmp(text + i, "I32", 3) == 0)
        i += 3;
    else if (std::strncmp(text + i, "hh", 2) == 0 || std::strncmp(text + i, "ll", 2) == 0)
        i += 2;
    else if (text[i] != '\0' && std::strchr("hlLIwztj", text[i]) != nullptr)
        ++i;
    Directive d;
    if (text[i] != '\0') {
        d.conversion = text[i];
        d.length = i + 1;
    } else {
        d.length = i;
    }
    return d;
}

bool IsKnownConversion(char c) { return c != 0 && std::strchr("diouxXcCsSeEfFgGaAp", c) != nullptr; }

}  // namespace

std::string FillPlaceholder(const char* text, const char* argument)
{
    std::string result;
    if (text == nullptr)
        return result;
    bool filled = false;
    for (const char* p = text; *p != '\0';) {
        if (*p != '%') {
            result += *p++;
            continue;
        }
        if (p[1] == '%') {
            result += '%';
            p += 2;
            continue;
        }
        const Directive d = ReadDirective(p);
        if (!filled && IsKnownConversion(d.conversion)) {
            if (argument != nullptr)
                result += argument;
            filled = true;
            p += d.length;
            continue;
        }
        result += *p++;
    }
    return result;
}

std::string EscapeUnknownConversions(const char* format)
{
    std::string result;
    if (format == nullptr)
        return result;
    result.reserve(std::strlen(format));
    for (const char* p = format; *p != '\0';) {
        // The text up to the next conversion as it stands, in one piece.
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            result.append(p);
            break;
        }
        result.append(p, static_cast<size_t>(percent - p));
        p = percent;
        if (p[1] == '%') {
            result.append(p, 2);
            p += 2;
            continue;
        }
        const Directive d = ReadDirective(p);
        if (IsKnownConversion(d.conversion)) {
            result.append(p, d.length);
            p += d.length;
            continue;
        }
        // Printed as it stands: "%" becomes "%%", the rest follows as plain text.
        result += "%%";
        ++p;
    }
    return result;
}

void CutText(std::string& text, size_t limit)
{
    text.resize(win32::CutUtf8(text, limit).size());
}

}  // namespace trverr32
