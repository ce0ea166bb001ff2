// The settings store: a fresh profile, versions, load rules, setters, computed defaults,
// overlay factors, identity and failures.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include "Basic/APP/registryunit/tests/RegistryUnitTestSupport.h"
#include "platform/win32/File.h"
#include "platform/win32/Monitors.h"
#include "platform/win32/Profile.h"
#include "platform/win32/SystemInfo.h"

namespace {

using namespace registryunittest;

// Checks the settings store from both sides: through its interfaces and through the profile it
// writes. A typical test seeds values, lets a store load them, calls the group interfaces and
// reads the profile again. The order decides what a seed means: placed before a store is created
// it is input for the load, placed afterwards it is a foreign change that the next write of the
// group replaces. A second start is played by ReleaseSettings followed by CreateStore on the same
// host, which forces values to come from the profile and not from memory. Two failure tests work
// on an ini file instead, because it can be made read only.
constexpr const char* kServer = TARVO_REGISTRYUNIT_SERVER;
constexpr const char* kPlot = "Plott Output Parameter";
constexpr const char* kEngrave = "Engrave Output Parameter";
constexpr const char* kGeneral = "General Settings";
constexpr const char* kMemory = "Memory Settings";
constexpr const char* kPlugIn = "PlugIn Settings";
constexpr const char* kDevice = "Device Settings";
constexpr const char* kEdit = "Edit Settings";

// Reads in binary mode, so line ends are compared as they are. A file that cannot be opened gives
// an empty string, so a missing golden file shows up as a failed comparison with a filled dump.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole profile is compared as one text, so a missing, extra, renamed or reordered value fails
// as well as a wrong one. The host lives in an inner scope because the last check needs the
// profile as the release leaves it.
TEST(RegistryUnitFresh, AnEmptyProfileIsWrittenWholeWithTheDefaults)
{
    {
        FwFrameworkHost host(kServer);
        ASSERT_EQ(host.created, S_OK);
        const std::string dump = DumpProfile();
        const std::string golden = std::string(TARVO_REGISTRYUNIT_GOLDEN) + "/fresh_profile.txt";
        // With this variable set, the golden file is replaced before the comparison, which then
        // compares the dump with itself. Set it to accept a new layout and leave it unset for a
        // real check.
        if (getenv("TARVO_WRITE_GOLDEN"))
            std::ofstream(golden, std::ios::binary) << dump;
        EXPECT_EQ(dump, ReadFile(golden));
        // The scratch folder is made with the store.
        EXPECT_NE(GetFileAttributes("C:\\TEMP\\miraLUMEN"), INVALID_FILE_ATTRIBUTES);
    }
    // Releasing the store writes nothing but the emptied last used folder.
    EXPECT_EQ(ReadValue(kGeneral, "Last used Dir"), "sz:");
}

// Follows the registration from the keys to the class lookup, then uses the class factory to watch
// when the module may be unloaded.
TEST(RegistryUnitFresh, RegistrationNamesTheClassAndItsProgIds)
{
    FwFrameworkHost host(kServer);
    const std::string key = "CLSID\\{6C2C9342-B68C-4609-862D-2214BABA1D51}";
    // A null name reads the key's default value. The two failure texts differ, so a failed
    // comparison tells a missing key from a missing value.
    auto read = [](const std::string& path, const char* name) {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return std::string("<no key>");
        char buffer[512] = {};
        DWORD size = sizeof(buffer);
        LONG status = RegQueryValueEx(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(k);
        return status == ERROR_SUCCESS ? std::string(buffer) : std::string("<no value>");
    };
    EXPECT_EQ(read(key, nullptr), "OmbraRegistry Class");
    EXPECT_EQ(read(key + "\\ProgID", nullptr), "RegistryUnit.OmbraRegistry.1");
    EXPECT_EQ(read(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(read("RegistryUnit.OmbraRegistry\\CurVer", nullptr), "RegistryUnit.OmbraRegistry.1");
    CLSID byProgId{};
    EXPECT_EQ(CLSIDFromProgID(u"RegistryUnit.OmbraRegistry", &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_OmbraRegistry);
    // No aggregation.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_OmbraRegistry, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    IUnknown* made = nullptr;
    // A non-null outer object is a request for aggregation. The logger merely serves as some COM
    // object to pass; nothing is made, so there is nothing to release.
    EXPECT_EQ(factory->CreateInstance(host.logger, IID_IUnknown, reinterpret_cast<void**>(&made)),
              CLASS_E_NOAGGREGATION);
    // The module stays while an object or a lock of it lives.
    void* module = dlopen(kServer, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD finds the module that the host has loaded and does not load it anew. The handle
    // still counts as a reference, which dlclose gives back at the end.
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    // The factory and the host's store are both still held at the check above. S_OK is expected
    // once both are gone.
    factory.Release();
    host.ReleaseSettings();
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(module);
}

// ---- versions

struct VersionCase {
    const char* section;
    // The "Version" seeded before the start.
    int stored;
    // Whether the start changes anything in the dump of the whole profile.
    bool rewritten;
    int after;  // "Version" after start-up
};

// Seeds a section with nothing but a version and a marker, starts the store and compares the dumps
// taken before and after. The marker is a value the store does not know; it has to survive an
// upgrade too, so a rewrite may not clear the section first.
TEST(RegistryUnitVersions, EachGroupUpgradesOrKeepsItsSection)
{
    // The groups follow different rules. Edit goes from 200 to 210, and even 2147483647 is written
    // back as 210, while memory keeps a newer 212. Device at 99 and plug-in at 90 are left as they
    // are by the start; the next test shows that a setter raises them.
    const VersionCase cases[] = {
        {kEdit, 200, true, 210},    {kEdit, 210, false, 210},   {kGeneral, 200, true, 210},
        {kGeneral, 5, true, 210},   {kMemory, 200, true, 211},  {kMemory, 212, false, 212},
        {kDevice, 99, false, 99},   {kPlugIn, 90, false, 90},   {kPlot, 150, true, 210},
        {kEdit, 2147483647, true, 210},
    };
    FwFrameworkHost host(kServer);
    // The first start has filled the profile, so later starts have nothing to add outside the
    // section under test.
    host.ReleaseSettings();
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.stored));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProfileKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        // Several cases share a section, so values left by an earlier case are removed first.
        RegDeleteTree(key, c.section);
        RegCloseKey(key);
        SeedDword(c.section, "Version", static_cast<DWORD>(c.stored));
        SeedText(c.section, "Marker", "old");
        const std::string before = DumpProfile();
        {
            CComPtr<IGeneralSettings> store = host.CreateStore();
            ASSERT_TRUE(store);
            EXPECT_EQ(ReadVersion(c.section), c.after);
            EXPECT_EQ(ReadValue(c.section, "Marker"), "sz:old");
            // Taken while the store still lives, so that what its release writes does not count as
            // a rewrite.
            std::string after = DumpProfile();
            EXPECT_EQ(after != before, c.rewritten) << after;
        }
    }
}

// Old sections are not treated alike. Edit drops its stored values: opacity 7 becomes 100. General
// keeps font size 30 but resets line color 5 to 255, and memory keeps 9 shapes but resets 7 MB of
// free space to 500. Device and plug-in run on defaults in memory, and their sections stay
// untouched until a setter writes the group.
TEST(RegistryUnitVersions, OldSectionsGiveDefaultsAndNewerOnesKeepTheirVersion)
{
    SeedDword(kEdit, "Version", 200);
    SeedDword(kEdit, "Opacity", 7);
    SeedDword(kGeneral, "Version", 200);
    SeedDword(kGeneral, "Font Size", 30);
    SeedDword(kGeneral, "Line Color", 5);
    SeedDword(kMemory, "Version", 200);
    SeedDword(kMemory, "Number of shapes", 9);
    SeedDword(kMemory, "UndoRedo FreeSpace (MB)", 7);
    SeedDword(kDevice, "Version", 99);
    SeedDword(kDevice, "COM Port Nr", 4);
    SeedDword(kPlugIn, "Version", 90);
    SeedDword(kPlugIn, "OutgoingCOMCallTimeOut", 5);
    {
        FwFrameworkHost host(kServer);
        UINT opacity = 0;
        EXPECT_EQ(Group<IEditSettings>(host)->GetOpacity(&opacity), S_OK);
        EXPECT_EQ(opacity, 100u);
        int fontSize = 0;
        ULONG lineColor = 0;
        EXPECT_EQ(host.settings->GetFontSize(&fontSize), S_OK);
        EXPECT_EQ(host.settings->GetLineColor(&lineColor), S_OK);
        EXPECT_EQ(fontSize, 30);
        EXPECT_EQ(lineColor, 255u);
        // The reset value is in the profile without a setter call, so the start itself wrote it.
        EXPECT_EQ(ReadValue(kGeneral, "Line Color"), "dword:255");
        UINT shapes = 0, freeSpace = 0, minVirtual = 0;
        auto memory = Group<IMemorySettings>(host);
        memory->GetNrOfShapes(&shapes);
        memory->GetFreeSpaceForUndoRedo(&freeSpace);
        // Never seeded here, so the 500 expected below is the default for a missing value.
        memory->GetMinVirtualSpace(&minVirtual);
        EXPECT_EQ(shapes, 9u);
        EXPECT_EQ(freeSpace, 500u);
        EXPECT_EQ(minVirtual, 500u);
        USHORT port = 0;
        auto device = Group<IDeviceSettings>(host);
        device->GetCOMPortNr(&port);
        EXPECT_EQ(port, 1);
        EXPECT_EQ(ReadVersion(kDevice), 99);
        // The first setter writes the whole device group: the version goes from 99 to 100, and the
        // stored port 4 gives way to the 1 held in memory. A null type is accepted.
        EXPECT_EQ(device->SetSPMType(nullptr), S_OK);
        EXPECT_EQ(ReadVersion(kDevice), 100);
        EXPECT_EQ(ReadValue(kDevice, "COM Port Nr"), "dword:1");
        UINT timeOut = 0;
        auto plugIns = Group<IPlugInSettings>(host);
        plugIns->GetOutgoingCOMCallTimeOut(&timeOut);
        EXPECT_EQ(timeOut, 600u);
        EXPECT_EQ(ReadVersion(kPlugIn), 90);
        // The same for the plug-ins: one setter raises 90 to 100 and replaces the stored time-out
        // of 5 with the 600 in use.
        EXPECT_EQ(plugIns->SetNrOfPlugInToolbars(2), S_OK);
        EXPECT_EQ(ReadVersion(kPlugIn), 100);
        EXPECT_EQ(ReadValue(kPlugIn, "OutgoingCOMCallTimeOut"), "dword:600");
    }
}

// 212 is above the 211 that the store gives to an older memory section. The known values are read,
// and a setter writes the group without lowering the version or removing the unknown value, so a
// program that knows the newer layout still finds both.
TEST(RegistryUnitVersions, ANewerSectionIsReadWholeAndKeepsItsVersion)
{
    SeedDword(kMemory, "Version", 212);
    SeedDword(kMemory, "Minimal virtual space (MB)", 77);
    SeedDword(kMemory, "Future value", 1);
    FwFrameworkHost host(kServer);
    auto memory = Group<IMemorySettings>(host);
    UINT minVirtual = 0;
    memory->GetMinVirtualSpace(&minVirtual);
    EXPECT_EQ(minVirtual, 77u);
    EXPECT_EQ(memory->SetNrOfShapes(3), S_OK);
    EXPECT_EQ(ReadVersion(kMemory), 212);
    EXPECT_EQ(ReadValue(kMemory, "Number of shapes"), "dword:3");
    EXPECT_EQ(ReadValue(kMemory, "Future value"), "dword:1");
}

// ---- load rules

TEST(RegistryUnitLoad, StoredValuesAreReadByTheirRules)
{
    SeedDword(kDevice, "Version", 100);
    SeedDword(kDevice, "COM Port Nr", 65537);
    SeedDword(kEngrave, "Version", 210);
    // Too large for 16 bits. The low half is kept: 70000 - 65536 = 4464.
    SeedDword(kEngrave, "Raster Level", 70000);
    SeedDword(kEngrave, "Raster Correction", 5);
    // The count says 3 but the text holds two numbers. The count wins, and the third entry reads
    // as 0.
    SeedDword(kEngrave, "NrOfDefaultScreenCircumferences", 3);
    SeedText(kEngrave, "DefaultScreenCircumferences", "10 20");
    SeedDword(kGeneral, "Version", 210);
    // The low 16 bits of this number are the language, 7.
    SeedDword(kGeneral, "Language", 0x10007);
    SeedDword(kGeneral, "Configuration numbers", 3);
    // One character per flag, so "101" gives 1, 0, 1.
    SeedText(kGeneral, "Configuration Status", "101");
    // An impossible count must not drive the load: 8 factors come out, and one log line names the
    // value.
    SeedDword(kGeneral, "NrOfOverlayFactors", 2147483647);
    // The byte C3 opens a two-byte UTF-8 sequence that 28 cannot continue, so the text is invalid
    // and the font falls back to Arial. The space after the escape matters as well: without it, b,
    // a and d would be read as more hex digits.
    SeedText(kGeneral, "Font Name", "\xC3\x28 bad");
    SeedText(kGeneral, "Import resolution", "not a number");
    SeedDword(kPlugIn, "Version", 100);
    SeedDword(kPlugIn, "NrOfPlugIns", 4);
    // Two ids for a count of 4, so the last two read as 0.
    SeedText(kPlugIn, "PlugInIDs", "7 9");
    SeedDword(kMemory, "Version", 211);
    SeedText(kMemory, "ClipboardFileDirectory", "D:\\temp");
    FwFrameworkHost host(kServer);

    USHORT port = 0;
    Group<IDeviceSettings>(host)->GetCOMPortNr(&port);
    EXPECT_EQ(port, 1);

    auto engrave = Group<IEngraveOutputParamReg>(host);
    USHORT level = 0;
    _RasterCorr correction{};
    engrave->GetRasterLevel(&level);
    engrave->GetRasterCorrection(&correction);
    EXPECT_EQ(level, 4464);
    EXPECT_EQ(correction, RasterCorrRaster);
    USHORT count = 0;
    engrave->GetNrOfDefaultScreenCircum(&count);
    ASSERT_EQ(count, 3);
    const int expected[] = {10, 20, 0};
    for (USHORT i = 0; i < 3; ++i) {
        int value = -1;
        EXPECT_EQ(engrave->GetDefaultScreenCircumByNr(i, &value), S_OK);
        EXPECT_EQ(value, expected[i]);
    }
    int beyond = -1;
    // With three entries, index 3 is the first one refused. The error is then fetched through the
    // group's own face.
    EXPECT_EQ(engrave->GetDefaultScreenCircumByNr(3, &beyond), E_FAIL);
    EXPECT_EQ(ErrorOf(engrave), OMBRA_E_INDEX);
    // On load the stored 5 became RasterCorrRaster; the setter takes the same 5 as given and
    // writes it. The replacement belongs to the load alone.
    EXPECT_EQ(engrave->SetRasterCorrection(static_cast<_RasterCorr>(5)), S_OK);
    engrave->GetRasterCorrection(&correction);
    EXPECT_EQ(correction, 5);
    EXPECT_EQ(ReadValue(kEngrave, "Raster Correction"), "dword:5");

    USHORT lang = 0, sub = 0;
    host.settings->GetLanguage(&lang, &sub);
    EXPECT_EQ(lang, 7);
    // Neither 0 nor 1, so a flag the getter failed to write would not pass.
    char flag = -1;
    const char flags[] = {1, 0, 1};
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(host.settings->GetConfiguration(i, &flag), S_OK);
        EXPECT_EQ(flag, flags[i]);
    }
    // The largest UINT would be -1 in a signed comparison and so pass as below the count; it has
    // to be refused like other indexes past the end.
    EXPECT_EQ(host.settings->GetConfiguration(0xFFFFFFFFu, &flag), E_FAIL);
    EXPECT_EQ(ErrorOf(host.settings), OMBRA_E_INDEX);

    double factors[100] = {};
    int actual = 0;
    EXPECT_EQ(host.settings->GetOverlayFactors(100, &actual, factors), S_OK);
    EXPECT_EQ(actual, 8);
    int logged = 0;
    for (const auto& line : host.logger->Lines())
        logged += line.text.find("NrOfOverlayFactors") != std::string::npos;
    EXPECT_EQ(logged, 1);

    BSTR font = nullptr;
    host.settings->GetFontName(&font);
    EXPECT_EQ(Take(font), "Arial");
    double res = 0;
    host.settings->GetImportRes(&res);
    EXPECT_EQ(res, 10.0);

    auto plugIns = Group<IPlugInSettings>(host);
    // Preset to -1, to tell an id delivered as 0 from an entry left alone.
    int ids[4] = {-1, -1, -1, -1};
    UINT n = 0;
    plugIns->GetNrOfPlugIns(&n);
    EXPECT_EQ(n, 4u);
    plugIns->GetPlugInIDs(4, ids);
    EXPECT_EQ(ids[0], 7);
    EXPECT_EQ(ids[1], 9);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], 0);

