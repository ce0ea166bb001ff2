// CComPtrArray over elements that count their references.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "testing/fwhost/FwHost.h"
#include "testing/fwhost/FwTestComponents.h"

namespace {

// An element that counts its references and is never freed by them.
class Counted : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override { return --count; }
    // Starts at 1 for the test's own reference: an element held once by an array reads 2, and must
    // read 1 again when the array is gone.
    ULONG count = 1;
};

// Turns the exception thrown by the call into its error code, or 0 when nothing is thrown. The
// code is read before Delete, since the exception must not be used after it. Other exception types
// pass through and fail the test.
int ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (COmbraException* e) {
        int error = e->GetError();
        e->Delete();
        return error;
    }
    return 0;
}

class FrameworkKitPtrArray : public testing::Test {
protected:
    std::vector<IUnknown*> Entries(const CComPtrArray<IUnknown>& array)
    {
        std::vector<IUnknown*> entries;
        for (ULONG i = 0; i < array.GetCount(); ++i)
            entries.push_back(array.GetAt(i));
        return entries;
    }
    void ExpectCounts(std::vector<ULONG> expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(e[i].count, expected[i]) << "element " << i;
    }
    // The elements belong to the fixture and so outlive the arrays, which the tests close in an
    // inner block to check the counts after destruction.
    Counted e[4];
};

TEST_F(FrameworkKitPtrArray, InsertAtTheCountAppendsAndBeyondItThrowsFive)
{
    {
        CComPtrArray<IUnknown> array;
        array.Add(&e[0]);
        array.InsertAt(&e[1], 1);  // = count: appends
        array.InsertAt(&e[2], 0);
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[2], &e[0], &e[1]}));
        // The count is 3, so index 3 would still append and 4 is the first one refused. The
        // unchanged count of e[3] below shows that the failed insert kept no reference.
        EXPECT_EQ(ErrorOf([&] { array.InsertAt(&e[3], 4); }), OMBRA_E_INDEX);
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[2], &e[0], &e[1]}));
        ExpectCounts({2, 2, 2, 1});
    }
    ExpectCounts({1, 1, 1, 1});
}

TEST_F(FrameworkKitPtrArray, SetSizeKeepsReleasesOrDoesNothing)
{
    {
        CComPtrArray<IUnknown> array;
        for (Counted& element : e)
            array.Add(&element);
        array.SetSize(3, true, false);  // not larger, not forced: nothing
        EXPECT_EQ(array.GetCount(), 4u);
        array.SetSize(2, true, true);  // shrinking with keep releases the dropped entries
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[0], &e[1]}));
        ExpectCounts({2, 2, 1, 1});
        array.SetSize(4, true, false);  // growing keeps, new entries are null
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[0], &e[1], nullptr, nullptr}));
        // The array grows from 4 to 5 here, yet without keep e[0] and e[1] are released and drop
        // from 2 to 1.
        array.SetSize(5, false, false);  // without keep everything goes
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>(5, nullptr)));
        ExpectCounts({1, 1, 1, 1});
        // Lands behind the five null entries, so emptying the array has to pass over nulls and
        // still release this element.
        array.Add(&e[3]);
        array.SetSize(0, true, true);
        EXPECT_EQ(array.GetCount(), 0u);
        ExpectCounts({1, 1, 1, 1});
    }
    ExpectCounts({1, 1, 1, 1});
}

TEST_F(FrameworkKitPtrArray, AccessOutsideTheCountIsRefused)
{
    {
        CComPtrArray<IUnknown> array;
        array.Add(&e[0]);
        array.Add(nullptr);
        // Starts non-null so that the clearing on failure can be seen.
        IUnknown* out = &e[3];
        EXPECT_EQ(array.GetAt(2, &out), E_INVALIDARG);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(array.GetAt(0, nullptr), E_POINTER);
        EXPECT_EQ(array.GetAt(0, &out), S_OK);
        EXPECT_EQ(out, &e[0]);
        // One reference is the test's, one the array's and one was added for out, which is a raw
        // pointer and must be released by hand.
        EXPECT_EQ(e[0].count, 3u);
        out->Release();
        EXPECT_EQ(array.GetAt(1, &out), S_OK);
        EXPECT_EQ(out, nullptr);

        EXPECT_EQ(ErrorOf([&] { array.GetAt(2); }), OMBRA_E_INDEX);
        EXPECT_EQ(ErrorOf([&] { array.SetAt(2, &e[1]); }), OMBRA_E_INDEX);
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[0], nullptr}));
        ExpectCounts({2, 1, 1, 1});

        array.SetAt(1, &e[1]);
        array.SetAt(0, &e[2]);
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[2], &e[1]}));
        ExpectCounts({1, 2, 2, 1});

        EXPECT_EQ(array.ReleaseAt(0), 1u);  // what Release returned
        EXPECT_EQ(array.ReleaseAt(0), 0u);  // null entry
        EXPECT_EQ(array.ReleaseAt(9), 0u);
        // ReleaseAt empties an entry but keeps its place, while RemoveAt closes the gap and moves
        // e[1] to index 0. Both ignore an index beyond the count.
        EXPECT_EQ(array.GetCount(), 2u);
        array.RemoveAt(0);
        array.RemoveAt(5);
        EXPECT_EQ(Entries(array), (std::vector<IUnknown*>{&e[1]}));
    }
    ExpectCounts({1, 1, 1, 1});
}

TEST(FrameworkKitPtrArrayCreation, CreateAtPutsANewComponentIntoTheEntry)
{
    FwHostScope host;
    ASSERT_EQ(host.ServerRegistration(), S_OK);
    {
        CComPtrArray<ITestComponent> array;
        // CreateAt fills an existing entry and does not append, so two null entries are made first
        // and index 2 is refused below.
        array.SetSize(2, false, false);
        FwComponentInfo info{9, nullptr};
        array.CreateAt(1, CLSID_FwComponentB, &info);
        int value = 0;
        ASSERT_NE(array.GetAt(1), nullptr);
        EXPECT_EQ(array.GetAt(1)->GetValue(&value), S_OK);
        EXPECT_EQ(value, 9);
        EXPECT_EQ(ErrorOf([&] { array.CreateAt(2, CLSID_FwComponentB, &info); }), OMBRA_E_INDEX);
        // This second reference keeps the component alive past ReleaseAt, until
        // DestroyAndFinalRelease takes it down.
        CComPtr<ITestComponent> component;
        ASSERT_EQ(array.GetAt(1, &component), S_OK);
        array.ReleaseAt(1);
        DestroyAndFinalRelease(component);
    }
    EXPECT_EQ(FwLiveObjects(), 0);
}

}  // namespace
