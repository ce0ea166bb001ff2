// The text archiver: typed lines with the caller's formats, the format checks that keep file
// input inside its target, line ends, and the failures of lines that do not parse.
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "Basic/APP/coreio/TextFileArchiver.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"

namespace {

using tagfile_test::DecimalCommaLocale;
using tagfile_test::ErrorOf;

// Archives that a test fills with SaveValue are opened with this mode; those it only loads from
// use kRead.
constexpr UINT kCreateReadWrite = 0x1002;
constexpr UINT kRead = 0x0000;

// Binary mode keeps "\r\n" and "\n" exactly as the caller spells them. The stream is a temporary,
// so the file is flushed and closed before the function returns and can be opened straight away.
void WriteFile(const char* path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Binary mode again, so that line ends are compared byte for byte. A file that cannot be opened
// also gives an empty string.
std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text archive opened for reading over a file with the given content.
struct TextFile {
    // The content must be on disk before Open. Every instance uses the same file name, so a new
    // one replaces the content of the one before it.
    explicit TextFile(const std::string& content)
    {
        WriteFile("in.txt", content);
        archive.Open("in.txt", FileService_StdioFile, kRead);
    }
    CTextFileArchiver archive;
};

TEST(TextArchiver, SavedLinesReadBack)
{
    // The expected text below holds "2.5" with a point, and "%g" must read it back as 2.5,
    // whatever decimal separator this object puts in force.
    DecimalCommaLocale locale;
    {
        CTextFileArchiver archive;
        archive.Open("values.txt", FileService_StdioFile, kCreateReadWrite);
        archive.SaveValue(42, "Width=%d\n");
        archive.SaveValue(2.5f, "Scale=%g\n");
        archive.SaveValue(static_cast<short>(-7), "%hd\n");
        archive.SaveValue(static_cast<unsigned short>(65535), "%u\n");
        // 4000000000 is above the largest 32-bit int, 2147483647, so it survives only if the value
        // stays unsigned all the way.
        archive.SaveValue(4000000000u, "%u\n");
        archive.SaveValue('x', "%c\n");
        archive.SaveValue("two words", "[%s]\n");
        // SaveValue writes just what the format says and adds no line end, so this value and the
        // next one form the single line "a=1 b=2".
        archive.SaveValue(1, "a=%d ");
        archive.SaveValue(2, "b=%d\n");
        // The archive is closed first so that the text is complete on disk when ReadFile looks at
        // it.
        archive.Close();
    }
    EXPECT_EQ(ReadFile("values.txt"), "Width=42\nScale=2.5\n-7\n65535\n4000000000\nx\n[two words]\na=1 b=2\n");

    CTextFileArchiver archive;
    archive.Open("values.txt", FileService_StdioFile, kRead);
    int width = 0;
    float scale = 0;
    short s = 0;
    unsigned short us = 0;
    unsigned int u = 0;
    char c = 0;
    char text[16] = {};
    archive.LoadValue(width, "Width=%d");
    archive.LoadValue(scale, "Scale=%g");
    archive.LoadValue(s, "%hd");
    archive.LoadValue(us, "%hu");
    archive.LoadValue(u, "%u");
    archive.LoadValue(c, "%c");
    // The set takes everything up to the closing bracket, including the blank at which "%s" would
    // stop. Fifteen characters plus the terminator fill text[16] exactly.
    archive.LoadValue(text, "[%15[^]]");
    int a = 0, b = 0;
    archive.LoadValue(a, "a=%d");  // both values share one line: the second is not read
    // The load of "a=%d" used up the last line, so this one meets the end of the file: 0x1044, as
    // opposed to 0x1041 for a line that does not parse.
    EXPECT_EQ(ErrorOf([&] { archive.LoadValue(b, "b=%d"); }), 0x1044);
    EXPECT_EQ(width, 42);
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ(s, -7);
    EXPECT_EQ(us, 65535);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(c, 'x');
    EXPECT_STREQ(text, "two words");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
}

TEST(TextArchiver, LinesThatDoNotParse)
{
    TextFile file("Height=7\nWidth=9\n12 abc\n\n70000\n1e39\n");
    CTextFileArchiver& archive = file.archive;
    int width = 5;
    // A line that fails to parse is still consumed: "Height=7" is gone afterwards, and the same
    // format then succeeds on "Width=9".
    EXPECT_EQ(ErrorOf([&] { archive.LoadValue(width, "Width=%d"); }), 0x1041);
    EXPECT_EQ(width, 5);
    archive.LoadValue(width, "Width=%d");
    EXPECT_EQ(width, 9);
    int number = 0;
    // Text after the converted value is ignored, so "12 abc" gives 12.
    archive.LoadValue(number, "%d");
    EXPECT_EQ(number, 12);
    EXPECT_EQ(ErrorOf([&] { archive.LoadValue(number, "%d"); }), 0x1041);  // the empty line
    short small = 3;
    EXPECT_EQ(ErrorOf([&] { archive.LoadValue(small, "%d"); }), 0x1041);   // 70000 does not fit
    EXPECT_EQ(small, 3);
    float real = 1;
    // "%lf" is accepted for a float target, but 1e39 exceeds the float maximum of about 3.4e38 and
    // the target keeps its value.
    EXPECT_EQ(ErrorOf([&] { archive.LoadValue(real, "%lf"); }), 0x1041);   // beyond float
    EXPECT_EQ(real, 1);

    // Caught by hand because the test also needs the exception's string, which must be read before
    // Delete releases the object.
    try {
        archive.LoadValue(number, "%d");
        FAIL() << "no line is left";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), 0x1044);
        EXPECT_EQ(std::u16string(e->GetLangIndepString()), u"in.txt");
        e->Delete();
    }
}