    BSTR scratch = nullptr, clipboard = nullptr;
    auto memory = Group<IMemorySettings>(host);
    memory->GetScratchDir(&scratch);
    memory->GetClipboardFileDir(&clipboard);
    // A missing scratch folder takes the default one, not the root of the file system.
    EXPECT_EQ(Take(scratch), "C:\\TEMP\\miraLUMEN\\");
    EXPECT_EQ(Take(clipboard), "D:\\temp\\");
}

// With a count of 3 and the text "1", flag 0 is set and flags 1 and 2 read as 0, whatever may lie
// past the end of the text.
TEST(RegistryUnitLoad, ConfigurationStatusShorterThanTheCountClearsTheRest)
{
    SeedDword(kGeneral, "Version", 210);
    SeedDword(kGeneral, "Configuration numbers", 3);
    SeedText(kGeneral, "Configuration Status", "1");
    FwFrameworkHost host(kServer);
    const char flags[] = {1, 0, 0};
    for (UINT i = 0; i < 3; ++i) {
        char flag = -1;
        host.settings->GetConfiguration(i, &flag);
        EXPECT_EQ(flag, flags[i]) << i;
    }
}

// The folder is seeded and not set, so this covers the load; SetScratchDir has its own check among
// the setters.
TEST(RegistryUnitLoad, AStoredScratchFolderGetsItsClosingBackslash)
{
    SeedDword(kMemory, "Version", 211);
    SeedText(kMemory, "ScratchDirectory", "D:\\temp");
    FwFrameworkHost host(kServer);
    BSTR scratch = nullptr;
    Group<IMemorySettings>(host)->GetScratchDir(&scratch);
    EXPECT_EQ(Take(scratch), "D:\\temp\\");
}

