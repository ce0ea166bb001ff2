/*
 * Checks wildcard searches over a small folder, and what the finder reports when there is no
 * current match. FindFile starts a search, but the first FindNextFile makes the first match
 * current, and its result tells whether another follows. Names and attributes are read between
 * those calls, until Close ends the search.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/mfc/File.h"
#include "platform/mfc/FileFind.h"
#include "platform/win32/File.h"

namespace {

void Touch(const char* name, const char* text = "")
{
    CFile file(name, CFile::modeCreate | CFile::modeWrite);
    file.Write(text, static_cast<UINT>(std::char_traits<char>::length(text)));
}

TEST(CFileFind, ReportsEveryMatchWithItsPath)
{
    ASSERT_TRUE(CreateDirectory("C:\\Data", nullptr));
    ASSERT_TRUE(CreateDirectory("C:\\Data\\Sub.txt", nullptr));
    Touch("C:\\Data\\a.TXT", "12345");
    Touch("C:\\Data\\b.txt");
    Touch("C:\\Data\\c.dat");

    CFileFind finder;
    std::set<std::string> files, folders;
    for (BOOL more = finder.FindFile("c:\\data\\*.txt"); more;) {
        // The result is already FALSE when the last match becomes current, so the body still has
        // to handle that match before the loop ends.
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        std::string path(finder.GetFilePath());
        (finder.IsDirectory() ? folders : files).insert(path);
        if (finder.GetFileName() == "a.TXT") {
            EXPECT_EQ(finder.GetLength(), 5u);
            EXPECT_STREQ(finder.GetFileTitle(), "a");
            CTime written;
            EXPECT_TRUE(finder.GetLastWriteTime(written));
            EXPECT_GT(written.GetTime(), 0);
        }
    }
    // The folder keeps the pattern's spelling, as GetFullPathName gives it.
    EXPECT_EQ(files, (std::set<std::string>{"C:\\data\\a.TXT", "C:\\data\\b.txt"}));
    // A folder whose name fits the pattern is reported like a file; c.dat does not fit and appears
    // in neither set.
    EXPECT_EQ(folders, (std::set<std::string>{"C:\\data\\Sub.txt"}));
    EXPECT_STREQ(finder.GetRoot(), "C:\\data");
}

TEST(CFileFind, NoMatchAndNoSearch)
{
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile("nothing*.xyz"));
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_TRUE(finder.GetFileName().IsEmpty());
    EXPECT_FALSE(finder.IsDirectory());

    Touch("only.txt");
    ASSERT_TRUE(finder.FindFile("ONLY.TXT"));
    EXPECT_FALSE(finder.FindNextFile());  // the one match is current, none follows
    // Matching ignores case, while the reported name keeps the spelling it was created with.
    EXPECT_STREQ(finder.GetFileName(), "only.txt");
    EXPECT_FALSE(finder.IsReadOnly());
    finder.Close();
    EXPECT_TRUE(finder.GetFileName().IsEmpty());
}

}  // namespace
