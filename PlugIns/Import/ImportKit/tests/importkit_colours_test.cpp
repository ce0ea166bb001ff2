// The base's screens and colours: which colours go to existing screens, which are added, and how
// a failing proxy call ends the step. A test filter sets the colour count and the shades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "testing/import/ImportTestHost.h"
#include "testing/import/PictureWriters.h"

namespace {

using namespace import_testing;

// The component side of a test filter: an identity with an error record.
class ErrorHolder : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl {
public:
    // The record is the only interface in the map; the tests reach it through the holder's
    // IUnknown with RecordOf.
    BEGIN_COM_MAP(ErrorHolder)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    virtual ~ErrorHolder() = default;
};

// A filter that supplies only what the base asks of it while sending colours. The count and the
// shades are plain members, which a test sets before it calls PreImportLines.
class TestFilter : public importkit::CImportFilterBase {
public:
    using CImportFilterBase::CImportFilterBase;
    HRESULT STDMETHODCALLTYPE SupportCombineFiles(char* u_pboCombine) override
    {
        *u_pboCombine = 0;
        return S_OK;
    }
    int FileKind() const override { return 0; }
    void FillBaseColor(int index, IBaseColor* color, int colorway) override
    {
        // The base passes 0xFFFF as the colourway in all of these tests.
        EXPECT_EQ(colorway, 0xFFFF);
        // X carries the colour's index, so a recorded call shows which colour was sent with it.
        color->SetXYZ(static_cast<float>(index), 0.0f, 0.0f);
    }
    uint16_t ColorCount() const override { return count; }
    int ShadesOfColor(int) const override { return shades; }

