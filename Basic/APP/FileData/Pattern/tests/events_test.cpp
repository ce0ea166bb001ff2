// The events of the pattern's state changes, byte for byte, on a PatternInAnySTA watched by a
// recording sink.
#include <gtest/gtest.h>

#include <cstring>

#include "testing/fwhost/PatternTesting.h"

using patterntest::EndPattern;
using patterntest::EventSink;
using patterntest::MakePattern;
using patterntest::PatternHost;
using Event = EventSink::Event;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test gets its own host, pattern and sink. The sink only collects; a test drives the
// pattern, then drains the record with Take and compares both the order and the payload bytes of
// what arrived.
class DesignDocEvents : public ::testing::Test {
protected:
    // The sink starts watching once the pattern exists, so what MakePattern does is not recorded.
    // If the assertion fails, gtest skips the test body but still runs TearDown, which is why
    // TearDown checks the pattern before ending it.
    void SetUp() override
    {
        pattern = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(pattern);
        sink = EventSink::Make();
        sink->Watch(pattern);
    }
    void TearDown() override
    {
        sink.Release();
        if (pattern)
            EndPattern(pattern);
    }
    // The events since the last call.
    std::vector<Event> Take() { return std::exchange(sink->events, {}); }

    // Declared first because members are destroyed in reverse order: the host outlives the two COM
    // pointers below it.
    PatternHost host;
    CComPtr<IPattern> pattern;
    CComPtr<EventSink> sink;
};

