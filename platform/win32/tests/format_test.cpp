/*
 * Pins down the text that Format produces and the values that Scan stores, down to single
 * characters, bytes and return values. Integer sizes follow Windows, where l means 32 bits, and
 * wide text is UTF-16 that comes out as UTF-8. Refused directives are checked for what remains:
 * the output or the conversions made before them. One test joins both directions by printing
 * random numbers and reading them back. The tests share no state beyond two helpers that convert
 * between a double and its bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/win32/Format.h"
#include "platform/win32/WinTypes.h"

namespace {

using win32::Format;
using win32::Scan;

// Copying the bytes keeps the exact pattern, so NaNs and subnormals can be built that are awkward
// to write as literals.
double FromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal.
uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Format, IntegersWithFlagsWidthAndPrecision)
{
    // The calls run while the array is built, and the loop only compares. A sign counts towards
    // the width, so -42 in %05d gives -0042. A precision of 0 prints nothing for the value 0, and
    // a negative width argument such as -4 means left-aligned in 4 columns.
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%d|%i", -42, 7), "-42|7"},
        {Format("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
        {Format("%+d % d %+d", 42, 42, -1), "+42  42 -1"},
        {Format("%.3d|%.0d|%5.0d|", 7, 0, 0), "007||     |"},
        {Format("%08.3d", 7), "     007"},  // a precision turns zero padding off
        {Format("%x %X %#x %#X %#x", 255, 255, 255, 255, 0), "ff FF 0xff 0XFF 0"},
        {Format("%o %#o %#o", 8, 8, 0), "10 010 0"},
        {Format("%u", 0xFFFFFFFFu), "4294967295"},
        {Format("%*d|%-*d|%*d", 5, 42, 4, 1, -4, 2), "   42|1   |2   "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(Format, SizesFollowWindowsWidths)
{
    // l is 32 bits: a LONG or DWORD argument, not the host's 64-bit long.
    LONG minusOne = -1;
    DWORD all = 0xFFFFFFFFu;
    EXPECT_EQ(Format("%ld %lu %lx", minusOne, all, all), "-1 4294967295 ffffffff");
    EXPECT_EQ(Format("%I32d %I32u", minusOne, all), "-1 4294967295");
    int64_t big = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(Format("%lld|%I64d|%I64x", big, big, uint64_t{0x123456789ABCDEF}),
              "-9223372036854775808|-9223372036854775808|123456789abcdef");
    EXPECT_EQ(Format("%llu", std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    // The argument is cut to the size first: 70000 - 65536 = 4464, -1 becomes 65535, 200 - 256 =
    // -56 and 300 - 256 = 44.
    EXPECT_EQ(Format("%hd %hu %hhd %hhu", 70000, -1, 200, 300), "4464 65535 -56 44");
    // 5000000000 needs more than 32 bits, so z has to read a full 64-bit argument.
    EXPECT_EQ(Format("%zu %Iu %Id", size_t{5000000000ull}, size_t{7}, ptrdiff_t{-3}), "5000000000 7 -3");
    // A size stands before its conversion, so %ul is %u followed by a plain letter l.
    EXPECT_EQ(Format("System-Error Nr.: %ul", 5u), "System-Error Nr.: 5l");
}

TEST(Format, CharactersAndStrings)
{
    // The 0 flag pads strings with zeros as well, hence 000ab.
    EXPECT_EQ(Format("%s|%5s|%-5s|%.2s|%05s", "abc", "abc", "abc", "abc", "ab"), "abc|  abc|abc  |ab|000ab");
    EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Format("%S|%ls|%ws", u"Gr\u00FCn", u"x", u"y"), "Gr\xC3\xBCn|x|y");
    EXPECT_EQ(Format("%S", static_cast<const char16_t*>(nullptr)), "(null)");
    EXPECT_EQ(Format("%c%3c%C%lc", 'x', 'y', u'\u00FC', u'\u20AC'), "x  y\xC3\xBC\xE2\x82\xAC");
    // The h makes %S take narrow text, where it would otherwise read UTF-16.
    EXPECT_EQ(Format("%hS", "narrow"), "narrow");
    EXPECT_EQ(Format("100%%"), "100%");
    std::string nul = Format("a%cb", 0);
    // The expected text needs its length of 3, or it would end at the zero byte in the middle.
    EXPECT_EQ(nul, std::string("a\0b", 3));
    // A precision cuts UTF-16 converted text at whole characters.
    EXPECT_EQ(Format("%.2S", u"\u00FC\u00FC"), "\xC3\xBC");
    // The precision counts UTF-8 bytes, and each of these characters takes two. A limit of 3 has
    // room for one and a half, so the second is left out whole.
    EXPECT_EQ(Format("%.3S", u"\u00FC\u00FC"), "\xC3\xBC");
}

TEST(Format, FixedAndExponentForms)
{
    // Zero padding goes between sign and digits: -3.14159 in %08.3f gives -003.142, eight
    // characters in all. A precision argument of -1 counts as none, so 1.5 gets the usual six
    // decimals.
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%f", 2.5), "2.500000"},
        {Format("%.5lf", 0.1), "0.10000"},
        {Format("%.3lf", 1234.5678), "1234.568"},
        {Format("%.0f %.0f %.0f %.0f", 0.5, 1.5, 2.5, 3.5), "0 2 2 4"},  // exact ties go to even
        {Format("%.2f", 2.675), "2.67"},  // 2.675 is stored as 2.67499999...
        {Format("%f", -0.0), "-0.000000"},
        {Format("%08.3f|%-8.2f|%+.1f", -3.14159, 2.5, 2.0), "-003.142|2.50    |+2.0"},
        {Format("%#.0f", 3.0), "3."},
        {Format("%e|%E", 12345.678, 12345.678), "1.234568e+04|1.234568E+04"},
        {Format("%.0e|%#.0e", 5.0, 5.0), "5e+00|5.e+00"},
        {Format("%e", 1e300), "1.000000e+300"},
        {Format("%e", 1e-5), "1.000000e-05"},
        {Format("%.*f|%.*f", 2, 3.14159, -1, 1.5), "3.14|1.500000"},
        {Format("%.20f", 0.1), "0.10000000000000000555"},
        {Format("%Lf", static_cast<long double>(0.25)), "0.250000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // One digit, the point and 1000 decimals make 1002.
    EXPECT_EQ(Format("%.1000f", 1.0).size(), 1002u);
    // 1e308 has 309 digits before the point; the point and six decimals add 7.
    EXPECT_EQ(Format("%f", 1e308).size(), 309u + 7u);
}

TEST(Format, GeneralForm)
{
    // The exponent form is taken when the exponent is below -4 or not below the precision. So
    // 0.0001 stays fixed, 0.00001 becomes 1e-05, and 1e6 becomes 1e+06 at precision 6. The
    // exponent is judged after rounding: 9.9999995 rounds to 10.0000, and dropping the trailing
    // zeros leaves 10.
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {Format("%g %g %g", 0.0001, 0.00001, 100000.0), "0.0001 1e-05 100000"},
        {Format("%g %g %G", 1e6, 123456789.0, 1e-10), "1e+06 1.23457e+08 1E-10"},
        {Format("%g %g", 9.9999995, 0.0), "10 0"},
        {Format("%#g %#.3g", 1.0, 2.0), "1.00000 2.00"},
        {Format("%.0g %.1g", 2.5, 35.0), "2 4e+01"},
        {Format("%20.20g", 2.5), "                 2.5"},
        {Format("%20.20g", 0.1), "0.10000000000000000555"},
        {Format("%.17g", 0.1), "0.10000000000000001"},
        {Format("%g", 1.0 / 3.0), "0.333333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(Format, HexadecimalFloatAndPointer)
{
    // Without a precision all 13 hex digits of the 52 fraction bits are printed, zeros included.
    EXPECT_EQ(Format("%a", 1.0), "0x1.0000000000000p+0");
    EXPECT_EQ(Format("%A", 0.5), "0X1.0000000000000P-1");
    EXPECT_EQ(Format("%a", 0.0), "0x0.0000000000000p+0");
    EXPECT_EQ(Format("%.1a|%.0a|%.0a", 1.0, 1.5, 1.25), "0x1.0p+0|0x2p+0|0x1p+0");
    EXPECT_EQ(Format("%a", -0.1), "-0x1.999999999999ap-4");
    EXPECT_EQ(Format("%a", FromBits(1)), "0x0.0000000000001p-1022");  // the smallest subnormal
    // Pointers come out as 16 uppercase digits without 0x.
    EXPECT_EQ(Format("%p", reinterpret_cast<void*>(uintptr_t{0x1234})), "0000000000001234");
    EXPECT_EQ(Format("%p", reinterpret_cast<void*>(uintptr_t{0xDEADBEEFCAFEull})), "0000DEADBEEFCAFE");
}

TEST(Format, InfinityAndNan)
{
    double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Format("%f|%F|%e|%g|%+f", inf, inf, -inf, inf, inf), "inf|INF|-inf|inf|+inf");
    // Infinity ignores the precision, and the 0 flag pads it with blanks.
    EXPECT_EQ(Format("%5.1f|%-5f|%05f", inf, inf, inf), "  inf|inf  |  inf");
    EXPECT_EQ(Format("%f", FromBits(0x7FF8000000000000ull)), "nan");
    // The sign bit and the quiet bit with no other fraction bits give the (ind) form. A NaN whose
    // quiet bit is clear is shown as snan.
    EXPECT_EQ(Format("%f|%G", FromBits(0xFFF8000000000000ull), FromBits(0xFFF8000000000000ull)), "-nan(ind)|-NAN(IND)");
    EXPECT_EQ(Format("%f", FromBits(0x7FF0000000000001ull)), "nan(snan)");
}

TEST(Format, RefusedDirectivesStopAndReport)
{
    int written = 0;
    std::string out;
    // The result is kept in a variable so that va_end runs before the return. Each call starts out
    // afresh, which is why the second refusal leaves just x.
    auto tryFormat = [&](const char* format, ...) {
        va_list args;
        va_start(args, format);
        bool ok = win32::TryFormatV(out, format, args);
        va_end(args);
        return ok;
    };
    EXPECT_FALSE(tryFormat("ab%ncd", &written));
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(tryFormat("x%yz"));
    EXPECT_EQ(out, "x");
    EXPECT_FALSE(tryFormat("%Ld", 1));
    // The width fits an int but is still refused, so formatting has a lower limit than the number
    // range of an int.
    EXPECT_FALSE(tryFormat("%5000000d", 1));
    EXPECT_FALSE(tryFormat("tail%"));
    EXPECT_TRUE(tryFormat("%d", 1));
    // Format has no way to report the refusal and returns the text made so far.
    EXPECT_EQ(Format("ok %n", &written), "ok ");
}

TEST(Format, FormatToBufferTruncatesLikeSnprintf)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The return value is the full length of 6, though only three characters and the terminator
    // fit.
    EXPECT_EQ(win32::FormatToBuffer(buffer, sizeof buffer, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(win32::FormatToBuffer(nullptr, 0, "%d", 12345), 5);
    // A refused directive gives -1 and leaves an empty string, not the earlier abc.
    EXPECT_EQ(win32::FormatToBuffer(buffer, sizeof buffer, "%n", &buffer), -1);
    EXPECT_STREQ(buffer, "");
}

TEST(Scan, IntegersAndTheirWidths)
{
    int value = 17;
    EXPECT_EQ(Scan("Width=42", "Width=%d", &value), 1);
    EXPECT_EQ(value, 42);
    value = 17;
    // 17 is a marker: a mismatch in the plain text must leave the variable alone.
    EXPECT_EQ(Scan("Height=7", "Width=%d", &value), 0);
    EXPECT_EQ(value, 17);
    EXPECT_EQ(Scan("12 abc", "%d", &value), 1);
    EXPECT_EQ(value, 12);
    // Input that ends before the first conversion gives -1, while input that does not match gives
    // 0.
    EXPECT_EQ(Scan("", "%d", &value), -1);
    EXPECT_EQ(Scan("   ", "%d", &value), -1);
    EXPECT_EQ(Scan("abc", "%d", &value), 0);

    int a = 0, b = 0;
    EXPECT_EQ(Scan("12345", "%3d%d", &a, &b), 2);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);
    unsigned u = 0;
    EXPECT_EQ(Scan("0x1A", "%x", &u), 1);
    EXPECT_EQ(u, 26u);
    // %i takes the base from the prefix: 0x1A is 26, and 017 is octal, 8 + 7 = 15.
    EXPECT_EQ(Scan("0x1A 017 9", "%i %i %i", &a, &b, &value), 3);
    EXPECT_EQ(a, 26);
    EXPECT_EQ(b, 15);
    EXPECT_EQ(value, 9);
    // A minus sign is accepted for %u and wraps: 4294967296 - 12 = 4294967284.
    EXPECT_EQ(Scan("-12", "%u", &u), 1);
    EXPECT_EQ(u, 4294967284u);
    // A suppressed conversion takes no argument and is not counted, so the result is 1.
    EXPECT_EQ(Scan("1 2", "%*d %d", &a), 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(Scan("%5", "%%%d", &a), 1);
    EXPECT_EQ(a, 5);
}

TEST(Scan, SizesStoreTheirWidthOnly)
{
    // %ld stores 32 bits (LONG); the word behind it stays untouched.
    int32_t longs[2] = {0, 0x5A5A5A5A};
    EXPECT_EQ(Scan("-7", "%ld", &longs[0]), 1);
    EXPECT_EQ(longs[0], -7);
    EXPECT_EQ(longs[1], 0x5A5A5A5A);
    int16_t shorts[2] = {0, 0x5A5A};
    EXPECT_EQ(Scan("-2", "%hd", &shorts[0]), 1);
    EXPECT_EQ(shorts[0], -2);
    EXPECT_EQ(shorts[1], 0x5A5A);
    char chars[2] = {0, 'z'};
    EXPECT_EQ(Scan("65", "%hhd", &chars[0]), 1);
    EXPECT_EQ(chars[0], 'A');
    EXPECT_EQ(chars[1], 'z');
    int64_t wide = 0;
    EXPECT_EQ(Scan("-9000000000", "%I64d", &wide), 1);
    EXPECT_EQ(wide, -9000000000ll);
    EXPECT_EQ(Scan("9000000000", "%lld", &wide), 1);
    EXPECT_EQ(wide, 9000000000ll);
}

TEST(Scan, FloatingPoint)
{
    float f = 0;
    double d = 0;
    // %g stores a float and %lg a double, so the size has to match the variable behind the
    // pointer.
    EXPECT_EQ(Scan("2.5", "%g", &f), 1);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(Scan("                 2.5", "%lg", &d), 1);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(Scan("Scale=2.5", "Scale=%g", &f), 1);
    EXPECT_EQ(Scan("0.10000000000000000555", "%lg", &d), 1);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(Scan("-1.5e-3x", "%lf", &d), 1);
    EXPECT_EQ(d, -1.5e-3);
    d = 7;
    EXPECT_EQ(Scan("abc", "%lg", &d), 0);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(Scan(".", "%lg", &d), 0);
    char rest[8] = {};
    EXPECT_EQ(Scan("1e", "%lg%s", &d, rest), 2);  // an 'e' without digits is not part of the number
    EXPECT_EQ(d, 1);
    EXPECT_STREQ(rest, "e");
    EXPECT_EQ(Scan("inf -Infinity nan", "%lf %lf %lf", &d, &d, &d), 3);
    EXPECT_TRUE(std::isnan(d));
    // Values out of range still count as converted: too large gives infinity, too small gives 0.
    EXPECT_EQ(Scan("1e999", "%lf", &d), 1);
    EXPECT_TRUE(std::isinf(d));
    EXPECT_EQ(Scan("1e-999", "%lf", &d), 1);
    EXPECT_EQ(d, 0);
    // Hexadecimal 1.8 is 1.5, and p1 doubles it to 3.
    EXPECT_EQ(Scan("0x1.8p1", "%la", &d), 1);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(Scan("123456", "%3lf", &d), 1);
    EXPECT_EQ(d, 123);
}

// What the registry archiver relies on: "%20.20g" then "%g" gives back every double and float.
TEST(Scan, TwentyDigitTextReadsBackBitForBit)
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 2000; ++i) {
        double value = FromBits(random());
        if (!std::isfinite(value))
            continue;
        // 17 significant digits already identify a double, so 20 are enough. Short results are
        // padded with blanks in front, which the scan skips.
        std::string text = Format("%20.20g", value);
        double back = 0;
        ASSERT_EQ(Scan(text.c_str(), "%lg", &back), 1) << text;
        EXPECT_EQ(Bits(back), Bits(value)) << text;
        float single = static_cast<float>(value);
        // Many doubles lie beyond the range of a float and turn into infinity, which is not part
        // of this check.
        if (!std::isfinite(single))
            continue;
        text = Format("%20.20g", static_cast<double>(single));
        float singleBack = 0;
        ASSERT_EQ(Scan(text.c_str(), "%g", &singleBack), 1) << text;
        EXPECT_EQ(singleBack, single) << text;
    }
}

TEST(Scan, StringsCharactersAndSets)
{
    char buffer[20];
    std::memset(buffer, '#', sizeof buffer);
    // 15 letters and the terminator fill indexes 0 to 15, so the marker at 16 must survive.
    EXPECT_EQ(Scan("abcdefghijklmnopqrstuvwxyz", "%15s", buffer), 1);
    EXPECT_EQ(std::string(buffer), "abcdefghijklmno");
    EXPECT_EQ(buffer[16], '#');
    EXPECT_EQ(Scan("  hello world", "%s", buffer), 1);
    EXPECT_STREQ(buffer, "hello");

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Scan("xyz", "%2c", buffer), 1);
    EXPECT_EQ(std::string(buffer, 3), "xy#");  // %c writes no terminator
    char c = 0;
    EXPECT_EQ(Scan(" q", "%c", &c), 1);
    EXPECT_EQ(c, ' ');  // %c does not skip blanks
    // %3c needs all three characters; running out of input gives -1.
    EXPECT_EQ(Scan("ab", "%3c", buffer), -1);

    int number = 0;
    EXPECT_EQ(Scan("abc123", "%[a-z]%d", buffer, &number), 2);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(number, 123);
    char second[8];
    EXPECT_EQ(Scan("one,two", "%[^,],%s", buffer, second), 2);
    EXPECT_STREQ(buffer, "one");
    EXPECT_STREQ(second, "two");
    // A ] right after the opening bracket belongs to the set and does not close it.
    EXPECT_EQ(Scan("]x", "%[]x]", buffer), 1);
    EXPECT_STREQ(buffer, "]x");
    EXPECT_EQ(Scan("123", "%[a-z]", buffer), 0);

    int consumed = 0;
    // %n stores the 3 characters read so far but does not add to the result.
    EXPECT_EQ(Scan("abc 12", "%s%n", buffer, &consumed), 1);
    EXPECT_EQ(consumed, 3);
}

TEST(Scan, RefusedFormatsStopTheScan)
{
    char16_t wide[8];
    int value = 0;
    // The conversion before the refused directive still counts, and its value is stored.
    EXPECT_EQ(Scan("7 abc", "%d %ls", &value, wide), 1);
    EXPECT_EQ(Scan("7", "%y", &value), 0);
    EXPECT_EQ(Scan("7", "%0d", &value), 0);
}

}  // namespace
