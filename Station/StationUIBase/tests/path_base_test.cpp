// CPathBase: split and rebuild, the file operations, numbered backups, and the bit helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Station/StationUIBase/PathBase.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "platform/win32/File.h"

namespace {

using station_test::DriveFile;
using station_test::ReadWhole;
using station_test::WriteWhole;

// Rows with a twist: a name without a dot is rebuilt with a bare one ("A" becomes "A."), a lone
// name gains ".\", and "C:NAME.EXT" gains a root backslash. With several dots the title stops at
// the first and the extension starts at the last, so "A.B.SEP" gives "A" and ".SEP".
TEST(PathBaseTest, SplitAndRebuild)
{
    struct Case {
        const char* path;
        // TRUE folds the whole path to upper case, and the drive, directory and other parts come
        // out folded too.
        BOOL upper;
        const char* full;
        const char* drive;
        const char* directory;
        const char* name;
        const char* extension;
        const char* title;
    } cases[] = {
        {"c:\\patt\\a.sep", TRUE, "C:\\PATT\\A.SEP", "C:", "C:\\PATT\\", "A.SEP", ".SEP", "A"},
        {"c:\\patt\\a.sep", FALSE, "c:\\patt\\a.sep", "c:", "c:\\patt\\", "a.sep", ".sep", "a"},
        {"C:\\PATT\\A", FALSE, "C:\\PATT\\A.", "C:", "C:\\PATT\\", "A.", ".", "A"},
        {"A.SEP", FALSE, ".\\A.SEP", "", ".\\", "A.SEP", ".SEP", "A"},
        {"C:\\PATT\\", FALSE, "C:\\PATT\\", "C:", "C:\\PATT\\", "", "", ""},
        {"C:\\PATT\\A.B.SEP", FALSE, "C:\\PATT\\A.B.SEP", "C:", "C:\\PATT\\", "A.B.SEP", ".SEP", "A"},
        {"c:/patt/x.tsc", TRUE, "C:/PATT/X.TSC", "C:", "C:/PATT/", "X.TSC", ".TSC", "X"},
        {"\\data\\f.txt", FALSE, "\\data\\f.txt", "", "\\data\\", "f.txt", ".txt", "f"},
        {"C:NAME.EXT", FALSE, "C:\\NAME.EXT", "C:", "C:\\", "NAME.EXT", ".EXT", "NAME"},
        {"", TRUE, "", "", "", "", "", ""},
    };
    // Streaming c.path into each check names the failing row, since the loop does not stop at a
    // failed EXPECT.
    for (const Case& c : cases) {
        CPathBase path(c.path, c.upper);
        EXPECT_STREQ(c.full, path.GetPath()) << c.path;
        EXPECT_STREQ(c.drive, path.GetDrive()) << c.path;
        EXPECT_STREQ(c.directory, path.GetDirectory()) << c.path;
        EXPECT_STREQ(c.name, path.GetFileName()) << c.path;
        EXPECT_STREQ(c.extension, path.GetExtension()) << c.path;
        EXPECT_STREQ(c.title, path.GetTitle()) << c.path;
        // A rebuild of a rebuilt path changes nothing.
        EXPECT_STREQ(c.full, static_cast<LPCTSTR>(path)) << c.path;
    }
}

TEST(PathBaseTest, EmptyClearAndAssignment)
{
    // The flag given here outlives the empty start: the later assignment of "c:\\a\\b.c" still
    // comes out in upper case.
    CPathBase path(TRUE);
    EXPECT_TRUE(path.IsEmpty());
    path = "c:\\a\\b.c";
    EXPECT_FALSE(path.IsEmpty());
    EXPECT_STREQ("C:\\A\\B.C", path.GetPathRef());
    path.Clear();
    EXPECT_TRUE(path.IsEmpty());
    // A null pointer is accepted and leaves an empty path.
    path.SetPath(nullptr);
    EXPECT_STREQ("", path.GetPath());
}

TEST(PathBaseTest, LongPartsAreKeptWhole)
{
    // Both parts are longer than the usual 260-character Windows path limit, so a split into fixed
    // buffers of that size would cut them and fail the comparisons below.
    const std::string name(300, 'n');
    const std::string directory(400, 'd');
    CPathBase path(("C:\\" + directory + "\\" + name + ".ext").c_str(), FALSE);
    EXPECT_EQ(name + ".ext", std::string(path.GetFileName()));
    EXPECT_EQ("C:\\" + directory + "\\", std::string(path.GetDirectory()));
    // The platform refuses such a name: the operations fail cleanly.
    EXPECT_FALSE(path.FileExists());
    // Delete answers TRUE because it reports whether the file is gone, and a file that cannot
    // exist is treated like a missing one.
    EXPECT_TRUE(path.Delete());
    EXPECT_EQ(0u, path.GetFileLength());
    EXPECT_FALSE(path.CreateNewFile());
}

TEST(PathBaseTest, FileExists)
{
    // The file is created with a lower-case name and queried in both cases, so the look-up has to
    // ignore case.
    WriteWhole(DriveFile('c', "patt/a.sep"), "x");
    struct Case {
        const char* path;
        // A directory counts as existing, and so does a wildcard pattern once at least one file
        // matches it; the empty path does not.
        BOOL exists;
    } cases[] = {
        {"C:\\PATT\\A.SEP", TRUE}, {"c:\\patt\\a.sep", TRUE}, {"C:\\PATT", TRUE}, {"C:\\PATT\\*.SEP", TRUE},
        {"C:\\PATT\\?.sep", TRUE}, {"C:\\PATT\\*.GRT", FALSE}, {"C:\\PATT\\B.SEP", FALSE}, {"", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.exists, CPathBase(c.path, FALSE).FileExists()) << c.path;
}

TEST(PathBaseTest, DeleteAndAttributes)
{
    WriteWhole(DriveFile('c', "d/f.txt"), "x");
    CPathBase file("C:\\D\\F.TXT", TRUE);
    EXPECT_TRUE(file.SetAttributes(FILE_ATTRIBUTE_READONLY));
    // Masking keeps the check independent of other attribute bits the file may carry.
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributes("C:\\D\\F.TXT") & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(file.Delete());  // read-only
    // The read-only bit has to be cleared first; Delete does not clear it by itself.
    EXPECT_TRUE(file.SetAttributes(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(std::filesystem::exists(DriveFile('c', "d/f.txt")));
    EXPECT_TRUE(file.Delete());  // a missing file counts as deleted
    // Unlike Delete, SetAttributes needs the file to be there.
    EXPECT_FALSE(file.SetAttributes(FILE_ATTRIBUTE_NORMAL));
    // An empty path is refused outright, which sets it apart from a path whose file is merely
    // missing.
    CPathBase empty(FALSE);
    EXPECT_FALSE(empty.Delete());
    EXPECT_FALSE(empty.Rename("C:\\X"));
}

TEST(PathBaseTest, BackupTakesTheFirstFreeNumber)
{
    // The backup name replaces the extension with a three-digit number. With 000 and 001 taken,
    // the log must move to 002.
    WriteWhole(DriveFile('c', "temp/trvserv.tsc"), "log");
    WriteWhole(DriveFile('c', "temp/TRVSERV.000"), "0");
    WriteWhole(DriveFile('c', "temp/TRVSERV.001"), "1");
    CPathBase::BackupExisting("c:\\temp\\trvserv.tsc");
    EXPECT_FALSE(std::filesystem::exists(DriveFile('c', "temp/trvserv.tsc")));
    EXPECT_EQ("log", ReadWhole(DriveFile('c', "temp/TRVSERV.002")));  // upper case
    // Earlier backups keep their contents; a new one does not push them along.
    EXPECT_EQ("0", ReadWhole(DriveFile('c', "temp/TRVSERV.000")));

    CPathBase::BackupExisting("c:\\temp\\missing.tsc");  // nothing to move
    CPathBase missing("c:\\temp\\missing.tsc", TRUE);
    missing.Backup();
    EXPECT_FALSE(std::filesystem::exists(DriveFile('c', "temp/MISSING.000")));
}

TEST(PathBaseTest, AFullSetOfBackupsLeavesTheFile)
{
    // This fills the numbers 000 to 998, all that Backup tries, so no free name is left for F.LOG.
    for (int n = 0; n < 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "full/F.%03d", n);
        WriteWhole(DriveFile('c', name), "");
    }
    WriteWhole(DriveFile('c', "full/F.LOG"), "kept");
    CPathBase file("C:\\FULL\\F.LOG", TRUE);
    file.Backup();
    EXPECT_EQ("kept", ReadWhole(DriveFile('c', "full/F.LOG")));
    // A new file cannot take its place without losing it.
    EXPECT_FALSE(file.CreateNewFile());
    // The contents are read again because a refused CreateNewFile must not have emptied the file
    // on the way.
    EXPECT_EQ("kept", ReadWhole(DriveFile('c', "full/F.LOG")));
}

TEST(PathBaseTest, RenameOntoAnExistingFileBacksItUpFirst)
{
    WriteWhole(DriveFile('c', "r/old.sep"), "old");
    WriteWhole(DriveFile('c', "r/new.sep"), "there");
    CPathBase file("C:\\R\\OLD.SEP", FALSE);
    // The existing target moves to NEW.000 before OLD.SEP takes its name, so neither content is
    // lost.
    EXPECT_TRUE(file.Rename("C:\\R\\NEW.SEP"));
    EXPECT_EQ("old", ReadWhole(DriveFile('c', "r/NEW.SEP")));
    EXPECT_EQ("there", ReadWhole(DriveFile('c', "r/NEW.000")));
    // The object keeps its old path after a rename. It still names OLD.SEP, which no longer
    // exists, so a second rename fails.
    EXPECT_FALSE(file.Rename("C:\\R\\OTHER.SEP"));  // gone now
}

TEST(PathBaseTest, LengthAndNewFiles)
{
    WriteWhole(DriveFile('c', "l/x.tsc"), std::string(1234, 'a'));
    CPathBase file("c:\\l\\x.tsc", TRUE);
    EXPECT_EQ(1234u, file.GetFileLength());
    // The old file is moved to X.000 and an empty one takes its place, which is why the length
    // drops from 1234 to 0 while the backup keeps 1234.
    EXPECT_TRUE(file.CreateNewFile());
    EXPECT_EQ(0u, file.GetFileLength());
    EXPECT_EQ(1234u, std::filesystem::file_size(DriveFile('c', "l/X.000")));

    // One missing level is created; two are not.
    CPathBase deeper("C:\\NEWDIR\\Y.TSC", TRUE);
    EXPECT_TRUE(deeper.CreateNewFile());
    EXPECT_TRUE(std::filesystem::exists(DriveFile('c', "NEWDIR/Y.TSC")));
    CPathBase tooDeep("C:\\NO\\SUCH\\Z.TSC", TRUE);
    EXPECT_FALSE(tooDeep.CreateNewFile());
    // A missing file also has length 0, so the length alone cannot tell it from an empty file.
    EXPECT_EQ(0u, tooDeep.GetFileLength());
    CPathBase empty(TRUE);
    EXPECT_FALSE(empty.CreateNewFile());
}

TEST(PathBaseTest, BitHelpers)
{
    // Bit numbers wrap at 32: 33 becomes bit 1, which gives the value 2.
    EXPECT_EQ(2u, SetBitInMask(33, 0));
    EXPECT_EQ(0x80000000u, SetBitInMask(31, 0));
    // Bits already in the mask stay set: 1 with bit 2 added is 1 + 4 = 5.
    EXPECT_EQ(5u, SetBitInMask(2, 1));
    EXPECT_TRUE(IsBitInMask(0, 3));
    EXPECT_TRUE(IsBitInMask(33, 2));
    // The mask 3 holds bits 0 and 1 only, so bit 2 is clear.
    EXPECT_FALSE(IsBitInMask(2, 3));
}

}  // namespace