    uint16_t count = 0;
    int shades = 256;
};

struct Fixture {
    Fixture()
    {
        // The new object starts with a count of zero; `holder` takes the first reference before
        // its identity is handed on. Tests declare the fixture ahead of the filter, so the record
        // outlives it.
        CComObject<ErrorHolder>* made = nullptr;
        CComObject<ErrorHolder>::CreateInstance(&made);
        holder = made;
        owner.identity = holder->GetUnknown();
        owner.errors = holder;
        // No header is read in these tests, so content that is no valid picture is enough.
        EXPECT_TRUE(WriteBytes(HostOf("C:\\P\\colours.grt"), {1, 2, 3}));
    }
    CComPtr<ErrorHolder> holder;
    importkit::ImportOwner owner;
};

// With offset 0, colour 0 goes to screen 0, even when the filter has no colours. Each further
// colour i goes to screen offset + i if that is below the screen count, and is added otherwise.
// Offset 1 into 3 screens: colour 1 goes to screen 2, while colours 2 and 3 would need screens 3
// and 4 and are added. Added screens get 2 shades for a count of 2, otherwise 256.
TEST(ImportFilterBase, ScreenColoursFollowTheOffsetAndTheScreenCount)
{
    struct Case {
        const char* name;
        int32_t offset;
        unsigned short screens;
        uint16_t count;
        int shades;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"one screen, four colours", 0, 1, 4, 2,
         {"GetNrOfScreens()", "SetColor(0, 0)", "AddScreen(2, 0)", "AddScreen(2, 0)", "AddScreen(2, 0)"}},
        {"256 shades", 0, 1, 2, 256, {"GetNrOfScreens()", "SetColor(0, 0)", "AddScreen(256, 0)"}},
        {"any other shade count", 0, 1, 2, 16, {"GetNrOfScreens()", "SetColor(0, 0)", "AddScreen(256, 0)"}},
        {"offset 5 into 6 screens", 5, 6, 4, 256,
         {"GetNrOfScreens()", "AddScreen(256, 0)", "AddScreen(256, 0)", "AddScreen(256, 0)"}},
        {"offset 2 into 10 screens", 2, 10, 4, 256,
         {"GetNrOfScreens()", "SetColor(3, 0)", "SetNrOfShades(3, 256)", "SetColor(4, 0)", "SetNrOfShades(4, 256)",
          "SetColor(5, 0)", "SetNrOfShades(5, 256)"}},
        {"no colours", 0, 1, 0, 256, {"GetNrOfScreens()", "SetColor(0, 0)"}},
        {"colour 0 only", 0, 1, 1, 256, {"GetNrOfScreens()", "SetColor(0, 0)"}},
        // The count is read once: the screen added for colour 2 does not change the test.
        {"offset 1 into 3 screens", 1, 3, 4, 256,
         {"GetNrOfScreens()", "SetColor(2, 0)", "SetNrOfShades(2, 256)", "AddScreen(256, 0)", "AddScreen(256, 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scope for each case gives an empty call list, so the complete sequence can be
        // compared.
        ImportScope scope;
        Fixture fixture;
        fixture.owner.screenOffset = c.offset;
        TestFilter filter(fixture.owner, "c:\\p\\colours.grt");
        filter.count = c.count;
        filter.shades = c.shades;
        scope.proxy->screens = c.screens;
        filter.SetProxy(scope.proxy);
        EXPECT_EQ(filter.PreImportLines(), S_OK);
        EXPECT_EQ(scope.proxy->Names(), c.calls);
    }
}

TEST(ImportFilterBase, ColourZeroHasAnObjectOfItsOwnAndTheOthersShareOne)
{
    ImportScope scope;
    Fixture fixture;
    TestFilter filter(fixture.owner, "c:\\p\\colours.grt");
    filter.count = 3;
    filter.SetProxy(scope.proxy);
    ASSERT_EQ(filter.PreImportLines(), S_OK);
    const auto& calls = scope.proxy->calls;
    // The calls are the screen count, SetColor for colour 0, and AddScreen for colours 1 and 2.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_NE(calls[1].colour, calls[2].colour);
    EXPECT_EQ(calls[2].colour, calls[3].colour);
    // Each colour is filled anew before its call.
    EXPECT_EQ(calls[1].xyz[0], 0.0f);
    // The second and third calls share one object, so these values are the ones the proxy noted at
    // the time of each call.
    EXPECT_EQ(calls[2].xyz[0], 1.0f);
    EXPECT_EQ(calls[3].xyz[0], 2.0f);
}

TEST(ImportFilterBase, AFailingProxyCallEndsTheLoopWithTheProxysRecord)
{
    for (const char* method : {"GetNrOfScreens", "SetColor", "AddScreen"}) {
        SCOPED_TRACE(method);
        ImportScope scope;
        Fixture fixture;
        TestFilter filter(fixture.owner, "c:\\p\\colours.grt");
        filter.count = 4;
        // The proxy is told to fail this one method with the given code, which must turn up
        // unchanged in the filter's record.
        scope.proxy->failures[method] = 4711;
        filter.SetProxy(scope.proxy);
        EXPECT_EQ(filter.PreImportLines(), E_FAIL);
        EXPECT_EQ(RecordOf(fixture.holder->GetUnknown()).error, 4711);
        // Four colours would need further calls, so finding the failed one last shows that the
        // loop stopped there.
        EXPECT_EQ(scope.proxy->calls.back().method, method);
    }
}

TEST(ImportFilterBase, NoProxyAndAnEmptyNameAreRecorded)
{
    ImportScope scope;
    Fixture fixture;
    // The constructor alone records the error for an empty name; no method is called on this
    // filter.
    TestFilter unnamed(fixture.owner, "");
    EXPECT_EQ(RecordOf(fixture.holder->GetUnknown()).error, 4550);
    TestFilter filter(fixture.owner, "c:\\p\\colours.grt");
    filter.count = 2;
    // SetProxy was left out on purpose. The failure replaces the earlier code in the record that
    // both filters share.
    EXPECT_EQ(filter.PreImportLines(), E_FAIL);
    EXPECT_EQ(RecordOf(fixture.holder->GetUnknown()).error, 3);
}

}  // namespace