// ---- bad input: the profile is edited by users and other programs

TEST(RegistryUnitBadInput, AValueOfTheWrongTypeReadsAsItsDefault)
{
    // The version is current, so a default seen below comes from the bad value and not from an
    // upgrade.
    SeedDword(kGeneral, "Version", 210);
    SeedText(kGeneral, "Font Size", "30");       // a number stored as text
    SeedDword(kGeneral, "Font Name", 5);         // a text stored as a number
    SeedText(kGeneral, "Monitor Width", "wide"); // a double that does not parse
    SeedText(kGeneral, "Pattern Dir", "\xC3\x28");  // not UTF-8
    SeedText(kEdit, "Version", "210");           // a version that is not a number: missing
    // A valid number that is lost all the same: it is the unreadable version that decides, and 7
    // gives way to 100.
    SeedDword(kEdit, "Opacity", 7);
    FwFrameworkHost host(kServer);
    int size = 0;
    host.settings->GetFontSize(&size);
    EXPECT_EQ(size, 16);
    BSTR text = nullptr;
    host.settings->GetFontName(&text);
    EXPECT_EQ(Take(text), "Arial");
    double width = 0, height = 0;
    host.settings->GetMonitorSize(&width, &height);
    EXPECT_EQ(width, 375.0);
    host.settings->GetPatternDir(&text);
    EXPECT_EQ(Take(text), "C:\\");
    int logged = 0;
    for (const auto& line : host.logger->Lines())
        logged += line.text.find("Pattern Dir") != std::string::npos;
    EXPECT_EQ(logged, 1);
    // The edit section counted as missing: written anew with the defaults.
    UINT opacity = 0;
    Group<IEditSettings>(host)->GetOpacity(&opacity);
    EXPECT_EQ(opacity, 100u);
    EXPECT_EQ(ReadValue(kEdit, "Version"), "dword:210");
    EXPECT_EQ(ReadValue(kEdit, "Opacity"), "dword:100");
}

