// The install routine of the setup sheet: the copy command list and the device file set, and
// the start of the copy program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Station/hwconf32/InstallPropertySheet.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/DataRoot.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

namespace fs = std::filesystem;

using hwconf32_test::Store;
using hwconf32_test::Stored;

// The copy program's command list is a registry key although its name looks like that of an ini
// file. It holds the count in "Number" and the commands in "Command0" onwards.
constexpr const char* kCommands = "Software\\TarvoTrv\\filerelay.ini\\Commands";

std::string Command(const char* name) { return station_test::UserValue(kCommands, name).value_or("<missing>"); }

// Builds the expected box text from the message table, so the tests don't repeat the wording. Only
// the first "%s" is replaced, and a message without one comes back unchanged.
std::string Message(UINT id, const std::string& argument)
{
    char format[512] = {};
    TRVERROR_GetMessage(id, format, sizeof format);
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

class InstallTest : public hwconf32_test::SetupTest {
protected:
    // The sheet with the store object as its first page, as while the sheet is shown.
    void Install()
    {
        CInstallPropertySheet sheet;
        sheet.AddPage(&hwconf32::Store());
        hwconf32::RunInstall(sheet);
    }
    // Gives the host path behind a path on drive C, so Drive("CFG/...") and a stored
    // "C:\\CFG\\..." name the same place.
    static fs::path Drive(const std::string& relative) { return station_test::DriveFile('c', relative); }
};

TEST_F(InstallTest, WithoutARevolutionMinimumNothingIsWritten)
{
    // A minimum of "0" counts as not set. The section is that of the default device, as no Device
    // is stored.
    Store("Record Station", "RPMMin", "0");
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    Install();
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(Message(4870, "RPMMin"), boxes.Boxes()[0].text);
    // The missing value stops the routine before the command list is begun, so not even the
    // language command is there.
    EXPECT_EQ("<missing>", Command("Number"));
    EXPECT_EQ(0, hwconf32::PendingCopyCommands());
}

TEST_F(InstallTest, WithoutAConfigurationPathOnlyTheLanguageCommandIsWritten)
{
    Store("1GlobalSettings", "Language", "1");
    // The switch is turned off first because only then can the last check tell a switch that was
    // put back from one that was left on.
    hwconf32::SetWriteBackSwitch(FALSE);
    Install();
    EXPECT_EQ("1", Command("Number"));
    EXPECT_EQ("GERMAN\\*.*", Command("Command0"));
    // The pending count agrees with the "Number" value: one command, for the language files.
    EXPECT_EQ(1, hwconf32::PendingCopyCommands());
    EXPECT_FALSE(hwconf32::GetWriteBackSwitch()) << "the switch is put back";
}

TEST_F(InstallTest, TheDeviceFileSetIsCopiedIntoCurrent)
{
    // The stored path ends with a backslash, and the routine appends DeviceType and the device
    // name to it. The source is thus C:\CFG\DeviceType\Record Station, and the target is the
    // folder Current beside it.
    Store("Record Station", "Config9000Path", "C:\\CFG\\");
    station_test::WriteWhole(Drive("CFG/DeviceType/Record Station/unit.cfg"), "unit");
    station_test::WriteWhole(Drive("CFG/DeviceType/Record Station/heads/head1.txt"), "head");
    // An older file of the same name lies in the target, so the test also shows that the copy
    // replaces it.
    station_test::WriteWhole(Drive("CFG/DeviceType/Current/unit.cfg"), "old");
    Install();
    EXPECT_EQ("unit", station_test::ReadWhole(Drive("CFG/DeviceType/Current/unit.cfg")));
    EXPECT_EQ("head", station_test::ReadWhole(Drive("CFG/DeviceType/Current/heads/head1.txt")));
    // No language is stored here, and the command falls back to the English files.
    EXPECT_EQ("ENGLISH\\*.*", Command("Command0"));
}

TEST_F(InstallTest, AMissingDeviceFolderNamesTheSource)
{
    Store("Record Station", "Config9000Path", "C:\\CFG\\");
    Store("1GlobalSettings", "Language", "4");
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    Install();
    ASSERT_EQ(1u, boxes.Boxes().size());
    // The message names the source with its wildcard, just as the copy was asked for, and not only
    // the folder.
    EXPECT_EQ(Message(4890, "C:\\CFG\\DeviceType\\Record Station\\*.*"), boxes.Boxes()[0].text);
    EXPECT_EQ("SPANISH\\*.*", Command("Command0")) << "the command is written all the same";
}

TEST_F(InstallTest, ATooLongSourceCopiesNothing)
{
    // With 250 letters the full source is 283 characters long: 3 for the drive, 250 for the
    // folder, 12 for \DeviceType\, 14 for the device and 4 for the wildcard.
    const std::string folder(250, 'F');
    Store("Record Station", "Config9000Path", ("C:\\" + folder + "\\").c_str());
    // The file does exist, so it is the length and not a missing source that keeps the copy from
    // running.
    station_test::WriteWhole(Drive(folder + "/DeviceType/Record Station/unit.cfg"), "unit");
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    Install();
    ASSERT_EQ(1u, boxes.Boxes().size());
    const std::string source = "C:\\" + folder + "\\DeviceType\\Record Station\\*.*";
    // The message shows the first 254 characters, which here end exactly with the backslash after
    // the long folder name.
    EXPECT_EQ(Message(4890, source.substr(0, 254)), boxes.Boxes()[0].text);
    EXPECT_FALSE(fs::exists(Drive(folder + "/DeviceType/Current")));
}

// The copy program as the installation folder holds it: a script that notes its process group
// and then waits a while.
void InstallCopyProgram(const fs::path& folder, const fs::path& note)
{
    fs::create_directories(folder);
    const fs::path program = folder / "filerelay.exe";
    // The script writes the group number to a temporary name and then renames it, so WaitForFile
    // cannot meet a half-written note. The sleep of five seconds keeps the program running beyond
    // the three seconds allowed for the start call, which is how waiting for it would show.
    std::ofstream(program) << "#!/bin/sh\nps -o pgid= -p $$ | tr -d ' ' > '" << note.string() << ".tmp'\nmv '"
                           << note.string() << ".tmp' '" << note.string() << "'\nsleep 5\n";
    // Without the execute right the script could not be started at all.
    fs::permissions(program, fs::perms::owner_all);
}

bool WaitForFile(const fs::path& file)
{
    // 500 tries with pauses of 10 ms give the program about five seconds, and a note that comes
    // early ends the wait at once.
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(file);
}

TEST_F(InstallTest, TheCopyProgramStartsFromTheInstallationFolderInItsOwnGroup)
{
    const fs::path note = win32::DataRoot() / "copy-program-group";
    InstallCopyProgram(win32::InstallRoot(), note);
    // A program of the same name in the current directory is never run.
    const fs::path planted = win32::DataRoot() / "planted";
    InstallCopyProgram(fs::current_path(), planted);
    // The steady clock is not moved by changes of the system time, so the measured span is
    // reliable.
    const auto before = std::chrono::steady_clock::now();
    hwconf32::StartCopyProgram();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3)) << "not waited for";
    ASSERT_TRUE(WaitForFile(note));
    const std::string group = station_test::ReadWhole(note);
    // The line end belongs to the comparison because the script's tr removes spaces only and
    // leaves the newline of ps in the note.
    EXPECT_NE(std::to_string(getpgrp()) + "\n", group) << "a process group of its own";
    EXPECT_FALSE(fs::exists(planted));
}