TEST(TextArchiver, StringFieldsNeedAWidthThatFits)
{
    TextFile file("abcdefghijklmnopqrstuvwxyz\nshort\nrest\n");
    CTextFileArchiver& archive = file.archive;
    char buffer[16];
    // With no zero byte in the buffer beforehand, the string comparison holds only if the load
    // writes the terminator itself.
    std::memset(buffer, '#', sizeof(buffer));
    // Fifteen letters and the terminator fill the 16 bytes. The other eleven letters are dropped
    // with their line, since the next load gets "short" and not "pqrst".
    archive.LoadValue(buffer, sizeof(buffer), "%15s");
    EXPECT_STREQ(buffer, "abcdefghijklmno");

    char* pointer = buffer;
    // A bare pointer carries no size, so the width in the format is the only bound: "%5s" writes
    // at most 6 bytes.
    archive.LoadValue(pointer, "%5s");
    EXPECT_STREQ(buffer, "short");

    char small[4] = "old";
    // "%4s" may write 5 bytes into 4. The format is refused before a line is taken, so the next
    // load still finds "rest" and cuts it to "res".
    EXPECT_EQ(ErrorOf([&] { archive.LoadValue(small, "%4s"); }), 0x1041);  // no room for the NUL
    EXPECT_STREQ(small, "old");
    archive.LoadValue(small, "%3s");
    EXPECT_STREQ(small, "res");
}

