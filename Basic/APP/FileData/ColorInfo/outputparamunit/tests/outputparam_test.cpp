// OutputParam objects: creation, the kinds and their rules, defaults, clamps, observation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Basic/APP/FileData/ColorInfo/outputparamunit/tests/OutputParamTestSupport.h"
#include "Defines/TypeLibModules.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

using namespace outputparamtest;

// Exercises OutputParam objects against fakes of the screen, the settings store and the observer,
// from the registry entries that make the class creatable to the events that end a set. The tests
// create a set by COM calls or Design::Create, change an input and read the result through
// getters, often into a variable preset to another value so that an untouched output shows.
// ErrorOf gives the number behind an E_FAIL. ReadText serves the registration test and returns a
// marker text where a key or value cannot be read.
std::string ReadText(const std::string& path, const char* value = nullptr)
{
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    // A null value name reads the key's default value; the zero-filled buffer ends a shorter text
    // that was stored without its terminator.
    LONG status = RegQueryValueEx(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

TEST(OutputParamRegistration, BothClassesWithTheirProgIdsAndLibraries)
{
    DesignHost host;
    struct Case {
        GUID clsid;
        const char* text;
        const char* description;
        const char* progId;
        const char16_t* independent;
        GUID libid;
        const char* library;
    };
    const Case cases[] = {
        {CLSID_RawData, "{C2573514-7800-42E4-BC8F-EB1EB651B659}", "RawData Class", "RawDataUnit.RawData.1",
         u"RawDataUnit.RawData", LIBID_RAWDATAUNITLib, "RawDataUnit 1.0 Type Library"},
        {CLSID_OutputParam, "{1C928BF9-4753-4054-8295-FAAD5FBE50EC}", "OutputParam Class",
         "OutputParamUnit.OutputParam.1", u"OutputParamUnit.OutputParam", LIBID_OUTPUTPARAMUNITLib,
         "OutputParamUnit 1.0 Type Library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
        EXPECT_EQ(com::GuidToString(c.clsid), c.text);
        EXPECT_EQ(ReadText(key), c.description);
        EXPECT_EQ(ReadText(key + "\\ProgID"), c.progId);
        EXPECT_EQ(ReadText(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(ReadText(key + "\\TypeLib"), com::GuidToString(c.libid));
        EXPECT_EQ(ReadText("TypeLib\\" + com::GuidToString(c.libid) + "\\1.0"), c.library);
        // The version-independent ProgID, without the trailing .1, has to lead back to the same
        // class.
        CLSID byProgId{};
        EXPECT_EQ(CLSIDFromProgID(c.independent, &byProgId), S_OK);
        EXPECT_EQ(byProgId, c.clsid);
    }
}

TEST(OutputParamCreate, QueriesAndTheCreationInfo)
{
    DesignHost host;
    Design design;
    // Taken after the Design is built, so that its own registrations are not counted against the
    // set.
    const int registrations = host.host.observer->Registrations();
    {
        CComPtr<IOmbraCreate> create;
        ASSERT_EQ(CoCreateInstance(CLSID_OutputParam, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                   reinterpret_cast<void**>(&create)),
                  S_OK);
        CComPtr<IOutputParam> set;
        // Before Create the object cannot hand out IOutputParam and answers E_POINTER; after a
        // failed Create it answers E_NOINTERFACE, and no registration may remain.
        EXPECT_EQ(create->QueryInterface(IID_IOutputParam, reinterpret_cast<void**>(&set)), E_POINTER);
        OutputParamCreateInfo info = design.Info(40);
        EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), E_FAIL);
        EXPECT_EQ(ErrorOf(create), OUTPUTPARAM_E_KIND);
        EXPECT_EQ(create->QueryInterface(IID_IOutputParam, reinterpret_cast<void**>(&set)), E_NOINTERFACE);
        EXPECT_EQ(host.host.observer->Registrations(), registrations);
    }
    struct Case {
        const char* name;
        uint16_t mode, graphSize;
        bool refuse;
        unsigned bytes;
        int error;
    };
    // The first row is accepted, and the others change one argument of it. The last passes a full
    // struct but announces 20 bytes instead of the struct's size.
    const Case cases[] = {
        {"engrave", 20, 256, false, sizeof(OutputParamCreateInfo), 0},
        {"mode 40", 40, 256, false, sizeof(OutputParamCreateInfo), OUTPUTPARAM_E_KIND},
        {"graph size 3", 20, 3, false, sizeof(OutputParamCreateInfo), OUTPUTPARAM_E_GRAPHSIZE},
        {"owner refuses", 20, 256, true, sizeof(OutputParamCreateInfo), OUTPUTPARAM_E_OWNERADD},
        {"20-byte info", 20, 256, false, 20, OMBRA_E_INVALIDVALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design.owner->refuseAdd = c.refuse;
        CComPtr<IOmbraCreate> create;
        CoCreateInstance(CLSID_OutputParam, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                         reinterpret_cast<void**>(&create));
        OutputParamCreateInfo info = design.Info(c.mode, c.graphSize);
        const HRESULT hr = create->Create(reinterpret_cast<BYTE*>(&info), c.bytes);
        EXPECT_EQ(hr, c.error ? E_FAIL : S_OK);
        if (c.error) {
            EXPECT_EQ(ErrorOf(create), c.error);
            continue;
        }
        CComPtr<IOutputParam> set;
        ASSERT_EQ(create->QueryInterface(IID_IOutputParam, reinterpret_cast<void**>(&set)), S_OK);
        _EngraverMode engraver = ENGR_MODE_LAST;
        EXPECT_EQ(set->GetEngraverOutputMode(&engraver), S_OK);
        EXPECT_EQ(engraver, ENGR_MODE_COMBINED);
        // A mode 20 set answers the engraver call but refuses the plotter getter and the start
        // position with OUTPUTPARAM_E_KIND.
        _PlotterMode plotter = PLOT_MODE_LAST;
        EXPECT_EQ(set->GetPlotterOutputMode(&plotter), E_FAIL);
        EXPECT_EQ(ErrorOf(set), OUTPUTPARAM_E_KIND);
        EXPECT_EQ(set->SetStartPositionX(3), E_FAIL);
        EXPECT_EQ(ErrorOf(set), OUTPUTPARAM_E_KIND);
        EndSet(set);
    }
    design.owner->refuseAdd = false;
}

TEST(OutputParamCreate, NullPointersAndAMissingSettingsStore)
{
    DesignHost host;
    Design design;
    OutputParamCreateInfo info = design.Info(20);
    info.pIPattern = nullptr;
    CComPtr<IOmbraCreate> create;
    CoCreateInstance(CLSID_OutputParam, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                     reinterpret_cast<void**>(&create));
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), E_FAIL);
    EXPECT_EQ(ErrorOf(create), OMBRA_E_NULLPOINTER);
    // With the settings store gone, a complete creation info fails too, with the same number as
    // the null pattern above. Design::Create catches the thrown COmbraException and passes its
    // number on.
    DllReleaseOmbraRegistry();
    int error = 0;
    CComPtr<IOutputParam> set = design.Create(20, 256, &error);
    EXPECT_EQ(set.p, nullptr);
    EXPECT_EQ(error, OMBRA_E_NULLPOINTER);
    // The store is set for the module, not for one object, so it goes back before the Design and
    // the host are torn down.
    DllSetOmbraRegistry(host.host.Settings());
}

TEST(OutputParamDefaults, BuiltFromTheRawDataAndTheEngraveSettings)
{
    DesignHost host;
    Design design;
    CComPtr<IOutputParam> set = design.Create(20);
    ASSERT_TRUE(set);
    const std::vector<uint16_t> graph = GraphOf(set);
    ASSERT_EQ(graph.size(), 256u);
    // The default graph is a straight ramp, i * 4095 / 255 with the fraction dropped: 128 gives
    // 2055.5 and is stored as 2055, 254 gives 4078.9 and is stored as 4078.
    EXPECT_EQ(graph[0], 0);
    EXPECT_EQ(graph[1], 16);
    EXPECT_EQ(graph[2], 32);
    EXPECT_EQ(graph[128], 2055);
    EXPECT_EQ(graph[254], 4078);
    EXPECT_EQ(graph[255], 4095);
    double level = 0;
    set->GetRasterLevel(&level);
    // 127 of 255 steps in percent: 12700 / 255.
    EXPECT_EQ(level, 49.80392156862745);
    USHORT outputable = 7;
    set->GetOutputable(&outputable);
    EXPECT_EQ(outputable, 0);
    // Creation alone leaves the set not outputable; filling it from the raw data and the settings
    // turns that to 1.
    ASSERT_EQ(set->SetDefaultFromRawData(), S_OK);
    double focus = 0;
    unsigned time = 0;
    set->GetFocus(&focus);
    set->GetTime(&time);
    set->GetOutputable(&outputable);
    EXPECT_EQ(focus, 125.0);
    EXPECT_EQ(time, 800u);
    EXPECT_EQ(outputable, 1);
    EndSet(set);
}

TEST(OutputParamClamps, LevelsStartFocusRepeatsAndSpeed)
{
    DesignHost host;
    Design design;
    CComPtr<IOutputParam> engrave = design.Create(20);
    CComPtr<IOutputParam> plot = design.Create(10);
    ASSERT_TRUE(engrave && plot);
    struct Level {
        double given;
        int graphSize;
        double stored;
    };
    // The upper limit is the last step but one of the graph, so its size must be set before the
    // level: 254 * 100 / 255 = 99.6078 for 256 entries, 4094 * 100 / 4095 = 99.9756 for 4096. NaN
    // and negative levels become 0, and 50 stays as given although it lies between two steps.
    const Level levels[] = {{120, 256, 99.6078431372549}, {120, 4096, 99.97557997557998}, {std::nan(""), 256, 0},
                            {-1, 256, 0}, {50, 256, 50}};
    for (const Level& l : levels) {
        SCOPED_TRACE(testing::Message() << l.given << " on " << l.graphSize);
        engrave->SetDefaultRasterGraph(l.graphSize);
        engrave->SetRasterParameter(15, 27, RST_TYPE_HEX, RasterCorrNone, l.given);
        double level = -1;
        engrave->GetRasterLevel(&level);
        EXPECT_EQ(level, l.stored);
    }
    double value = 0;
    engrave->SetStart(-3);
    engrave->GetStart(&value);
    EXPECT_EQ(value, 0.0);
    engrave->SetStart(1e9);
    engrave->GetStart(&value);
    EXPECT_EQ(value, 100.0);
    // Focus is held between 15 and 250 on the mode 10 set, while the mode 20 set takes 300
    // unchanged.
    plot->SetFocus(5);
    plot->GetFocus(&value);
    EXPECT_EQ(value, 15.0);
    plot->SetFocus(300);
    plot->GetFocus(&value);
    EXPECT_EQ(value, 250.0);
    engrave->SetFocus(300);
    engrave->GetFocus(&value);
    EXPECT_EQ(value, 300.0);

    // Makes the set outputable first, so that the 0 read below is the effect of the 1201 repeats.
    engrave->SetDefaultFromRawData();
    engrave->SetRepeatsInCircumference(1201);
    USHORT outputable = 1;
    engrave->GetOutputable(&outputable);
    EXPECT_EQ(outputable, 0);

    // The setting changes after the set was made, so SetDefaultFromRawData has to read the store
    // anew. A speed of 0 must give the time 0, where the default settings give 800.
    ASSERT_EQ(host.host.store->Group<IEngraveOutputParamReg>()->SetSpeed(0), S_OK);
    ASSERT_EQ(engrave->SetDefaultFromRawData(), S_OK);
    unsigned time = 9;
    engrave->GetTime(&time);
    EXPECT_EQ(time, 0u);

    const std::vector<uint16_t> before = GraphOf(engrave);
    // One entry cannot span 0 to 4095; the refusal must leave the old graph in place.
    EXPECT_EQ(engrave->SetDefaultRasterGraph(1), E_FAIL);
    EXPECT_EQ(GraphOf(engrave), before);
    EndSet(plot);
    EndSet(engrave);
}

TEST(OutputParamObservation, DropChangesAndTheEndOfOwnerAndPattern)
{
    DesignHost host;
    Design design(5);
    CComPtr<IOutputParam> set = design.Create(20);
    ASSERT_TRUE(set);
    double drop = 0;
    set->GetDrop(&drop);
    EXPECT_EQ(drop, 5.0);
    // The event's record holds the drop as a double at offset 0 and the kind as a 32-bit value at
    // offset 8; the last four bytes stay zero.
    unsigned char record[16] = {};
    const double five = 5.0;
    const int32_t head = DropKind_Head;
    std::memcpy(record, &five, 8);
    std::memcpy(record + 8, &head, 4);
    // Moves the drop away from 5.0, so that it can return to 5.0 only through the event.
    set->SetDrop(1);
    EXPECT_EQ(design.pattern->InformObservers(ObserverEvent_DropChanged, record, 16), S_OK);
    _EDropKind kind = DropKind_None;
    set->GetDrop(&drop);
    set->GetDropKind(&kind);
    EXPECT_EQ(drop, 5.0);
    EXPECT_EQ(kind, DropKind_Head);
    set->SetDrop(1);
    // The two fields need 8 + 4 = 12 bytes, so 11 is one too few; this event and the one with a
    // null record must leave the drop at 1.
    design.pattern->InformObservers(ObserverEvent_DropChanged, record, 11);
    design.pattern->InformObservers(ObserverEvent_DropChanged, nullptr, 16);
    set->GetDrop(&drop);
    EXPECT_EQ(drop, 1.0);

    // An end from an object the set does not know changes nothing.
    CComPtr<IObserverSink> sink;
    set->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink));
    EXPECT_EQ(sink->InformedAction(0xABCDEF, ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(host.host.observer->Registrations(static_cast<IObserving*>(design.owner.p)), 1);
    EXPECT_EQ(set->SetDefault(), S_OK);
    EXPECT_EQ(set->GetEngraverOutputMode(nullptr), E_POINTER);

    // The owner ends: the set leaves it and says so to its own observers, once.
    CComPtr<IObserving> observing;
    set->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing));
    host.host.observer->ClearCalls();
    EXPECT_EQ(design.owner->InformObservers(ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(host.host.observer->Registrations(static_cast<IObserving*>(design.owner.p)), 0);
    EXPECT_EQ(host.host.observer->CountOf(FakeObserver::Op::Inform, observing), 1);

    // Its own Destroy: the Destroy event first, then the pattern goes.
    host.host.observer->ClearCalls();
    // Destroy has to succeed although the owner has already gone.
    EXPECT_EQ(set->Destroy(), S_OK);
    const auto& calls = host.host.observer->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, FakeObserver::Op::Inform);
    EXPECT_EQ(calls[0].reason, ObserverEvent_Destroy);
    EXPECT_EQ(calls[1].op, FakeObserver::Op::Remove);
    EXPECT_EQ(host.host.observer->Registrations(static_cast<IObserving*>(design.pattern.p)), 1);  // the raw data
    // Release alone, since Destroy has already run; EndSet would call it a second time.
    set.Release();
}

}  // namespace