TEST_F(InstallTest, AMissingCopyProgramIsOnlyLogged)
{
    // Removing a file that is not there is no error for fs::remove, so the test doesn't depend on
    // what ran before it.
    fs::remove(win32::InstallRoot() / "filerelay.exe");
    hwconf32::StartCopyProgram();  // one log line, no box (a box would fail the test)
    testing_support::ScriptedMessageBoxes boxes;
}

TEST_F(InstallTest, WithoutWindowsTheSheetIsACancelledOne)
{
    Store("1GlobalSettings", "Language", "3");
    // A default section is prepared so that a default copy, had one been made, would be visible in
    // the checks below.
    station_test::SetUserValue("Software\\TarvoTrv\\DefaultSettings\\KOR9100", "RPMMin", "300");
    // 2 is the value of IDCANCEL.
    EXPECT_EQ(2, HDWSETUP_ShowDialog(nullptr, 1));
    EXPECT_TRUE(hwconf32::GetWriteBackSwitch());
    HDWSETUP_CleanUpDLL();
    EXPECT_EQ("3", Stored("1GlobalSettings", "Language"));
    // Device has no stored value, and the clean-up after a cancelled sheet does not add one.
    EXPECT_EQ("<missing>", Stored("1GlobalSettings", "Device"));
    EXPECT_EQ("<missing>", Stored("KOR9100", "RPMMin")) << "no default copy";
    EXPECT_EQ("<missing>", Command("Number"));
}

}  // namespace
