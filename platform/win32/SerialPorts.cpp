// The serial device map of the data root.
#include "platform/win32/SerialPorts.h"

#include <fstream>

#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Path.h"

namespace win32 {
namespace {

// Returns a view into the caller's text, so that text must outlive the result. A text of blanks
// only becomes empty, and '\r' counts as blank so that lines ending in CR LF work.
std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool IsSerialPortName(std::string_view name)
{
    if (name.size() < 4 || name.size() > 6 || !NamesEqualNoCase(name.substr(0, 3), "COM"))
        return false;
    // The length check leaves one to three digits, so the number stays below 1000 and cannot
    // overflow. "COM256" runs 2, 25, 256 and passes; "COM257" fails the range test, and "COM0" and
    // "COM01" fail on the leading zero.
    const std::string_view digits = name.substr(3);
    if (digits.front() == '0')
        return false;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 256;
}

std::optional<std::string> SerialDevicePath(std::string_view portName)
{
    if (!IsSerialPortName(portName))
        return std::nullopt;
    // If the file cannot be opened, the first getline fails and the port counts as unmapped.
    std::ifstream map(DataRoot() / "serialports");
    std::string raw;
    while (std::getline(map, raw)) {
        // Kept in a named string because text and path below are views into it.
        const std::string line = DecodeTextLine(raw);
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#' || text.front() == ';')
            continue;
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (!NamesEqualNoCase(Trim(text.substr(0, equals)), portName))
            continue;
        const std::string_view path = Trim(text.substr(equals + 1));
        // The first entry for a port decides: "COM2=" leaves COM2 unmapped even if a later line
        // gives it a path.
        if (path.empty())
            return std::nullopt;
        return std::string(path);
    }
    return std::nullopt;
}

}  // namespace win32