TEST(TextArchiver, FormatsOfTheWrongShapeAreRefused)
{
    TextFile file("1\n2\n3\n4\n5\n6\n");
    CTextFileArchiver& archive = file.archive;
    char text[8] = "keep";
    char* pointer = text;
    float real = 1.5f;
    // The starting value 7 does not occur in the file, so a load that slipped through would show
    // in the checks after the loop.
    int number = 7;
    char c = 'k';
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case loads[] = {
        {"%s without width", [&] { archive.LoadValue(pointer, "%s"); }},
        {"%d into a float", [&] { archive.LoadValue(real, "%d"); }},
        {"two conversions", [&] { archive.LoadValue(number, "%d %d"); }},
        {"%n", [&] { archive.LoadValue(number, "%n"); }},
        {"suppressed", [&] { archive.LoadValue(number, "%*d"); }},
        {"%s into an int", [&] { archive.LoadValue(number, "%5s"); }},
        {"wide string", [&] { archive.LoadValue(pointer, "%5ls"); }},
        {"%5c into a char", [&] { archive.LoadValue(c, "%5c"); }},
        {"no conversion", [&] { archive.LoadValue(number, "plain"); }},
        {"null format", [&] { archive.LoadValue(number, nullptr); }},
    };
    for (const Case& test : loads)
        EXPECT_EQ(ErrorOf(test.call), 0x1041) << test.name;
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(real, 1.5f);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(c, 'k');
    // Refused before anything was read: the first line is still there.
    archive.LoadValue(number, "%d");
    EXPECT_EQ(number, 1);

    CTextFileArchiver out;
    out.Open("out.txt", FileService_StdioFile, kCreateReadWrite);
    // The formats are checked against the value as well as its type: 70000 is beyond a short's
    // 32767, and -1 has no unsigned form.
    const Case saves[] = {
        {"%s of an int", [&] { out.SaveValue(1, "%s"); }},
        {"%hd of 70000", [&] { out.SaveValue(70000, "%hd"); }},
        {"%u of -1", [&] { out.SaveValue(-1, "%u"); }},
        {"%n", [&] { out.SaveValue(1, "%d%n"); }},
        {"star width", [&] { out.SaveValue(1, "%*d"); }},
        {"%d of a float", [&] { out.SaveValue(1.0f, "%d"); }},
        {"%f of a text", [&] { out.SaveValue("x", "%f"); }},
        {"%c of an int", [&] { out.SaveValue(65, "%c"); }},
        {"%p", [&] { out.SaveValue(1, "%p"); }},
    };
    for (const Case& test : saves)
        EXPECT_EQ(ErrorOf(test.call), 0x1043) << test.name;
    out.Close();
    // An empty file shows that a refused save writes nothing, not even the valid "%d" that
    // precedes "%n".
    EXPECT_EQ(ReadFile("out.txt"), "");
}

TEST(TextArchiver, CarriageReturnLineFeedReadsLikeLineFeed)
{
    // The third content has no final line end, and its last line must still be delivered.
    for (const char* content : {"first\r\n2.5\r\nlast\r\n", "first\n2.5\nlast\n", "first\n2.5\nlast"}) {
        SCOPED_TRACE(content);
        TextFile file(content);
        CString line;
        file.archive.LoadLine(line);
        EXPECT_STREQ(line, "first");
        float value = 0;
        file.archive.LoadValue(value, "%g");
        EXPECT_EQ(value, 2.5f);
        char text[8];
        file.archive.LoadValue(text, "%7s");
        EXPECT_STREQ(text, "last");
        // The line end after "last" closes that line and does not start an empty fourth one, so
        // all three contents end with 0x1044.
        EXPECT_EQ(ErrorOf([&] { file.archive.LoadLine(line); }), 0x1044);
    }

    // A line of 5000 characters must come back whole from one LoadLine call, not in pieces.
    const std::string longLine(5000, 'L');
    TextFile file(longLine + "\n");
    CString line;
    file.archive.LoadLine(line);
    EXPECT_EQ(std::string(static_cast<const char*>(line)), longLine);
}

TEST(TextArchiver, AnArchiveWithoutAStdioFileRefusesValues)
{
    CTextFileArchiver closed;
    int number = 1;
    // Without an open file a save gives 0x1043 and a load 0x1041, the same codes as for a refused
    // format, not the end-of-file code 0x1044.
    EXPECT_EQ(ErrorOf([&] { closed.SaveValue(1, "%d"); }), 0x1043);
    EXPECT_EQ(ErrorOf([&] { closed.LoadValue(number, "%d"); }), 0x1041);

    CTextFileArchiver binary;
    // Here Open is called, but with a service other than FileService_StdioFile; values and lines
    // are refused just as on an unopened archive.
    binary.Open("binary.bin", FileService_File64, kCreateReadWrite);
    EXPECT_EQ(ErrorOf([&] { binary.SaveValue(1, "%d"); }), 0x1043);
    CString line;
    EXPECT_EQ(ErrorOf([&] { binary.LoadLine(line); }), 0x1041);
}

}  // namespace