// One section goes missing from an otherwise complete profile. The 30 disappears with it, and the
// next start writes the default 16 and the version again.
TEST(RegistryUnitBadInput, ASectionDeletedBetweenTwoRunsIsWrittenAgain)
{
    FwFrameworkHost host(kServer);
    ASSERT_EQ(host.settings->SetFontSize(30), S_OK);
    // Released before the deletion, because the release writes the last used folder into this same
    // section.
    host.ReleaseSettings();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProfileKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(key, kGeneral), ERROR_SUCCESS);
    RegCloseKey(key);
    CComPtr<IGeneralSettings> again = host.CreateStore();
    ASSERT_TRUE(again);
    int size = 0;
    again->GetFontSize(&size);
    EXPECT_EQ(size, 16);
    EXPECT_EQ(ReadVersion(kGeneral), 210);
    EXPECT_EQ(ReadValue(kGeneral, "Font Size"), "dword:16");
}

// Neither 0.1 nor 1/3 has an exact binary form, so the exact comparison fails if the stored text
// has too few digits; 17 significant ones are enough for a double. The second store makes sure
// that the values come from the profile.
TEST(RegistryUnitLoad, DoublesReadBackBitForBit)
{
    FwFrameworkHost host(kServer);
    EXPECT_EQ(host.settings->SetImportRes(0.1), S_OK);
    EXPECT_EQ(host.settings->SetPPMeasureTolerance(1.0 / 3.0), S_OK);
    host.ReleaseSettings();
    CComPtr<IGeneralSettings> again = host.CreateStore();
    ASSERT_TRUE(again);
    double res = 0, tolerance = 0;
    again->GetImportRes(&res);
    again->GetPPMeasureTolerance(&tolerance);
    EXPECT_EQ(res, 0.1);
    EXPECT_EQ(tolerance, 1.0 / 3.0);
}