// Lays a 32-bit value out least significant byte first, as the event payloads carry it: 0x00112233
// becomes 33 22 11 00.
Bytes Le32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Nothing is drained before SetRawData, so the first comparison also proves that creating the new
// raw data and reading the old one sent no event to the sink.
TEST_F(DesignDocEvents, SetRawDataAnnouncesTheNewDropAndEndsTheOld)
{
    CComPtr<IRawData> old;
    ASSERT_EQ(pattern->GetRawData(&old), S_OK);
    // This second interface keeps the old raw data alive after the pattern lets go of it, so it
    // can still be asked whether it was ended.
    CComPtr<IFinalDestroy> oldFinal;
    ASSERT_EQ(old->GetFinalDestroy(&oldFinal), S_OK);
    old.Release();

    CComPtr<IRawData> fresh;
    ASSERT_EQ(fresh.CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(fresh->SetDropKind(DropKind_Head), S_OK);
    // The expected payload is built from the drop the object itself reports, read before the
    // pattern takes it, so the test does not depend on a fixed length.
    double drop = 0;
    ASSERT_EQ(fresh->GetDropmm(&drop), S_OK);
    ASSERT_EQ(pattern->SetRawData(fresh), S_OK);
    // The old raw data was ended: its references on itself are gone.
    EXPECT_EQ(oldFinal->FinalDestroy(), E_UNEXPECTED);
    oldFinal.Release();

    // The payload is 16 bytes: the drop as a double in bytes 0 to 7, the drop kind in byte 8, and
    // zeros in 9 to 15. The comparison covers those trailing zeros too.
    Bytes dropChanged(16, 0);
    std::memcpy(dropChanged.data(), &drop, 8);
    dropChanged[8] = DropKind_Head;
    EXPECT_EQ(Take(), (std::vector<Event>{{ObserverEvent_BeforeDocChanged, {}},
                                          {ObserverEvent_DropChanged, dropChanged},
                                          {ObserverEvent_DocChanged, {}}}));
    // The held raw data again: nothing.
    EXPECT_EQ(pattern->SetRawData(fresh), S_OK);
    EXPECT_TRUE(Take().empty());
    CComPtr<IRawData> held;
    EXPECT_EQ(pattern->GetRawData(&held), S_OK);
    EXPECT_EQ(held.p, fresh.p);
    // Both pointers are emptied here: the test keeps no reference of its own while the pattern
    // drops the raw data, and `held` must be null before its address is passed to GetRawData
    // again.
    held.Release();
    fresh.Release();
    // Null ends the held one and sends nothing.
    EXPECT_EQ(pattern->SetRawData(nullptr), S_OK);
    EXPECT_TRUE(Take().empty());
    // With no raw data held the getter still succeeds and hands back null.
    EXPECT_EQ(pattern->GetRawData(&held), S_OK);
    EXPECT_FALSE(held);
}

TEST_F(DesignDocEvents, StateChangesAndTheirEvents)
{
    // One row of the table: a call and the exact events it must cause. An empty list means the
    // call has to succeed silently.
    struct Step {
        const char* name;
        std::function<HRESULT(IPattern*)> change;
        std::vector<Event> events;
    };
    // The rows run in order on one pattern, so each starts from the state the previous ones left;
    // moving or removing a row changes what later rows see. For instance "opacity 40 to 10" needs
    // the silent return to 40 before it, and "modified again" is silent only because the flag is
    // already set. 16-bit values travel low byte first, so opacity 70 is {70, 0} and package 3 is
    // {3, 0}.
    const Step steps[] = {
        {"opacity 0 to 40 without update", [](IPattern* p) { return p->SetBlendOpacity(40, 0); }, {}},
        {"opacity 40 to 70", [](IPattern* p) { return p->SetBlendOpacity(70, 1); },
         {{ObserverEvent_BeforeDocChanged, {}}, {ObserverEvent_BlendOpacityChanged, {70, 0}},
          {ObserverEvent_DocChanged, {}}}},
        {"opacity 70 to 40 without update", [](IPattern* p) { return p->SetBlendOpacity(40, 0); }, {}},
        // Crossing 10 rebuilds the overlay structure in place of DocChanged.
        {"opacity 40 to 10", [](IPattern* p) { return p->SetBlendOpacity(10, 1); },
         {{ObserverEvent_BeforeDocChanged, {}}, {ObserverEvent_BlendOpacityChanged, {10, 0}}}},
        {"opacity 10 to 0 without update", [](IPattern* p) { return p->SetBlendOpacity(0, 0); }, {}},
        {"opacity unchanged", [](IPattern* p) { return p->SetBlendOpacity(0, 1); }, {}},
        {"overlay display without update", [](IPattern* p) { return p->SetDisplayMode(DisplayMode_Overlay, 0); }, {}},
        {"normal display without update", [](IPattern* p) { return p->SetDisplayMode(DisplayMode_Normal, 0); }, {}},
        {"overlay display", [](IPattern* p) { return p->SetDisplayMode(DisplayMode_Overlay, 1); },
         {{ObserverEvent_BeforeDocChanged, {}}, {ObserverEvent_QuickMaskDisplayModeChanged, Le32(0)},
          {ObserverEvent_DocChanged, {}}}},
        {"mark colour unchanged", [](IPattern* p) { return p->SetMarkColor(0xFF000000u); }, {}},
        {"mark colour", [](IPattern* p) { return p->SetMarkColor(0x00112233u); },
         {{ObserverEvent_BeforeDocChanged, {}}, {ObserverEvent_MarkColorChanged, Le32(0x00112233u)},
          {ObserverEvent_DocChanged, {}}}},
        {"modified", [](IPattern* p) { return p->SetModifiedFlag(1); }, {{ObserverEvent_PatternChanged, {1}}}},
        {"modified again", [](IPattern* p) { return p->SetModifiedFlag(1); }, {}},
        {"model not in memory", [](IPattern* p) { return p->SetFullModelInMemory(0); },
         {{ObserverEvent_EntireModel, {0}}}},
        {"overlay protection", [](IPattern* p) { return p->SetOverlayProtection(1, 1); },
         {{ObserverEvent_OverlayProtectionChanged, {1}}}},
        {"overlay protection off without update", [](IPattern* p) { return p->SetOverlayProtection(0, 0); }, {}},
        {"valid import", [](IPattern* p) { return p->SetValidImported(); },
         {{ObserverEvent_PatternValidityChanged, {1}}}},
        {"current package", [](IPattern* p) { return p->SetCurrentPackage(3); },
         {{ObserverEvent_CurrentPackageChanged, {3, 0}}}},
    };
    // Drops whatever was recorded earlier, so the first row is judged on its own events.
    Take();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.change(pattern), S_OK);
        // Take also empties the record, so an unexpected event is reported under the row that
        // caused it and does not spill into the next.
        EXPECT_EQ(Take(), step.events);
    }
    // The state left by the rows: a change made without update sends nothing but is still stored,
    // as the last opacity of 0 shows. Starting from 99 proves that the getter wrote the value.
    USHORT opacity = 99;
    EXPECT_EQ(pattern->GetBlendOpacity(&opacity), S_OK);
    EXPECT_EQ(opacity, 0);
    _EOverlayCalcMethod method = OverlayCalcMethod_Simple;
    EXPECT_EQ(pattern->GetOverlayCalcMethod(&method), S_OK);
    EXPECT_EQ(method, OverlayCalcMethod_Complex);
    _ECreationMode creation = CreationMode_None;
    EXPECT_EQ(pattern->GetCreationMode(&creation), S_OK);
    EXPECT_EQ(creation, CreationMode_Import);
    char flag = 0;
    EXPECT_EQ(pattern->IsModelFullInMemory(&flag), S_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(pattern->GetOverlayProtection(&flag), S_OK);
    EXPECT_EQ(flag, 0);
}

