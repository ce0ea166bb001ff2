// The directive parser of the format language: what it hands to its callbacks for each grammar,
// where it refuses a directive, and that a callback can stop the walk.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/win32/FormatParser.h"

namespace {

using win32::FormatDirective;
using win32::FormatGrammar;
using win32::FormatSize;

const char* SizeName(FormatSize size)
{
    switch (size) {
    case FormatSize::None: return "";
    case FormatSize::Char: return "hh";
    case FormatSize::Short: return "h";
    case FormatSize::Long: return "l";
    case FormatSize::LongLong: return "ll";
    case FormatSize::Int32: return "I32";
    case FormatSize::Pointer: return "I";
    case FormatSize::LongDouble: return "L";
    case FormatSize::Wide: return "w";
    }
    return "?";
}

// A directive written back in one spelling: flags in the order "-+ #0", '*' for an argument, and
// one name per size (ll for I64, I for z t j).
std::string Show(const FormatDirective& d)
{
    std::string text = "<";
    if (d.type != '%') {
        if (d.left) text += '-';
        if (d.plus) text += '+';
        if (d.space) text += ' ';
        if (d.alternate) text += '#';
        if (d.zero) text += '0';
        if (d.suppress) text += '*';
        if (d.widthArgument)
            text += '*';
        else if (d.width >= 0)
            text += std::to_string(d.width);
        if (d.precisionArgument)
            text += ".*";
        else if (d.precision >= 0)
            text += "." + std::to_string(d.precision);
        text += SizeName(d.size);
    }
    text += d.type;
    if (d.type == '[') {
        text += d.set;
        text += ']';
    }
    return text + ">";
}

// The walk as text: plain runs as they are, each directive as Show writes it.
bool Walk(const char* format, FormatGrammar grammar, std::string& trace)
{
    trace.clear();
    return win32::ParseFormat(
        format, grammar,
        [&](std::string_view run) {
            trace += run;
            return true;
        },
        [&](const FormatDirective& d) {
            trace += Show(d);
            return true;
        });
}

struct Case {
    const char* format;
    bool ok;
    const char* trace;  // what the callbacks saw, up to a refused directive
};

TEST(FormatParser, PrintDirectives)
{
    const Case cases[] = {
        {"a%db", true, "a<d>b"},
        {"%-+ #0*.*lld", true, "<-+ #0*.*lld>"},
        {"%0-8.3f|%.f|%.*s", true, "<-08.3f>|<.0f>|<.*s>"},
        {"%hhd%hd%ld%lld%I64d%I32d%Id%zu%tx%jo", true, "<hhd><hd><ld><lld><lld><I32d><Id><Iu><Ix><Io>"},
        {"%Lf %ws %wc %lc %S %C %p %n %a", true, "<Lf> <ws> <wc> <lc> <S> <C> <p> <n> <a>"},
        {"%2147483647d", true, "<2147483647d>"},
        {"100%% sure%%", true, "100<%> sure<%>"},
        {"", true, ""},
        // A directive cut short by the end of the text.
        {"tail%", false, "tail"},
        {"%5", false, ""},
        {"%-", false, ""},
        {"%.", false, ""},
        {"%ll", false, ""},
        {"%d %I6", false, "<d> "},
        // Unknown conversions, sizes the type cannot take, numbers beyond int.
        {"x%yz", false, "x"},
        {"%I6d", false, ""},
        {"%-%", false, ""},
        {"%[a]", false, ""},
        {"%*5d", false, ""},
        {"%Lf ok, %Ld", false, "<Lf> ok, "},
        {"%lp", false, ""},
        {"%ws%wd", false, "<ws>"},
        {"%lf%hf", false, "<lf>"},
        {"%2147483648d", false, ""},
        {"%.99999999999f", false, ""},
    };
    for (const Case& test : cases) {
        std::string trace;
        EXPECT_EQ(Walk(test.format, FormatGrammar::Print, trace), test.ok) << test.format;
        EXPECT_EQ(trace, test.trace) << test.format;
    }
}

TEST(FormatParser, ScanDirectives)
{
    const Case cases[] = {
        {"%d,%*5hd %I64x %05u", true, "<d>,<*5hd> <llx> <5u>"},
        {"%lf %Lg %15s %3c %lp %n", true, "<lf> <Lg> <15s> <3c> <lp> <n>"},
        {"%[a-z]%*[^]a-z]x", true, "<[a-z]><*[^]a-z]>x"},
        {"%[]]%[^]]", true, "<[]]><[^]]>"},
        {"%% %d", true, "<%> <d>"},
        {"%0d", false, ""},
        {"%d%00d", false, "<d>"},
        {"%-d", false, ""},
        {"%.2f", false, ""},
        {"%*%", false, ""},
        {"%[abc", false, ""},
        {"%[]", false, ""},
        {"%[^]", false, ""},
        {"%Ls", false, ""},
        {"%3", false, ""},
        {"%*", false, ""},
        {"%y", false, ""},
    };
    for (const Case& test : cases) {
        std::string trace;
        EXPECT_EQ(Walk(test.format, FormatGrammar::Scan, trace), test.ok) << test.format;
        EXPECT_EQ(trace, test.trace) << test.format;
    }
}

TEST(FormatParser, ACallbackStopsTheWalk)
{
    std::string trace;
    int directives = 0;
    bool ok = win32::ParseFormat(
        "a%db%sc%q", FormatGrammar::Print,
        [&](std::string_view run) {
            trace += run;
            return true;
        },
        [&](const FormatDirective& d) {
            trace += Show(d);
            return ++directives < 2;
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(trace, "a<d>b<s>");

    trace.clear();
    ok = win32::ParseFormat(
        "ab%d", FormatGrammar::Scan, [&](std::string_view) { return false; },
        [&](const FormatDirective& d) {
            trace += Show(d);
            return true;
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(trace, "");

    EXPECT_FALSE(Walk(nullptr, FormatGrammar::Print, trace));
    EXPECT_EQ(trace, "");
}

}  // namespace