// ---- setters

TEST(RegistryUnitSetters, ASetterRewritesItsWholeGroup)
{
    FwFrameworkHost host(kServer);
    auto edit = Group<IEditSettings>(host);
    SeedDword(kEdit, "Opacity", 1);  // a foreign change, overwritten with the value in memory
    EXPECT_EQ(edit->SetEmbossStart(5, -3), S_OK);
    EXPECT_EQ(ReadValue(kEdit, "Emboss start X"), "dword:5");
    // Stored as an unsigned DWORD; ReadValue shows it signed.
    EXPECT_EQ(ReadValue(kEdit, "Emboss start Y"), "dword:-3");
    EXPECT_EQ(ReadValue(kEdit, "Opacity"), "dword:100");

    auto engrave = Group<IEngraveOutputParamReg>(host);
    // The list starts as 574 and 640, so index 2 is one past its end and makes it grow to three.
    EXPECT_EQ(engrave->SetDefaultScreenCircumByNr(2, 700), S_OK);
    EXPECT_EQ(ReadValue(kEngrave, "DefaultScreenCircumferences"), "sz:574 640 700 ");
    EXPECT_EQ(engrave->SetNrOfDefaultScreenCircum(0), S_OK);
    EXPECT_EQ(ReadValue(kEngrave, "DefaultScreenCircumferences"), "sz:");
    // The list is empty now, so setting index 2 also creates entries 0 and 1, both as 0.
    EXPECT_EQ(engrave->SetDefaultScreenCircumByNr(2, 700), S_OK);
    EXPECT_EQ(ReadValue(kEngrave, "DefaultScreenCircumferences"), "sz:0 0 700 ");

    auto plugIns = Group<IPlugInSettings>(host);
    int ids[] = {7, 9, 12};
    EXPECT_EQ(plugIns->SetPlugInIDs(3, ids), S_OK);
    // A buffer shorter than the list gets the first two ids. A longer one gets the three that
    // exist and keeps -1 in the rest.
    int two[2] = {};
    plugIns->GetPlugInIDs(2, two);
    EXPECT_EQ(two[0], 7);
    EXPECT_EQ(two[1], 9);
    int five[5] = {-1, -1, -1, -1, -1};
    plugIns->GetPlugInIDs(5, five);
    EXPECT_EQ(five[2], 12);
    EXPECT_EQ(five[3], -1);
    EXPECT_EQ(five[4], -1);
    // Lowering the count also shortens the stored list from three ids to one.
    EXPECT_EQ(plugIns->SetNrOfPlugIns(1), S_OK);
    EXPECT_EQ(ReadValue(kPlugIn, "PlugInIDs"), "sz:7 ");

    EXPECT_EQ(host.settings->SetPPEditable(0), S_OK);
    EXPECT_EQ(ReadValue(kGeneral, "PP Flags"), "dword:0");
    EXPECT_EQ(host.settings->SetCloseSrcFileAuto(0), S_OK);
    // This call must not bring back a default for the flag that was just cleared.
    EXPECT_EQ(host.settings->SetDefaultColorModel(), S_OK);
    EXPECT_EQ(ReadValue(kGeneral, "Close source file automatically"), "dword:0");

    auto memory = Group<IMemorySettings>(host);
    // 300 is not a power of two and still comes back unrounded.
    EXPECT_EQ(memory->SetViewTileSize(512, 300), S_OK);
    int width = 0, height = 0;
    memory->GetViewTileSize(&width, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 300);
    // This setter changes the value in memory alone: the profile still holds 2 until
    // SetNrOfShapes, a setter of the same group, writes the 5 along with its own value.
    EXPECT_EQ(memory->SetPasteDialogSizeMode(5), S_OK);
    UINT mode = 0;
    memory->GetPasteDialogSizeMode(&mode);
    EXPECT_EQ(mode, 5u);
    EXPECT_EQ(ReadValue(kMemory, "Minimize paste dialog"), "dword:2");
    EXPECT_EQ(memory->SetNrOfShapes(4), S_OK);
    EXPECT_EQ(ReadValue(kMemory, "Minimize paste dialog"), "dword:5");

    // The folders end with their backslash, however they are given.
    CComBSTR folder(u"D:\\temp");
    EXPECT_EQ(memory->SetScratchDir(folder), S_OK);
    BSTR scratch = nullptr;
    memory->GetScratchDir(&scratch);
    EXPECT_EQ(Take(scratch), "D:\\temp\\");
    // A null out pointer is accepted here, whereas GetUnit refuses one.
    EXPECT_EQ(memory->GetScratchDir(nullptr), S_OK);
}