TEST_F(DesignDocEvents, PlainStoresSendNothing)
{
    // From here to the next Take only the five setters run, so an event found there comes from one
    // of them.
    Take();
    EXPECT_EQ(pattern->SetAlternativeBlendOpacity(7), S_OK);
    EXPECT_EQ(pattern->SetAlternativeDisplayMode(DisplayMode_Overlay), S_OK);
    EXPECT_EQ(pattern->SetReopenFileMode(static_cast<_EReopenFileMode>(1)), S_OK);
    EXPECT_EQ(pattern->SetNrOfPackages(4), S_OK);
    LONG flag = 0;
    EXPECT_EQ(pattern->SetPointerOfBitmapFlag(&flag), S_OK);
    EXPECT_TRUE(Take().empty());
    // The locals start at values other than the expected ones, such as 0 against 7 or Simple
    // against Complex, so a getter that succeeds without writing is caught.
    USHORT opacity = 0;
    _EDisplayMode mode = DisplayMode_Normal;
    _EOverlayCalcMethod method = OverlayCalcMethod_Simple;
    _EReopenFileMode reopen = ReopenFileMode_FileClosed;
    USHORT packages = 0;
    LONG* flagAddress = nullptr;
    EXPECT_EQ(pattern->GetAlternativeBlendOpacity(&opacity), S_OK);
    EXPECT_EQ(pattern->GetAlternativeDisplayMode(&mode), S_OK);
    EXPECT_EQ(pattern->GetAlternativeOverlayCalcMethod(&method), S_OK);
    EXPECT_EQ(pattern->GetReopenFileMode(&reopen), S_OK);
    EXPECT_EQ(pattern->GetNrOfPackages(&packages), S_OK);
    EXPECT_EQ(pattern->GetPointerOfBitmapFlag(&flagAddress), S_OK);
    EXPECT_EQ(opacity, 7);
    EXPECT_EQ(mode, DisplayMode_Overlay);
    EXPECT_EQ(method, OverlayCalcMethod_Complex);
    EXPECT_EQ(reopen, static_cast<_EReopenFileMode>(1));
    EXPECT_EQ(packages, 4);
    // The pattern keeps the caller's address and gives that same address back, not a copy of the
    // flag's value.
    EXPECT_EQ(flagAddress, &flag);
    // Both calculation method setters refuse, whether asked for Complex or for Simple, although
    // the matching getters work.
    EXPECT_EQ(pattern->SetOverlayCalcMethod(OverlayCalcMethod_Complex), E_NOTIMPL);
    EXPECT_EQ(pattern->SetAlternativeOverlayCalcMethod(OverlayCalcMethod_Simple), E_NOTIMPL);
    UINT mark = 0;
    EXPECT_EQ(pattern->GetMarkColor(&mark), S_OK);
    // The mark colour of a new pattern, which is why the "mark colour unchanged" row above passes
    // this same value and expects silence.
    EXPECT_EQ(mark, 0xFF000000u);
    // The calls other components make before those parts exist succeed doing nothing.
    EXPECT_EQ(pattern->OverlayInitialize(1), S_OK);
    EXPECT_EQ(pattern->HalftoneInitialize(), S_OK);
    EXPECT_EQ(pattern->UpdateStructForOverlayCalc(1), S_OK);
    EXPECT_EQ(pattern->SaveVariableTags(0), S_OK);
    // Covers everything since the previous Take: the getters, the two refused setters and the four
    // calls just above.
    EXPECT_TRUE(Take().empty());
}

}  // namespace
