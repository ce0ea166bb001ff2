// CFileIO: construction, open and close, temporary closes, the float checks and the separation
// header check.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>

#include "Station/TrvFle32/Sep7000File.h"
#include "Station/TrvFle32/tests/FileTest.h"

namespace {

using namespace trvfle_test;
using testing_support::CountLines;
using testing_support::SepFixture;

// Exercises CFileIO as an object built from a file name, and again through the exported handle
// calls that end in a CSep7000File. The direct tests never need a full header. The table test
// writes a fixture to disk, opens it with a parameter set and looks at the header as the checks
// left it. Log lines are counted, so a message written twice fails just like a missing one.
class FileIOTest : public FileTest {};

// No file is written or opened here, so type, depth and validity must come from the name alone.
// Without a name the object keeps a placeholder name, type -1 and no overview buffer.
TEST_F(FileIOTest, ConstructionByName)
{
    CFileIO unnamed;
    EXPECT_EQ(unnamed.GetFiletype(), -1);
    EXPECT_EQ(unnamed.GetOverviewBuffer(), nullptr);
    EXPECT_EQ(unnamed.IsValid(), 0);
    EXPECT_EQ(unnamed.GetTRVFileName(), "NONAME.NON");
    CFileIO sep("x.sep");
    EXPECT_EQ(sep.GetFiletype(), 0);
    EXPECT_EQ(sep.GetBitsPerPixel(), 1);
    EXPECT_EQ(sep.IsValid(), 1);
    EXPECT_EQ(sep.GetOverviewBuffer()->GetSize(), CFileIO::kOverviewBufferBytes);
    EXPECT_EQ(sep.GetMachineGroup(), 2);
    EXPECT_EQ(sep.GetSchablonenanzahl(), 2);
    EXPECT_EQ(sep.GetSchablonenindexEx(), 1u);
}

TEST_F(FileIOTest, TemporaryClosesAndReopens)
{
    testing_support::WriteDesignFile("C:\\T.SEP", std::vector<uint8_t>(1000, 1));
    CFileIO file("C:\\T.SEP");
    ASSERT_EQ(file.OpenTRV(0), 1);
    // A position other than 0 lets the check after TempOpen tell a restored position from a
    // freshly opened file.
    file.Seek(123, CFile::begin);
    EXPECT_EQ(file.TempClose(), 1);
    EXPECT_EQ(file.TempClose(), 1);  // closed already: counts nothing
    EXPECT_EQ(file.GetTempClosedCounter(), 1);
    EXPECT_EQ(file.TempOpen(), 1);
    EXPECT_EQ(file.GetPosition(), 123u);
    EXPECT_EQ(file.GetTempClosedCounter(), 0);
    EXPECT_EQ(file.CloseTRV(), 1);
    // A reopen without a temporary close opens the file and reports failure.
    EXPECT_EQ(file.TempOpen(), 0);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(CountLines("Error in TempOpen, m_wTempClosedCounter isn't closed"), 1u);
    CFileIO missing("C:\\NONE.SEP");
    // Cleared first, so that 1020 can only come from the failing open below.
    ClearError();
    EXPECT_EQ(missing.OpenTRV(1), 0);
    EXPECT_EQ(LastError(), 1020u);
    EXPECT_EQ(CountLines("Error in OpenTRV File: C:\\NONE.SEP"), 1u);
}

// CheckTheFloat corrects the value in place. A value out of range is set to the nearer limit and
// gives 0: -5 against 5 to 100 becomes 5. An infinite value becomes 0 but still gives 1.
TEST_F(FileIOTest, TheFloatCheck)
{
    CFileIO file("a.sep");
    float value = -12.5f;
    EXPECT_EQ(file.CheckTheFloat("f", &value, -FLT_MAX, FLT_MAX), 1);
    EXPECT_EQ(value, -12.5f);
    value = -5.0f;
    EXPECT_EQ(file.CheckTheFloat("fResx", &value, 5.0f, 100.0f), 0);
    EXPECT_EQ(value, 5.0f);
    value = INFINITY;
    // The result 1 is the same as for a good value, so only this flag tells that the value was
    // replaced.
    bool replaced = false;
    EXPECT_EQ(file.CheckTheFloat("g", &value, -FLT_MAX, FLT_MAX, &replaced), 1);
    EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(CountLines("Illegal Float: inf found in CheckTheFloat"), 1u);
}

// One fixture file a case, read through the exports.
struct HeaderCase {
    const char* what;
    std::function<void(SepFixture&)> setUp;
    PARAMETERSET set;
    // Gets the handle for values read through the exports and the header for the fields
    // themselves.
    std::function<void(HTRV, const SepHeader&)> check;
    // Log texts that must each appear exactly once.
    std::vector<std::string> lines;
    std::vector<std::string> absent;
};

TEST_F(FileIOTest, HeaderChecks)
{
    const HeaderCase cases[] = {
        {"fResx 120",
         [](SepFixture& f) { f.resX = 120; },
         0,
         [](HTRV, const SepHeader& h) { EXPECT_EQ(h.fResx, 100.0f); },
         {"Parameter fResx in CheckTheFloat was 120.000000, changed to 100.000000"},
         {}},
        {"fResx -5",
         [](SepFixture& f) { f.resX = -5; },
         0,
         [](HTRV, const SepHeader& h) { EXPECT_EQ(h.fResx, 5.0f); },
         {"Parameter fResx in CheckTheFloat was -5.000000, changed to 5.000000"},
         {"Illegal Float: -5.000000 found in CheckTheFloat"}},
        {"fStartDeltaX -12.5",
         [](SepFixture& f) {
             f.flags = 2 | 8;
             // A negative offset has to pass unchanged and leave the plotter data valid, unlike
             // fResx, whose lower limit is 5.
             f.startDeltaX = -12.5f;
             f.plotterValid = 1;
             f.plottedHeight = f.plottedWidth = 100;
             f.plotResolution = 40;
             f.plotSpeed = 18;
         },
         2,
         [](HTRV h, const SepHeader& header) {
             double offset = 0;
             TRVFILE_GetParameter(h, 43, offset);
             EXPECT_EQ(offset, -12.5);
             EXPECT_EQ(header.plotterDataValid, 1);
             EXPECT_EQ(TRVFILE_GetValid(h, 49), 1);
         },
         {},
         {}},
        {"fCutspeed NaN",
         [](SepFixture& f) {
             // A quiet NaN in IEEE single precision, copied as bits.
             const uint32_t bits = 0x7FC00000u;
             std::memcpy(&f.cutSpeed, &bits, 4);
             f.engraverValid = 1;
         },
         0,
         [](HTRV, const SepHeader& h) {
             // The NaN becomes 0 and also takes down the engraver mark that the fixture had set to
             // 1.
             EXPECT_EQ(h.fCutspeed, 0.0f);
             EXPECT_EQ(h.engraverDataValid, 0);
         },
         {"Illegal Float: nan found in CheckTheFloat"},
         {}},
    };
    int file = 0;
    for (const HeaderCase& c : cases) {
        SepFixture f;
        f.rows = PatternPackedRows();
        c.setUp(f);
        // Each case gets its own file name, H0, H1 and so on, so none reads the file of an earlier
        // one.
        const std::string name = "C:\\H" + std::to_string(file++) + ".SEP";
        testing_support::WriteDesignFile(name, f.Bytes());
        HTRV h = TRVFILE_GetHandle(name.c_str());
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, c.set), 1) << c.what;
        c.check(h, static_cast<CSep7000File*>(trvfle::FindFile(h))->Header());
        for (const std::string& line : c.lines)
            EXPECT_EQ(CountLines(line), 1u) << c.what << ": " << line;
        for (const std::string& line : c.absent)
            EXPECT_EQ(CountLines(line), 0u) << c.what << ": " << line;
        TRVFILE_DeleteHandle(h);
    }
}

// One header, two verdicts: the .sep object refuses it and the .grt object passes it, so the
// outcome depends on the object's type.
TEST_F(FileIOTest, TheHeaderCheckOfOtherFormats)
{
    SepHeader header;
    header.dwPixelX = 10;
    header.dwPixelY = 70000;
    header.fResx = header.fResy = 10;
    CFileIO separation("a.sep");
    CFileIO grey("a.grt");
    EXPECT_EQ(separation.CheckSepHeader(&header), 0);
    EXPECT_EQ(grey.CheckSepHeader(&header), 1);
}

}  // namespace