// ---- computed defaults

TEST(RegistryUnitDefaults, FilesFollowTheDataAndTemporaryFolders)
{
    // Fixes the processor count and the monitor layout, so the results do not depend on the
    // machine that runs the test.
    SetProcessorCountOverride(4);
    // One desktop of 2560 by 1024, which the store takes for two heads of 1280 side by side.
    SetMonitorProvider([] { return std::vector<RECT>{RECT{0, 0, 2560, 1024}}; });
    FwFrameworkHost host(kServer);
    CComBSTR data(u"D:\\Data");
    // Moving the data folder shows which files follow it: the image and the monitor profile go to
    // D:\Data, while the log stays in the temporary folder.
    ASSERT_EQ(host.settings->SetDataDir(data), S_OK);
    BSTR text = nullptr;
    host.settings->GetDefaultTempDir(&text);
    EXPECT_EQ(Take(text), "C:\\TEMP\\miraLUMEN\\");
    host.settings->GetDefaultLogName(&text);
    EXPECT_EQ(Take(text), "C:\\TEMP\\miraLUMEN\\miraLUMENLog.log");
    host.settings->GetDefaultUserImageFile(&text);
    EXPECT_EQ(Take(text), "D:\\Data\\UserImages.bmp");
    host.settings->GetDefaultMonitorProfileString(&text);
    EXPECT_EQ(Take(text), "D:\\Data\\Monitor.icm");

    // A display profile of the system wins.
    char system[MAX_PATH] = {};
    GetSystemDirectory(system, sizeof(system));
    CreateDirectory((std::string(system) + "/color").c_str(), nullptr);
    // The same getter gave the file in the data folder a moment ago, so it looks for the system's
    // file at the time of the call.
    std::ofstream(std::string(system) + "/color/Monitor.icm") << "icc";
    host.settings->GetDefaultMonitorProfileString(&text);
    EXPECT_EQ(Take(text), std::string(system) + "\\color\\Monitor.icm");

    // A thread count as set and as handed out with four processors: 0 and -1 become 4, 100 is
    // capped at 64, and 8 passes unchanged.
    struct ThreadCase {
        int stored;
        int effective;
    };
    for (ThreadCase c : {ThreadCase{0, 4}, ThreadCase{-1, 4}, ThreadCase{100, 64}, ThreadCase{8, 8}}) {
        host.settings->SetNrOfThreads(c.stored);
        int threads = 0;
        host.settings->GetNrOfThreads(&threads);
        EXPECT_EQ(threads, c.effective) << c.stored;
    }
    int defaultThreads = 0;
    host.settings->GetDefaultNrOfThreads(&defaultThreads);
    // The default is handed out as -1 itself, not as the 4 that GetNrOfThreads would make of it
    // here.
    EXPECT_EQ(defaultThreads, -1);

    char dual = 0;
    host.settings->IsDualHead(&dual);
    EXPECT_EQ(dual, 1);
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(host.settings->GetMonitorPosition(&x, &y, &w, &h), S_OK);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 1280);
    // The second head starts where the first one ends: x = 2560 / 2 = 1280, with the same width of
    // 1280.
    host.settings->SetDualHeadMonitor(1);
    EXPECT_EQ(host.settings->GetMonitorPosition(&x, &y, &w, &h), S_OK);
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    host.settings->SetDualHeadMonitor(2);
    EXPECT_EQ(host.settings->GetMonitorPosition(&x, &y, &w, &h), E_FAIL);
    EXPECT_EQ(ErrorOf(host.settings), OMBRA_E_INDEX);
    // The refused call left the position from the call before in place.
    EXPECT_EQ(x, 1280);
    // Both overrides would otherwise carry over into tests run later in the same process.
    SetMonitorProvider(nullptr);
    SetProcessorCountOverride(0);
}

