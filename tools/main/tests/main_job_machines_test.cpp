// The main job's sample on the engravers of the later job classes and machines: engraved on the
// emulated machine through the job engine, the emulation TIFF equals the screened design by the
// main job's own check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/Path.h"
#include "testing/ports/LogLines.h"
#include "tools/main/MainJob.h"

namespace {

// Whether the log holds the texts in this order (others between them).
bool HoldsInOrder(const std::vector<std::string>& expected)
{
    size_t next = 0;
    for (const std::string& line : testing_support::LogLines())
        if (next < expected.size() && line == expected[next])
            ++next;
    return next == expected.size();
}

// The sample written on the device's data root, the TIFF of an earlier run gone.
void Prepare(const char* device)
{
    testing_support::SendLogToFile();
    ASSERT_TRUE(mainjob::SetUpDevice(device));
    std::filesystem::remove(win32::ToHostPath(mainjob::kEmulationTiff).path);
    std::string step;
    ASSERT_TRUE(mainjob::WriteSampleDesign(300, &step)) << step;
}

void ExpectTheScreenedDesign()
{
    const mainjob::Result check = mainjob::CheckOutput(2);
    EXPECT_EQ(check.status, mainjob::kEqual) << check.failedStep << " " << check.difference;
    EXPECT_EQ(check.lines, 600u);
    EXPECT_EQ(check.linePixels, 12753u);
}

// Each test leaves no machine behind.
class TarvoMainJobMachines : public testing::Test {
protected:
    ~TarvoMainJobMachines() override { TRVDEVIC_ClearMaschinenType(); }
};

// The multi-head engraver (type 20, 20 steps a row) runs the base job: the lens goes to the
// repeat position before the head homes, and the focus through the optics board.
TEST_F(TarvoMainJobMachines, TheMultiHeadEngraverEngravesTheScreenedSample)
{
    Prepare("KOX8002");
    const mainjob::Result engraved = mainjob::EngraveSampleDesign({}, {"KOX8002", 640.0, 1000});
    ASSERT_EQ(engraved.status, mainjob::kEqual) << engraved.failedStep << " " << engraved.lastError << " "
                                                << engraved.errorText;
    ExpectTheScreenedDesign();
    EXPECT_TRUE(HoldsInOrder({"Konstruktor CHwKox8000 ", "Konstruktor CEngTheFiles  ", "CHwKox8000 SetRapportPos ",
                              "CHwKox8000::SetEngrFokus ", "600 rows 12000 steps ", "Destruktor CEngTheFiles  "}));
    EXPECT_EQ(0u, testing_support::CountLines("Konstruktor CEngTheFilesKOR90xx_EL8000  "));
}

void SetKorLaserSetup(double maximum)
{
    // Cooling limits the emulated readings meet, and the laser power rule's entries.
    HDWSETUP_SetSetupValue(91, 0.1);
    HDWSETUP_SetSetupValue(92, 10.0);
    HDWSETUP_SetSetupValue(93, 24.0);
    HDWSETUP_SetSetupValue(111, maximum);
    HDWSETUP_SetSetupValue(112, 0);
    HDWSETUP_SetSetupValue(113, 80);
    HDWSETUP_SetSetupValue(115, 150);
    HDWSETUP_SetSetupValue(130, 300);
}

// The KOR9112 (type 38) runs the KOR90xx job with its cooling checks every 20th row.
TEST_F(TarvoMainJobMachines, TheKor90xxEngraverEngravesTheScreenedSample)
{
    Prepare("KOR9112_EL8000");
    SetKorLaserSetup(100);
    const mainjob::Result engraved = mainjob::EngraveSampleDesign({}, {"KOR9112_EL8000", 640.0, 100});
    ASSERT_EQ(engraved.status, mainjob::kEqual) << engraved.failedStep << " " << engraved.lastError << " "
                                                << engraved.errorText;
    ExpectTheScreenedDesign();
    EXPECT_TRUE(HoldsInOrder({"Konstruktor CEngTheFiles  ", "Konstruktor CEngTheFilesKOR90xx_EL8000  ",
                              "600 rows 12000 steps ", "Destruktor CEngTheFilesKOR90xx_EL8000  ",
                              "Destruktor CEngTheFiles  "}));
}

// The lens-focus engravers: the KOR9112R (type 41) through the KOR90xx job, its lens to the
// focus by controller commands and back to the repeat position before the final move, and the
// converted 7000-series machine (type 42) through the base job.
TEST_F(TarvoMainJobMachines, TheLensFocusEngraversEngraveTheScreenedSample)
{
    struct Case {
        const char* device;
        bool kor90xxJob;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"KOR9112R_EL8000", true,
         {"Konstruktor CHwKor91xxR ", "Konstruktor CEngTheFilesKOR90xx_EL8000  ", "CHwKor91xxR::SetEngrFokus 100 um ",
          "600 rows 6000 steps ", "Destruktor CEngTheFilesKOR90xx_EL8000  "}},
        // The converted machine goes to the focus with the repeat position's forward move.
        {"KOR7000R8000Upgr", false,
         {"Konstruktor CHwKor91xxR ", "Konstruktor CEngTheFiles  ", "CHwKor91xxR::SetCalibParam()",
          "LenseMove wanted 100   wrong Emulation ", "600 rows 6000 steps ", "Destruktor CEngTheFiles  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Prepare(c.device);
        SetKorLaserSetup(100);
        const size_t before = testing_support::LogLines().size();
        const mainjob::Result engraved = mainjob::EngraveSampleDesign({}, {c.device, 640.0, 100});
        ASSERT_EQ(engraved.status, mainjob::kEqual) << engraved.failedStep << " " << engraved.lastError << " "
                                                    << engraved.errorText;
        ExpectTheScreenedDesign();
        // This run's lines only: the job's lines in order, and no KOR90xx job on type 42.
        const std::vector<std::string> all = testing_support::LogLines();
        const std::vector<std::string> run(all.begin() + static_cast<long>(before), all.end());
        size_t next = 0;
        for (const std::string& line : run)
            if (next < c.lines.size() && line == c.lines[next])
                ++next;
        EXPECT_EQ(c.lines.size(), next);
        EXPECT_EQ(c.kor90xxJob ? 1 : 0, std::count(run.begin(), run.end(), "Konstruktor CEngTheFilesKOR90xx_EL8000  "));
        // The KOR90xx job takes the lens back to the repeat position after the rows.
        const auto rows = std::find(run.begin(), run.end(), "600 rows 6000 steps ");
        EXPECT_EQ(c.kor90xxJob, std::find(rows, run.end(), "LenseMove start ") != run.end());
        TRVDEVIC_ClearMaschinenType();
    }
}

TEST_F(TarvoMainJobMachines, AKor90xxWithoutAMaximumPowerEndsBeforeAnyRow)
{
    Prepare("KOR9112_EL8000");
    SetKorLaserSetup(0);
    const mainjob::Result engraved = mainjob::EngraveSampleDesign({}, {"KOR9112_EL8000", 640.0, 100});
    EXPECT_EQ(engraved.status, mainjob::kJobFailed);
    EXPECT_EQ(engraved.lastError, 4870u);
    EXPECT_FALSE(std::filesystem::exists(win32::ToHostPath(mainjob::kEmulationTiff).path)) << "no row out";
}

}  // namespace
