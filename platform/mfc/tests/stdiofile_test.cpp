/*
 * Checks how CStdioFile turns lines and characters into bytes on disk and back. The tests set up
 * or inspect exact bytes with WriteRaw and ReadRaw, which use plain CFile and so bypass the
 * translation under test. Where a test writes and then looks at the result, a block closes the
 * writer first.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/File.h"
#include "platform/mfc/StdioFile.h"

namespace {

// modeCreate empties an existing file, so bytes from an earlier run cannot remain behind the new
// ones.
void WriteRaw(const char* name, const std::string& bytes)
{
    CFile file(name, CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::string ReadRaw(const char* name)
{
    CFile file(name, CFile::modeRead);
    // Sized from the file's length and filled with zeros, so a short read would show up in the
    // comparison.
    std::string bytes(file.GetLength(), '\0');
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

TEST(CStdioFile, TextModeWritesCrLfAndReadsLinesWithoutTheirEnds)
{
    {
        CStdioFile file("lines.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        file.WriteString("Width=42\n");
        file.WriteString("Scale=");
        // A line may be built from several calls, since only the "\n" in the text ends it. The
        // last line gets no end of its own.
        file.WriteString("2.5\n\nlast");
    }
    EXPECT_EQ(ReadRaw("lines.txt"), "Width=42\r\nScale=2.5\r\n\r\nlast");

    CStdioFile file("lines.txt", CFile::modeRead);
    CString line;
    const char* want[] = {"Width=42", "Scale=2.5", "", "last"};
    for (const char* w : want) {
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_STREQ(line, w);
    }
    // The end of the file shows in the return value alone: the empty third line also left an empty
    // text but returned true.
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
    EXPECT_FALSE(file.ReadString(line));
}

TEST(CStdioFile, LinesOfAnyLengthAndMixedEnds)
{
    std::string longLine(10000, 'x');
    longLine[4095] = '\r';  // a lone CR inside the line, at a read-buffer boundary
    // Only LF, with or without a CR before it, ends a line. The CRs in "mac\rend\r" are text, even
    // the one at the end of the file.
    WriteRaw("mixed.txt", longLine + "\r\nunix\nmac\rend\r");
    CStdioFile file("mixed.txt", CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(std::string(line), longLine);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "unix");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "mac\rend\r");
    EXPECT_FALSE(file.ReadString(line));
}

TEST(CStdioFile, ALineThatIsNotUtf8ReadsAsWindows1252)
{
    // The choice is made line by line. The first line is valid UTF-8 and stays as it is; in the
    // second, 0xFC and 0x80 are not, so they become the two bytes C3 BC and the three bytes E2 82
    // AC.
    WriteRaw("codes.txt", "Gr\xC3\xBCn\nGr\xFCn \x80\n");
    CStdioFile file("codes.txt", CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "Gr\xC3\xBCn");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "Gr\xC3\xBCn \xE2\x82\xAC");

    // The buffer form keeps the line end and is bounded; a character cut at the end stays UTF-8.
    file.SeekToBegin();
    // Room for four bytes and the terminator: "Gr" and the two bytes of the third letter fill it,
    // and "n\n" is left for the next call.
    char buffer[5];
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC");
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(buffer, "n\n");
    ASSERT_NE(file.ReadString(buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC");  // 0xFC read as 1252; what did not fit comes next
    char large[64];
    ASSERT_NE(file.ReadString(large, sizeof(large)), nullptr);
    EXPECT_STREQ(large, "n \xE2\x82\xAC\n");
    EXPECT_EQ(file.ReadString(large, sizeof(large)), nullptr);
}

TEST(CStdioFile, PositionsCountTheBytesOnDisk)
{
    WriteRaw("pos.txt", "ab\r\ncd\r\nef");
    CStdioFile file("pos.txt", CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    // "ab" and its CR LF take four bytes on disk, although the line returned has two.
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.GetLength(), 10u);
    file.Seek(8, CFile::begin);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "ef");
    // Six bytes before the end of ten is offset 4, the start of "cd".
    file.Seek(-6, CFile::end);
    // Zeroed and read with one byte to spare, so the text is terminated for the comparison.
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 7), 5u);  // "cd\nef": the CR is dropped in text mode
    EXPECT_STREQ(buffer, "cd\nef");
}

TEST(CStdioFile, BinaryModeKeepsBytes)
{
    {
        CStdioFile file("bin.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.WriteString("a\nb\r\n");
    }
    EXPECT_EQ(ReadRaw("bin.txt"), "a\nb\r\n");
    CStdioFile file("bin.txt", CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line, "a");
    ASSERT_TRUE(file.ReadString(line));
    // In binary mode LF still ends a line, but the CR before it is kept as text.
    EXPECT_STREQ(line, "b\r");
}

TEST(CStdioFile, WritesAppendWhenOpenedForWritingWithoutTruncation)
{
    WriteRaw("log.txt", "one\r\n");
    {
        CStdioFile file("log.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // The seek must not matter to the write that follows: opened for writing only, the file
        // takes "two" at its end instead of over "one".
        file.SeekToBegin();
        file.WriteString("two\n");
    }
    {
        CStdioFile file("log.txt", CFile::modeReadWrite);  // read and write: no append
        CString line;
        ASSERT_TRUE(file.ReadString(line));
        EXPECT_STREQ(line, "one");
        file.WriteString("TWO\n");  // at the position behind the line read
    }
    // The second write began at offset 5 and put five bytes, "TWO" and CR LF, exactly over the
    // "two" line.
    EXPECT_EQ(ReadRaw("log.txt"), "one\r\nTWO\r\n");
}

TEST(CStdioFile, MissingFileAndUnsupportedCalls)
{
    CStdioFile file;
    CFileException e;
    // With an exception object passed in, a failed open returns false and fills it. The same file
    // object can be opened again afterwards.
    EXPECT_FALSE(file.Open("absent.txt", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_STREQ(e.m_strFileName, "absent.txt");

    WriteRaw("x.txt", "x");
    ASSERT_TRUE(file.Open("x.txt", CFile::modeRead));
    try {
        file.LockRange(0, 1);
        FAIL() << "no exception";
    } catch (CNotSupportedException* ex) {
        // These exceptions are thrown as pointers, and the handler that ends one has to release it
        // with Delete.
        ex->Delete();
    }
}

}  // namespace
