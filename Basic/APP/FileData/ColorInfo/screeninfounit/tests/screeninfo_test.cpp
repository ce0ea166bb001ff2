// One screen: construction with its three sets and the settings defaults, names, shade flags,
// packages, the base colour, and the calls it passes to its current set.
#include <gtest/gtest.h>

#include <functional>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/ScreenInfoTestSupport.h"
#include "Defines/TypeLibModules.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

using namespace screeninfotest;

// Registers the server module and then reads the registry back, so the test covers what
// registration wrote and not just its return code. The expected text is the default value of the
// library's "1.0" key.
TEST(ScreenInfoRegistration, TheModuleRegistersItsTypeLibrary)
{
    ScreenHost host;
    ASSERT_EQ(com::RegisterServerModule(TARVO_SCREENINFO_SERVER), S_OK);
    const std::string key = "TypeLib\\" + com::GuidToString(LIBID_SCREENINFOUNITLib) + "\\1.0";
    HKEY opened = nullptr;
    // A failed open ends the test here, because the query and the close below need a valid handle.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    char buffer[128] = {};
    DWORD size = sizeof(buffer);
    // A null value name asks for the key's default value. The buffer starts as zeros and size
    // holds its length in bytes, so the text compared below is terminated.
    EXPECT_EQ(RegQueryValueEx(opened, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    EXPECT_STREQ(buffer, "ScreenInfoUnit 1.0 Type Library");
}

TEST(ScreenInfoConstruction, FlagsAndPackagesOfANewScreen)
{
    ScreenHost host;
    // With kNoModel the screen starts without a package entry, so Packages() is empty and package
    // 0 answers 0xFFFF.
    auto screen = host.Make(3, 256, CScreenInfo::kNoModel);
    ASSERT_TRUE(screen);
    // Shade 0 starts unprotected and unmarked, every other shade starts on. For 256 shades the
    // full array is one 0 and 255 ones; without the transparent shade it is 255 ones, because the
    // array then begins at shade 1.
    std::vector<char> expected(256, 1);
    expected[0] = 0;
    EXPECT_EQ(ProtectOf(*screen), expected);
    EXPECT_EQ(MarkOf(*screen), expected);
    EXPECT_EQ(ProtectOf(*screen, false), std::vector<char>(255, 1));
    EXPECT_TRUE(screen->Packages().empty());
    EXPECT_EQ(screen->GetImageModelPosition(0), 0xFFFF);
    EXPECT_TRUE(screen->IsSelectedForPrinting());
    EXPECT_FALSE(screen->GetPPApproved());
    EXPECT_EQ(screen->GetPPStatus(), ePPCorrect);
    EXPECT_EQ(NameOf(*screen), "");
    host.End(screen);

    // A real model position puts the screen into package 0 from the start: model 3 is read back
    // for that package. Two shades give the smallest mixed array, {0, 1}.
    auto inPackage = host.Make(4, 2, 3);
    ASSERT_TRUE(inPackage);
    EXPECT_EQ(inPackage->GetImageModelPosition(0), 3);
    EXPECT_EQ(ProtectOf(*inPackage), (std::vector<char>{0, 1}));
    host.End(inPackage);
}

// Replaces the set class with a recording one, so that each set a new screen creates can be
// inspected, including the arguments it was created with. Registration has to come before Make,
// because the sets are created while the screen is constructed.
TEST(ScreenInfoConstruction, SetsAreCreatedEngravePlotExposeWithTheScreensValues)
{
    ScreenHost host;
    CComPtr<RecordingOutputParamClass> sets = RecordingOutputParamClass::Make();
    ASSERT_EQ(sets->Register(), S_OK);
    auto screen = host.Make(7, 4096, 1);
    ASSERT_TRUE(screen);
    ASSERT_EQ(sets->made.size(), 3u);
    // The index links three things: the creation order in made, the mode passed to the set and the
    // device whose slot holds it. Index 0 is the engraver, 1 the plotter, 2 the exposer.
    const uint16_t modes[3] = {OUTPUTPARAM_ENGRAVE, OUTPUTPARAM_PLOT, OUTPUTPARAM_EXPOSE};
    const int devices[3] = {DeviceEngraver, DevicePlotter, DeviceExposer};
    for (int i = 0; i < 3; ++i) {
        const OutputParamCreateInfo& info = sets->made[i]->created;
        EXPECT_EQ(info.usMode, modes[i]);
        EXPECT_EQ(info.usScreenNr, 7);
        EXPECT_EQ(info.usGraphSize, 4096);
        // The casts choose the exact interface before comparing. One object can have a different
        // address for each interface it implements, so an uncast comparison would not show which
        // pointer was passed.
        EXPECT_EQ(info.pIPattern, static_cast<IPattern*>(host.pattern));
        EXPECT_EQ(info.pIOwnerObserving, static_cast<IObserving*>(screen.get()));
        EXPECT_EQ(info.pIOwnerSink, static_cast<IObserverSink*>(screen.get()));
        EXPECT_EQ(SetOf(*screen, devices[i]).p, static_cast<IOutputParam*>(sets->made[i]));
    }
    host.End(screen);
    // The recorder still holds the sets after the screen has ended, so their last call can be read
    // here. It must be Destroy(), which shows that ending the screen also shuts down its sets.
    for (auto& set : sets->made)
        EXPECT_EQ(set->calls.back(), "Destroy()");
    EXPECT_EQ(sets->Revoke(), S_OK);
}

// Makes a new screen for each output device and checks that type and mesh come from that device's
// settings group. The device is set before Make, because the screen takes over the settings when
// it is constructed and is not told its device afterwards.
TEST(ScreenInfoConstruction, ScreenTypeAndMeshComeFromTheDevicesSettingsGroup)
{
    struct Case {
        _OutputDevice device;
        _ScreenType type;
        UINT mesh;
    } cases[] = {{DevicePlotter, ScreenLack, 80}, {DeviceEngraver, ScreenGalvano, 125}, {DeviceExposer, ScreenFlat, 305}};
    ScreenHost host;
    FwSettingsStore& store = *host.design.host.store;
    CComPtr<IPlotOutputParamReg> plot = store.Group<IPlotOutputParamReg>();
    CComPtr<IEngraveOutputParamReg> engrave = store.Group<IEngraveOutputParamReg>();
    CComPtr<IExposeOutputParamReg> expose = store.Group<IExposeOutputParamReg>();
    ASSERT_TRUE(plot && engrave && expose);
    for (const Case& c : cases) {
        ASSERT_EQ(store.settings->SetOutputDevice(c.device), S_OK);
        // The device's group gets the case's values, the other two values of their own.
        auto put = [&](auto& group, _OutputDevice device, _ScreenType otherType, UINT otherMesh) {
            const bool own = device == c.device;
            EXPECT_EQ(group->SetScreenType(own ? c.type : otherType), S_OK);
            EXPECT_EQ(group->SetScreenMesh(own ? c.mesh : otherMesh), S_OK);
        };
        // The other groups get the meshes 1, 2 and 3, which no case uses. Reading the wrong group
        // therefore shows in the mesh even where the screen types agree, as for the plotter case
        // and the exposer's ScreenLack.
        put(plot, DevicePlotter, ScreenFlat, 1);
        put(engrave, DeviceEngraver, ScreenFlat, 2);
        put(expose, DeviceExposer, ScreenLack, 3);
        auto screen = host.Make(1, 256);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->GetDevice(), c.device);
        EXPECT_EQ(screen->GetScreenType(), c.type);
        EXPECT_EQ(screen->GetMesh(), c.mesh);
        host.End(screen);
    }
}

// Construction fails only after the three sets exist, so the constructor has to undo its own work:
// the destructor of a half-built object does not run. The test checks this first with recording
// sets, then with the real ones.
TEST(ScreenInfoConstruction, AnUnknownSettingsDeviceFailsAndLeavesNoSetBehind)
{
    ScreenHost host;
    ASSERT_EQ(host.design.host.store->settings->SetOutputDevice(static_cast<_OutputDevice>(5)), S_OK);
    CComPtr<RecordingOutputParamClass> recording = RecordingOutputParamClass::Make();
    ASSERT_EQ(recording->Register(), S_OK);
    EXPECT_EQ(Thrown([&] { CScreenInfo screen(host.pattern, 1, 256, 0); }), SCREENINFO_E_NODEVICE);
    ASSERT_EQ(recording->made.size(), 3u);
    for (auto& set : recording->made) {
        // Release returns the count that remains, so the AddRef and Release pair reads the count
        // without changing it. One is the recorder's own reference; a higher number means somebody
        // else still holds the set.
        set.p->AddRef();
        EXPECT_EQ(set.p->Release(), 1u) << "the screen still holds a set";
        EXPECT_EQ(set->calls.back(), "Destroy()");
    }
    EXPECT_EQ(recording->Revoke(), S_OK);

    // With the real sets: no registration of a set with the pattern or the screen is left.
    const int before = host.design.host.observer->Registrations();
    // The recording class is revoked by now, so this attempt creates real sets. Those register
    // with observers, and an unchanged number of registrations shows that the failed construction
    // withdrew its own.
    EXPECT_EQ(Thrown([&] { CScreenInfo screen(host.pattern, 1, 256, 0); }), SCREENINFO_E_NODEVICE);
    EXPECT_EQ(host.design.host.observer->Registrations(), before);
}

TEST(ScreenInfoConstruction, WithoutAPatternTheSlotsStayEmpty)
{
    ScreenHost host;
    auto screen = host.Make(2, 256, 0, false);
    ASSERT_TRUE(screen);
    // The pointer starts as an invalid non-null value, so the null afterwards must have been
    // written by GetPlotter. An empty slot is a normal answer, while a null out pointer raises.
    IOutputParam* set = reinterpret_cast<IOutputParam*>(1);
    screen->GetPlotter(&set);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(Thrown([&] { screen->GetEngraver(nullptr); }), OMBRA_E_NULLPOINTER);
    host.End(screen);
}

TEST(ScreenInfoDestruction, ASetHeldElsewhereIsLoggedOnceAndTheScreenStillGoes)
{
    ScreenHost host;
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    // This extra reference outlives the screen's own, which is the condition the destructor warns
    // about. The warning must appear once for the one held set and must not stop the screen from
    // going away.
    CComPtr<IOutputParam> kept = SetOf(*screen, DeviceEngraver);
    host.End(screen);
    EXPECT_EQ(host.design.host.logger->CountOf(
                  "Warning: More than one outstanding reference during ScreenInfo destruction !"),
              1);
    EXPECT_FALSE(screen);
}

TEST(ScreenInfoFlags, SetProtectComparesAndStoresAsGiven)
{
    ScreenHost host;
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    std::vector<char> same(255, 1);
    // The return value tells whether anything changed. A new screen has 255 ones from shade 1 on,
    // so handing in the same flags reports false.
    EXPECT_FALSE(screen->SetProtect(false, 255, same.data()));
    std::vector<char> values(255, 5);  // non-zero bytes equal "on": still no change
    EXPECT_FALSE(screen->SetProtect(false, 255, values.data()));
    EXPECT_EQ(ProtectOf(*screen, false), same);
    // Index 10 is shade 11 here, because the array starts at shade 1. One real difference is
    // enough to store the whole array byte for byte, so the fives that were ignored before are now
    // kept as fives.
    values[10] = 0;
    EXPECT_TRUE(screen->SetProtect(false, 255, values.data()));
    EXPECT_EQ(ProtectOf(*screen, false), values);
    EXPECT_EQ(screen->IsProtected(0), 0);
    // The count must match the array exactly: 256 with the transparent shade, 255 without it. 255
    // with true and 0 with false are both rejected.
    EXPECT_EQ(Thrown([&] { screen->SetProtect(true, 255, values.data()); }), OMBRA_E_INDEX);
    EXPECT_EQ(Thrown([&] { screen->SetMark(false, 0, values.data()); }), OMBRA_E_INDEX);
    std::vector<char> all(256, 0);
    EXPECT_TRUE(screen->SetMark(true, 256, all.data()));
    EXPECT_EQ(MarkOf(*screen), all);
    host.End(screen);
}

TEST(ScreenInfoFlags, SingleShadesAndTheirBounds)
{
    ScreenHost host;
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    // The single-shade setters treat their value differently: Mark reduces 7 to 1, Protect stores
    // the 7 as given.
    screen->Mark(4, 7);
    screen->Protect(4, 7);
    EXPECT_EQ(screen->IsMarked(4), 1);
    EXPECT_EQ(screen->IsProtected(4), 7);
    // The valid shades are 0 to 255, so -1 and 256 are the values just outside and 1000 is far
    // beyond. All four accessors must raise for each of them.
    for (int shade : {-1, 256, 1000}) {
        EXPECT_EQ(Thrown([&] { screen->IsProtected(shade); }), OMBRA_E_INDEX) << shade;
        EXPECT_EQ(Thrown([&] { screen->IsMarked(shade); }), OMBRA_E_INDEX) << shade;
        EXPECT_EQ(Thrown([&] { screen->Protect(shade, true); }), OMBRA_E_INDEX) << shade;
        EXPECT_EQ(Thrown([&] { screen->Mark(shade, true); }), OMBRA_E_INDEX) << shade;
    }
    // Shade 0 starts off in both arrays, so the two ones below come from MakeBackground, which
    // also sets the background flag.
    screen->MakeBackground();
    bool background = false;
    screen->IsBackground(&background);
    EXPECT_TRUE(background);
    EXPECT_EQ(screen->IsProtected(0), 1);
    EXPECT_EQ(screen->IsMarked(0), 1);
    host.End(screen);
}

TEST(ScreenInfoFlags, AScreenWithoutShadesHasEmptyArrays)
{
    ScreenHost host(false);
    auto screen = host.Make(1, 0, 0, false);
    ASSERT_TRUE(screen);
    for (bool transparency : {false, true}) {
        // Both outputs start with values the call cannot return, which proves that it writes 0 and
        // null. Zero shades must also not turn into a length of -1 when the transparent shade is
        // left out.
        int size = -1;
        char* flags = reinterpret_cast<char*>(1);
        screen->GetProtect(transparency, &size, &flags);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(flags, nullptr);
    }
    EXPECT_EQ(Thrown([&] { screen->IsProtected(0); }), OMBRA_E_INDEX);
    // Setting the count to zero again must work on arrays that are already empty.
    screen->SetNrOfShades(0);
    EXPECT_TRUE(ProtectOf(*screen).empty());
    EXPECT_TRUE(MarkOf(*screen).empty());
    host.End(screen);
}

TEST(ScreenInfoPackages, EntriesPerPackage)
{
    ScreenHost host;
    auto screen = host.Make(1, 256, CScreenInfo::kNoModel);
    ASSERT_TRUE(screen);
    // Without packages the count becomes 0 but the array pointer is left as it was. A caller must
    // therefore look at the count before using or freeing the pointer.
    unsigned short count = 9;
    unsigned short* packages = reinterpret_cast<unsigned short*>(1);
    screen->GetInvolvedPackages(&count, &packages);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(packages, reinterpret_cast<unsigned short*>(1));

    screen->AddScreenToPackage(2, 5);
    // Adding the same pair again is accepted and leaves one entry. The same package with another
    // model raises, since a screen has one model per package.
    screen->AddScreenToPackage(2, 5);
    EXPECT_EQ(screen->Packages().size(), 1u);
    EXPECT_EQ(Thrown([&] { screen->AddScreenToPackage(2, 6); }), SCREENINFO_E_OTHERMODEL);
    screen->AddScreenToPackage(4, 1);
    screen->GetInvolvedPackages(&count, &packages);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(packages[0], 2);
    EXPECT_EQ(packages[1], 4);
    // The array is allocated for the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(packages);
    screen->RemoveScreenFromPackage(2);
    // Removing a package that is not there is silently accepted, and so is replacing an unknown
    // number further down. Setting a model position is stricter and raises for a missing package.
    screen->RemoveScreenFromPackage(2);
    EXPECT_EQ(screen->Packages(), (std::vector<CScreenInfo::PackageEntry>{{4, 1}}));
    EXPECT_EQ(Thrown([&] { screen->SetImageModelPosition(2, 1); }), SCREENINFO_E_NOPACKAGE);
    screen->SetImageModelPosition(4, 9);
    // Renumbering moves the entry with its model: position 9 is then found under package 6, and
    // package 4 answers 0xFFFF.
    screen->ReplacePackageNr(4, 6);
    screen->ReplacePackageNr(8, 1);
    EXPECT_EQ(screen->GetImageModelPosition(6), 9);
    EXPECT_EQ(screen->GetImageModelPosition(4), 0xFFFF);
    host.End(screen);
}

TEST(ScreenInfoNames, RenumberNamesOnlyUnnamedScreens)
{
    ScreenHost host;
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    // The screen has no name yet, so it takes its number as its name. The following Renumber(0)
    // leaves the "3" alone, because a name is present by then.
    screen->Renumber(3);
    EXPECT_EQ(NameOf(*screen), "3");
    EXPECT_EQ(screen->GetScreenNr(), 3);
    screen->Renumber(0);
    EXPECT_EQ(NameOf(*screen), "3");
    // Clearing the name lets Renumber name the screen again. Number 0 takes text 14 from the text
    // manager instead of a digit.
    screen->SetName(nullptr);
    screen->Renumber(0);
    BSTR fourteen = nullptr;
    ASSERT_EQ(host.design.host.textManager->GetString(14, &fourteen), S_OK);
    EXPECT_EQ(NameOf(*screen), Text(fourteen));

    screen->SetName(nullptr);
    // Without the text hub there is no text for screen 0, and the name falls back to "0". This
    // step comes last because it removes the source the step before relies on.
    DllReleaseTextHub();
    screen->Renumber(0);
    EXPECT_EQ(NameOf(*screen), "0");
    host.End(screen);
}

TEST(ScreenInfoBaseColor, HeldAndAsked)
{
    ScreenHost host;
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(Thrown([&] { screen->GetXYZColor(&x, &y, &z); }), OMBRA_E_NULLPOINTER);
    CComPtr<FakeBaseColor> color = FakeBaseColor::Make(1.5f, 2.5f, 3.5f);
    screen->SetBaseColor(color);
    screen->GetXYZColor(&x, &y, &z);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(z, 3.5f);
    // The colour object's own error code must reach the caller unchanged. Fetching the object
    // still works afterwards, because GetBaseColor hands it out without asking it for values.
    color->failWith = 4100;
    EXPECT_EQ(Thrown([&] { screen->GetXYZColor(&x, &y, &z); }), 4100);
    CComPtr<IBaseColor> held;
    screen->GetBaseColor(&held);
    EXPECT_EQ(held.p, static_cast<IBaseColor*>(color));
    EXPECT_EQ(Thrown([&] { screen->GetBaseColor(nullptr); }), OMBRA_E_NULLPOINTER);
    screen->SetBaseColor(nullptr);
    // held gives up its reference before it serves as an out parameter again; otherwise the call
    // would write over a pointer it still owns.
    held.Release();
    screen->GetBaseColor(&held);
    EXPECT_FALSE(held);
    host.End(screen);
}

// ---- the current set ---------------------------------------------------------------------------

// Checks every call's behaviour without a current set.
void ExpectNoCurrentSet(CScreenInfo& screen)
{
    // Without a current set the calls fall into four groups, checked in turn: getters with a
    // default, getters that leave their output alone, setters that do nothing, and calls that
    // raise. The odd starting values show whether an output was written.
    double d = -7;
    screen.GetOutputHRes(&d);
    EXPECT_EQ(d, 1.0);
    screen.GetOutputVRes(&d);
    EXPECT_EQ(d, 1.0);
    screen.GetRasterAngle(&d);
    EXPECT_EQ(d, 0.0);
    unsigned repeats = 0;
    screen.GetOutputRepeatsInCircumference(&repeats);
    EXPECT_EQ(repeats, 1u);
    _EngraverMode engraver{};
    screen.GetEngraverOutputMode(&engraver);
    EXPECT_EQ(engraver, ENGR_MODE_COMBINED);
    _PlotterMode plotter{};
    screen.GetPlotterOutputMode(&plotter);
    EXPECT_EQ(plotter, PLOT_MODE_SPIRAL);
    _EDropKind kind = DropKind_Head;
    screen.GetOutputDropKind(&kind);
    EXPECT_EQ(kind, DropKind_None);
    unsigned short outputable = 5;
    screen.GetOutputable(&outputable);
    EXPECT_EQ(outputable, 0);
    unsigned time = 77;
    screen.GetOutputTime(&time);
    EXPECT_EQ(time, 77u);
    int size = 12;
    unsigned short* graph = reinterpret_cast<unsigned short*>(1);
    screen.GetRasterGraph(&size, &graph);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(graph, reinterpret_cast<unsigned short*>(1));
    unsigned short graphValues[2] = {0, 1};
    // These five calls must return quietly. An exception from one of them would fail the test, so
    // no further check is needed.
    screen.SetRasterParameter(1, 2, RST_TYPE_MAGENTA, RasterCorrRaster, 3);
    screen.SetRasterGraph(2, graphValues);
    screen.SetDefaultRasterGraph(256);
    screen.SetSplinePointsForRaster(1, graphValues);
    screen.SetOutputDefault();

    _RasterMode mode{};
    // The names appear in the failure message, since the loop below has a single check for all
    // entries. The calls run in list order, and SetOpenArea(0.5) leaves a value behind that a
    // later test step reads.
    const std::vector<std::pair<const char*, std::function<void()>>> raising = {
        {"GetRasterMode", [&] { screen.GetRasterMode(&mode); }},
        {"GetOutputWidth", [&] { screen.GetOutputWidth(&d); }},
        {"GetOutputSpeed", [&] { screen.GetOutputSpeed(&d); }},
        {"GetOutputPower", [&] { screen.GetOutputPower(&d); }},
        {"GetOutputCircumference", [&] { screen.GetOutputCircumference(&d); }},
        {"GetOutputStartPositionX", [&] { screen.GetOutputStartPositionX(&d); }},
        {"SetOpenArea", [&] { screen.SetOpenArea(0.5); }},
        {"SetOutputable", [&] { screen.SetOutputable(true); }},
        {"SetOutputRepeatsInCircumference", [&] { screen.SetOutputRepeatsInCircumference(2); }},
        {"SetOutputHRes", [&] { screen.SetOutputHRes(2); }},
        {"SetOutputDropKind", [&] { screen.SetOutputDropKind(DropKind_Side); }},
        {"SetEngraverOutputMode", [&] { screen.SetEngraverOutputMode(ENGR_MODE_COMBINED); }},
        {"SetOutputTime", [&] { screen.SetOutputTime(3); }},
        {"SetOutputStartPositionY", [&] { screen.SetOutputStartPositionY(3); }},
    };
    for (const auto& [name, call] : raising)
        EXPECT_EQ(Thrown(call), SCREENINFO_E_NODEVICE) << name;
    // GetOpenArea writes 0.0 before it raises, so d changes from 9 to 0 despite the error.
    d = 9;
    EXPECT_EQ(Thrown([&] { screen.GetOpenArea(&d); }), SCREENINFO_E_NODEVICE);
    EXPECT_EQ(d, 0.0);
}

TEST(ScreenInfoOutput, WithoutACurrentSetTheDefaultsHold)
{
    ScreenHost host;
    auto bare = host.Make(1, 256, 0, false);
    ASSERT_TRUE(bare);
    ExpectNoCurrentSet(*bare);
    bare->SetWasRastered(true);
    double kept = -1;
    bare->GetOpenArea(&kept);
    EXPECT_EQ(kept, 0.5);  // the value SetOpenArea kept before it raised
    host.End(bare);

    auto withSets = host.Make(1, 256);
    ASSERT_TRUE(withSets);
    // The sets exist this time, but no slot belongs to device 7. The behaviour must be the same as
    // for a screen without sets.
    withSets->SetDevice(static_cast<_OutputDevice>(7));
    ExpectNoCurrentSet(*withSets);
    host.End(withSets);
}

TEST(ScreenInfoOutput, TheDeviceSelectsTheSetAndTheRasteredOpenAreaIsKept)
{
    ScreenHost host;
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    screen->SetDevice(DevicePlotter);
    // The plotter's focus is read before the engraver's is changed, so that the comparison below
    // shows the change reached only the engraver's set.
    double plotFocus = 0;
    screen->GetOutputFocus(&plotFocus);
    screen->SetDevice(DeviceEngraver);
    screen->SetOutputFocus(123.0);
    double value = 0;
    ASSERT_EQ(SetOf(*screen, DeviceEngraver)->GetFocus(&value), S_OK);
    EXPECT_EQ(value, 123.0);
    ASSERT_EQ(SetOf(*screen, DevicePlotter)->GetFocus(&value), S_OK);
    EXPECT_EQ(value, plotFocus);

    // While the screen counts as rastered, the open area kept at that time is reported: the set
    // already holds 0.4, but the screen still answers 0.25. Once the flag is cleared, the answer
    // comes from the set again and is 0.4.
    screen->SetOpenArea(0.25);
    screen->SetWasRastered(true);
    screen->SetOpenArea(0.4);
    ASSERT_EQ(SetOf(*screen, DeviceEngraver)->GetOpenArea(&value), S_OK);
    EXPECT_EQ(value, 0.4);
    screen->GetOpenArea(&value);
    EXPECT_EQ(value, 0.25);
    screen->SetWasRastered(false);
    screen->GetOpenArea(&value);
    EXPECT_EQ(value, 0.4);
    host.End(screen);
}

TEST(ScreenInfoOutput, ArgumentsArriveUnchangedAndFailuresComeBack)
{
    ScreenHost host;
    CComPtr<RecordingOutputParamClass> sets = RecordingOutputParamClass::Make();
    ASSERT_EQ(sets->Register(), S_OK);
    auto screen = host.Make(1, 256);
    ASSERT_TRUE(screen);
    screen->SetDevice(DeviceExposer);
    // Index 2 is the exposer's set by creation order. Its list is cleared so that the comparison
    // below starts with the first forwarded call, without those from construction.
    RecordingOutputParam& expose = *sets->made[2];
    expose.calls.clear();
    screen->SetRasterParameter(12.5, 48, RST_TYPE_TWOLEVEL, RasterCorrRaster, 127.25);
    screen->SetOutputCircumference(640.5);
    screen->SetOutputDropKind(DropKind_Head);
    screen->SetOutputTime(42);
    screen->SetOutputable(true);
    // The plotter mode is passed to the current set even though that set is the exposer's; the
    // screen does not filter by device.
    screen->SetPlotterOutputMode(PLOT_MODE_SPIRAL);
    double d = 0;
    screen->GetOutputPulsLength(&d);
    EXPECT_EQ(d, expose.doubleAnswer);
    // The enum arguments are recorded as numbers, so the strings also pin their values, such as 2
    // for DropKind_Head. The list fixes the order of the calls as well.
    const std::vector<std::string> expected = {
        "SetRasterParameter(12.5, 48, 0, 1, 127.25)", "SetCircumference(640.5)", "SetDropKind(2)", "SetTime(42)",
        "SetOutputable(1)", "SetPlotterOutputMode(1)", "GetPulsLength(out)"};
    EXPECT_EQ(expose.calls, expected);
    EXPECT_EQ(sets->made[0]->calls.size(), 1u);  // Create, and nothing on the plot set since

    // A failing set makes setters and getters raise with the set's own code. SetOutputDefault is
    // the exception: it makes the call, writes one log line and returns normally, which is why the
    // log is cleared first.
    expose.failWith = 4711;
    EXPECT_EQ(Thrown([&] { screen->SetOutputSpeed(1); }), 4711);
    EXPECT_EQ(Thrown([&] { screen->GetRasterLevel(&d); }), 4711);
    host.design.host.logger->Clear();
    screen->SetOutputDefault();
    EXPECT_EQ(expose.calls.back(), "SetDefault()");
    EXPECT_EQ(host.design.host.logger->Lines().size(), 1u);
    // The set must succeed again before the screen ends, so that its shutdown calls do not run
    // into the forced failure.
    expose.failWith = 0;
    host.End(screen);
    EXPECT_EQ(sets->Revoke(), S_OK);
}

}  // namespace