// ---- overlay factors

TEST(RegistryUnitOverlay, FactorsAreHandedOutSetAndRefused)
{
    FwFrameworkHost host(kServer);
    // Far more room than there are factors, so the returned count has to say how many were filled
    // in.
    double factors[100] = {};
    int actual = 0;
    const double defaults[] = {100, 40, 16, 6.4, 2.56, 1.02, 0.4, 0.16};
    EXPECT_EQ(host.settings->GetOverlayFactors(100, &actual, factors), S_OK);
    ASSERT_EQ(actual, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(factors[i], defaults[i]);
    // With room for three, the count is what was copied and not the eight that exist.
    EXPECT_EQ(host.settings->GetOverlayFactors(3, &actual, factors), S_OK);
    EXPECT_EQ(actual, 3);

    double two[] = {50, 10};
    EXPECT_EQ(host.settings->SetOverlayFactors(2, two), S_OK);
    EXPECT_EQ(ReadValue(kGeneral, "NrOfOverlayFactors"), "dword:2");
    // The names count from 0, so this is the second factor. It is stored as text with leading
    // blanks, which the comparison includes.
    EXPECT_EQ(ReadValue(kGeneral, "OverlayFactor1"), "sz:                  10");

    // A negative count and a null array are refused with different errors, and the two factors set
    // before must survive both.
    EXPECT_EQ(host.settings->SetOverlayFactors(-1, two), E_FAIL);
    EXPECT_EQ(ErrorOf(host.settings), OMBRA_E_INVALIDVALUE);
    EXPECT_EQ(host.settings->SetOverlayFactors(2, nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(host.settings), OMBRA_E_NULLPOINTER);
    EXPECT_EQ(host.settings->GetOverlayFactors(100, &actual, factors), S_OK);
    EXPECT_EQ(actual, 2);
    EXPECT_EQ(factors[0], 50.0);

    // The defaults can still be asked for after other factors have been set.
    EXPECT_EQ(host.settings->GetDefaultOverlayFactors(100, &actual, factors), S_OK);
    EXPECT_EQ(actual, 8);
    EXPECT_EQ(factors[7], 0.16);
}

// ---- identity

TEST(RegistryUnitIdentity, GroupFacesShareTheStoresIdentity)
{
    // COM requires that asking any face of an object for IUnknown gives the same pointer, since
    // clients compare that pointer to recognise an object. The loop below asks this of the store
    // and its groups.
    FwFrameworkHost host(kServer);
    auto device = Group<IDeviceSettings>(host);
    CComPtr<ITDError> fromDevice, fromStore;
    EXPECT_EQ(device->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&fromDevice)), S_OK);
    EXPECT_EQ(host.settings->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&fromStore)), S_OK);
    EXPECT_EQ(fromDevice.p, fromStore.p);
    CComPtr<IEditSettings> edit;
    EXPECT_EQ(host.settings->QueryInterface(IID_IEditSettings, reinterpret_cast<void**>(&edit)), S_OK);
    // Two separate requests for a group give the same face, not a new one per call.
    EXPECT_EQ(edit.p, Group<IEditSettings>(host).p);

    CComPtr<IUnknown> identity;
    host.settings->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    // The temporaries from Group release their references at the end of this statement, so the raw
    // pointers count on the faces living as long as the store that the host holds.
    IUnknown* faces[] = {host.settings, Group<IPlotOutputParamReg>(host), Group<IEngraveOutputParamReg>(host),
                         Group<IExposeOutputParamReg>(host), Group<IMemorySettings>(host), Group<IPlugInSettings>(host),
                         device, edit};
    for (IUnknown* face : faces) {
        CComPtr<IUnknown> unknown;
        face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
        EXPECT_EQ(unknown.p, identity.p);
    }
    CComPtr<IUnknown> printer;
    EXPECT_EQ(host.settings->QueryInterface(com::GuidFromText(IIDTEXT_IExtendedPrinterSettings), reinterpret_cast<void**>(&printer)),
              E_NOINTERFACE);
}

// Walks a bare object through its states. Before Create succeeds it answers for its creation and
// error interfaces but hides the groups. A refused Create changes nothing and can be repeated;
// after a successful one the groups appear, and a further Create gives E_UNEXPECTED.
TEST(RegistryUnitIdentity, CreateChecksItsBlockAndRunsOnce)
{
    FwFrameworkHost host(kServer);
    CComPtr<IOmbraCreate> create;
    ASSERT_EQ(CoCreateInstance(CLSID_OmbraRegistry, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    CComPtr<IMemorySettings> memory;
    EXPECT_EQ(create->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), E_NOINTERFACE);
    OmbraRegistryCreateInfo info{0, host.app.get()};
    // The size is checked along with the block: the same block is refused with 8 and accepted with
    // its real size.
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), 8), E_FAIL);
    EXPECT_EQ(ErrorOf(create), OMBRA_E_INVALIDVALUE);
    EXPECT_EQ(create->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), E_NOINTERFACE);
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), S_OK);
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), E_UNEXPECTED);
    EXPECT_EQ(create->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
}

// ---- failures

TEST(RegistryUnitFailures, ARefusedWriteIsReportedAndTheValueStaysInMemory)
{
    FwFrameworkHost host(kServer, "");
    ASSERT_EQ(host.created, S_OK);
    char windows[MAX_PATH] = {};
    GetWindowsDirectory(windows, sizeof(windows));
    // This host keeps its settings in this ini file and not under the registry key, so the
    // read-only attribute can make a write fail.
    const std::string ini = std::string(windows) + "/FwHost";
    const std::string before = [&] {
        std::ifstream in(ini, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    // If the start had written nothing, the final comparison would hold for two empty texts and
    // prove nothing.
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(SetFileAttributes(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    // The write fails and the call says so, yet the new unit stays in memory, as GetUnit shows
    // below. The caller sees an error and a changed value together.
    EXPECT_EQ(host.settings->SetUnit(LengthUnit_inch), E_FAIL);
    CComPtr<ITDError> errors;
    host.settings->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors));
    int error = 0;
    EXPECT_EQ(errors->GetError(&error), S_OK);
    EXPECT_EQ(error, 0x1069);
    _TDComError record{};
    // Taking the record also clears it, so the second GetAllInfo gives E_POINTER. The string in
    // the record belongs to the caller, who frees it.
    EXPECT_EQ(errors->GetAllInfo(&record), S_OK);
    EXPECT_STREQ(record.szSourceFileName, "GeneralSettings.cpp");
    SysFreeString(record.bstrLangIndependant);
    EXPECT_EQ(errors->GetAllInfo(&record), E_POINTER);
    _ELengthUnit unit{};
    host.settings->GetUnit(&unit);
    EXPECT_EQ(unit, LengthUnit_inch);
    std::ifstream in(ini, std::ios::binary);
    std::stringstream after;
    after << in.rdbuf();
    EXPECT_EQ(after.str(), before);
    // Writable again before the host goes, since releasing a store writes too.
    SetFileAttributes(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(RegistryUnitFailures, AFailedStartLeavesTheStoredSettingsAlone)
{
    // This host does not make a store of its own, so the file can be prepared before the one under
    // test starts.
    FwFrameworkHost host(kServer, "", false);
    char windows[MAX_PATH] = {};
    GetWindowsDirectory(windows, sizeof(windows));
    const std::string ini = std::string(windows) + "/FwHost";
    // Stored general settings, and an old plot section, which the start rewrites first, on a
    // profile that refuses writes.
    ASSERT_TRUE(WritePrivateProfileString(kGeneral, "Version", "210", "FwHost"));
    ASSERT_TRUE(WritePrivateProfileString(kGeneral, "Font Size", "30", "FwHost"));
    ASSERT_TRUE(WritePrivateProfileString(kPlot, "Version", "100", "FwHost"));
    ASSERT_TRUE(SetFileAttributes(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    CComPtr<IOmbraCreate> create;
    ASSERT_EQ(CoCreateInstance(CLSID_OmbraRegistry, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    OmbraRegistryCreateInfo info{0, host.app.get()};
    // The start fails at the plot section, before the stored font size has been read.
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 0x1069);
    // Writable again before the store goes: the general group, never loaded, writes nothing.
    ASSERT_TRUE(SetFileAttributes(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
    // This is the moment of risk: a store that wrote its general group here would put the default
    // 16 over the stored 30.
    create.Release();
    EXPECT_EQ(GetPrivateProfileInt(kGeneral, "Font Size", -1, "FwHost"), 30u);
}

TEST(RegistryUnitFailures, AFolderThatDoesNotConvertIsRefused)
{
    FwFrameworkHost host(kServer);
    // D800 is the first half of a surrogate pair, and x is not a second half, so the text has no
    // valid UTF-8 form.
    const char16_t lone[] = {u'D', u':', 0xD800, u'x', 0};
    CComBSTR bad(lone);
    EXPECT_EQ(host.settings->SetDataDir(bad), E_FAIL);
    EXPECT_EQ(ErrorOf(host.settings), 9);
    // Unlike after a failed write, the old folder stays both in memory and in the profile: the
    // text is refused before anything changes.
    BSTR text = nullptr;
    host.settings->GetDataDir(&text);
    EXPECT_EQ(Take(text), "C:\\");
    EXPECT_EQ(ReadValue(kGeneral, "Data Dir"), "sz:C:\\");
    // A null out pointer is record 7.
    EXPECT_EQ(host.settings->GetUnit(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(host.settings), OMBRA_E_NULLPOINTER);
}

}  // namespace
