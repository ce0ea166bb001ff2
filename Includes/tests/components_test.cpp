// Components of the test server module: an error that crosses two components, creation with a
// creation info, final destroy, and the whole life of two components that watch each other.
#include <gtest/gtest.h>

#include <string>

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "testing/fwhost/FwHost.h"
#include "testing/fwhost/FwTestComponents.h"
#include "Includes/OmbraException.h"

namespace {

// Creates the test server's components through COM and follows them to their end. Each test runs
// in its own host scope with the server registered, makes objects by CLSID alone or with a
// creation info, and ends them with DestroyAndFinalRelease or by releasing its pointers. Errors
// come back as HRESULTs plus an ITDError record, or as a thrown COmbraException that the helper
// turns into a number. After each body the live object count must be back at 0, so a leaked
// reference fails the test that caused it.
class FrameworkKitComponents : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(host_.ServerRegistration(), S_OK) << com::ModuleLoadErrorText(); }
    // Runs when the pointers local to the test body are already gone but host_ still exists, so
    // what is counted here is a real leftover.
    void TearDown() override { EXPECT_EQ(FwLiveObjects(), 0); }

    CComPtr<ITestComponent> CreateByClsid(REFCLSID clsid)
    {
        CComPtr<ITestComponent> made;
        EXPECT_EQ(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITestComponent,
                                     reinterpret_cast<void**>(&made)),
                  S_OK);
        return made;
    }

    template <class Info>
    int CreationError(REFCLSID clsid, Info info, CComPtr<ITestComponent>& out)
    {
        try {
            // The block is passed by address together with its static type, so Info decides the
            // size that the receiver checks. The by-value parameter keeps the block alive for the
            // whole call.
            CreateTemplateComponent(out, clsid, &info);
        } catch (COmbraException* e) {
            int error = e->GetError();
            e->Delete();
            return error;
        }
        return 0;
    }

    FwHostScope host_;
};

TEST_F(FrameworkKitComponents, AnErrorKeepsItsRecordAcrossTwoComponents)
{
    CComPtr<ITestComponent> a = CreateByClsid(CLSID_FwComponentA);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->CreateChild(5), S_OK);
    CComPtr<ITestComponent> b;
    ASSERT_EQ(a->GetChild(&b), S_OK);
    int throwLine = 0;

    EXPECT_EQ(a->Fail(), E_FAIL);
    // b noted the line on which it threw; the record read from a further down must carry the same
    // number, which shows that a passed the error on without putting its own position in.
    ASSERT_EQ(b->GetFailLine(&throwLine), S_OK);
    CComQIPtr<ITDError> aError(a.p);
    ASSERT_TRUE(aError);
    int number = 0;
    EXPECT_EQ(aError->GetError(&number), S_OK);
    EXPECT_EQ(number, 0x1044);

    _TDComError record{};
    ASSERT_EQ(aError->GetAllInfo(&record), S_OK);
    EXPECT_EQ(record.inErrNumber, 0x1044);
    EXPECT_EQ(com::BstrView(record.bstrLangIndependant), u"x.lyr");
    const int expected[5] = {7, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(record.ainAdditionalInfo[i], expected[i]);
    EXPECT_STREQ(record.szSourceFileName, "TestServer.cpp");
    EXPECT_EQ(record.inSourceLineNumber, throwLine);
    // GetAllInfo gave the string to the caller, who has to free it. The record itself is used up
    // by that read, so the next call is refused.
    SysFreeString(record.bstrLangIndependant);
    EXPECT_EQ(aError->GetAllInfo(&record), E_POINTER);

    // Both pointers refer to objects that are about to end. They are let go first, so that a has
    // no outside reference left when it is destroyed.
    b.Release();
    aError.Release();
    DestroyAndFinalRelease(a);
}

TEST_F(FrameworkKitComponents, CreateTemplateComponentFailsWithTheCodeOfEachStep)
{
    CComPtr<ITestComponent> out;
    FwComponentInfo info{1, nullptr};
    EXPECT_EQ(CreationError(CLSID_FwNotRegistered, info, out), 25);
    EXPECT_FALSE(out);
    EXPECT_EQ(CreationError(CLSID_FwComponentA, info, out), 17);  // no IOmbraCreate
    EXPECT_FALSE(out);
    EXPECT_EQ(CreationError(CLSID_FwCreateFails, info, out), kFwCreateFailure);
    EXPECT_FALSE(out);
    // The receiver compares the size of the block with its own record.
    struct OtherInfo {
        int value;
    };
    // OtherInfo is a single int while FwComponentInfo has two members, so the sizes differ and the
    // block is refused although its first value is the same 1.
    EXPECT_EQ(CreationError(CLSID_FwComponentB, OtherInfo{1}, out), OMBRA_E_INVALIDVALUE);
    EXPECT_FALSE(out);
    // Objects made on the way are gone (the fixture checks the live count).
}

TEST_F(FrameworkKitComponents, CreatedComponentHoldsOnlyItsOwnReferencesBesideOut)
{
    CComPtr<ITestComponent> out;
    FwComponentInfo info{42, nullptr};
    ASSERT_EQ(CreationError(CLSID_FwComponentB, info, out), 0);
    ASSERT_TRUE(out);
    int value = 0;
    EXPECT_EQ(out->GetValue(&value), S_OK);
    EXPECT_EQ(value, 42);
    // AddRef returns the new count: the object's own kFinalDestroySelfReferences, one for out and
    // one for this call. The Release below takes the last one off again, which leaves the + 1.
    EXPECT_EQ(out->AddRef(), static_cast<ULONG>(kFinalDestroySelfReferences + 2));
    EXPECT_EQ(out->Release(), static_cast<ULONG>(kFinalDestroySelfReferences + 1));
    DestroyAndFinalRelease(out);
    EXPECT_FALSE(out);
}

TEST_F(FrameworkKitComponents, FinalDestroyWithAnOutstandingReferenceWarnsOnce)
{
    CComPtr<ITestComponent> owner;
    FwComponentInfo info{1, nullptr};
    ASSERT_EQ(CreationError(CLSID_FwComponentB, info, owner), 0);
    // A second counted reference that DestroyAndFinalRelease knows nothing about. It keeps the
    // object alive past its final destroy, hence one live object and one warning below.
    CComPtr<ITestComponent> client = owner;

    DestroyAndFinalRelease(owner);
    EXPECT_FALSE(owner);
    EXPECT_EQ(FwLiveObjects(), 1);
    ASSERT_EQ(host_.logger->Lines().size(), 1u);
    const FakeLogger::Line& line = host_.logger->Lines()[0];
    EXPECT_EQ(line.text, kFwComponentBWarning);
    EXPECT_EQ(line.level, 0x1000);
    EXPECT_EQ(line.file, "Defines/FinalDestroy.h");  // the full (repository-relative) path

    // The last reference ends the object now; its late end must not log a second line.
    client.Release();
    EXPECT_EQ(FwLiveObjects(), 0);
    EXPECT_EQ(host_.logger->Lines().size(), 1u);
}

TEST_F(FrameworkKitComponents, FinalDestroyWithoutOtherReferencesEndsTheObjectSilently)
{
    CComPtr<ITestComponent> owner;
    FwComponentInfo info{1, nullptr};
    ASSERT_EQ(CreationError(CLSID_FwComponentB, info, owner), 0);
    DestroyAndFinalRelease(owner);
    EXPECT_EQ(FwLiveObjects(), 0);
    EXPECT_TRUE(host_.logger->Lines().empty());
}

TEST_F(FrameworkKitComponents, ClassWithoutGetFinalDestroyEndsThroughItsId)
{
    CComPtr<ITestComponent> object = CreateByClsid(CLSID_FwNoFinalDestroy);
    ASSERT_TRUE(object);
    int id = 0;
    // The id is read while the object lives, because it is needed after the object is gone to show
    // that the table has dropped it.
    ASSERT_EQ(object->GetFinalDestroyUnMshld(&id), S_OK);
    EXPECT_NE(id, 0);
    DestroyAndFinalRelease(object);
    EXPECT_EQ(FwLiveObjects(), 0);
    EXPECT_TRUE(host_.logger->Lines().empty());
    // The id was used up: it names nothing any more.
    IFinalDestroy* resolved = reinterpret_cast<IFinalDestroy*>(1);
    EXPECT_EQ(ResolveFinalDestroyId(id, &resolved), E_HANDLE);
    // The pointer started as the non-null value 1, so this proves that a refused id clears the out
    // parameter.
    EXPECT_EQ(resolved, nullptr);
}

TEST_F(FrameworkKitComponents, FinalDestroyGivesTheReferencesBackOnce)
{
    CComPtr<ITestComponent> owner;
    FwComponentInfo info{1, nullptr};
    ASSERT_EQ(CreationError(CLSID_FwComponentB, info, owner), 0);
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(owner->GetFinalDestroy(&finalDestroy), S_OK);
    EXPECT_EQ(finalDestroy->FinalDestroy(), S_OK);
    // A second round of releases would take away references that belong to others, here those of
    // owner and finalDestroy, so the call is refused and the object stays alive.
    EXPECT_EQ(finalDestroy->FinalDestroy(), E_UNEXPECTED);  // never five more
    EXPECT_EQ(FwLiveObjects(), 1);
    owner.Release();
    finalDestroy.Release();
}

TEST_F(FrameworkKitComponents, FailingSetUpInFinalConstructFailsTheCreation)
{
    CComPtr<ITestComponent> made;
    // The class factory returns the HRESULT of FinalConstruct as it is, so the caller sees the
    // component's own code. The fixture then checks that the half-built object is gone.
    EXPECT_EQ(::CoCreateInstance(CLSID_FwSetUpFails, nullptr, CLSCTX_INPROC_SERVER, IID_ITestComponent,
                                 reinterpret_cast<void**>(&made)),
              kFwSetUpFailure);
    EXPECT_FALSE(made);
}

// A data object that hands out a final-destroy id that is no longer live.
class StaleIdObject : public CComObjectRootEx<CComSingleThreadModel>, public ITestComponent {
public:
    BEGIN_COM_MAP(StaleIdObject)
    COM_INTERFACE_ENTRY(ITestComponent)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    // With this refusal, the id from GetFinalDestroyUnMshld is all that is left to reach a final
    // destroy.
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* id) override
    {
        int target = 0;
        OmbraIdEntry entry{OmbraIdKind_FinalDestroy, &target};
        *id = static_cast<int>(OmbraIdAssign(entry));
        // The entry is given back before the id reaches the caller, so the number was assigned
        // properly but names nothing by the time it is resolved.
        OmbraIdRelease(entry);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Fail() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFailLine(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateChild(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChild(ITestComponent**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Trivial(int, int*) override { return E_NOTIMPL; }
};

TEST_F(FrameworkKitComponents, StaleFinalDestroyIdIsRefusedWithFourteen)
{
    CComObject<StaleIdObject>* made = nullptr;
    ASSERT_EQ(CComObject<StaleIdObject>::CreateInstance(&made), S_OK);
    CComPtr<ITestComponent> held(made);
    try {
        DestroyAndFinalRelease(held);
        FAIL() << "no exception";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), OMBRA_E_HANDLE);
        e->Delete();
    }
}

TEST_F(FrameworkKitComponents, EndToEnd)
{
    // A created by CLSID creates B with a creation info and watches it.
    CComPtr<ITestComponent> a = CreateByClsid(CLSID_FwComponentA);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->CreateChild(3), S_OK);
    CComPtr<ITestComponent> b;
    ASSERT_EQ(a->GetChild(&b), S_OK);
    ASSERT_TRUE(b);
    // CreateChild made a watch its new child, which is the one registration; the destroy event
    // further down depends on it.
    EXPECT_EQ(host_.observer->Registrations(), 1);

    // B's error surfaces at the caller through A.
    int line = 0;
    EXPECT_EQ(a->Fail(), E_FAIL);
    ASSERT_EQ(b->GetFailLine(&line), S_OK);
    try {
        // Passing a as the callee makes the check move a's record into the exception, so number,
        // string, additional info and position are still those of b's throw.
        ThrowIfFailed(E_FAIL, a);
        FAIL() << "no exception";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), 0x1044);
        EXPECT_EQ(com::BstrView(e->GetLangIndepString()), u"x.lyr");
        EXPECT_EQ(e->GetAdditionalInfo()[0], 7);
        EXPECT_STREQ(e->GetSourceFileName(), "TestServer.cpp");
        EXPECT_EQ(e->GetSourceLineNumber(), line);
        e->Delete();
    }

    // The caller ends B through its own pointer; B's destroy event makes A let go of it.
    DestroyAndFinalRelease(b);
    // This pointer starts empty and must stay so: a answers S_OK with null once the destroy event
    // has made it drop its child.
    CComPtr<ITestComponent> stillHeld;
    EXPECT_EQ(a->GetChild(&stillHeld), S_OK);
    EXPECT_FALSE(stillHeld);
    // Only a is left. Had a kept its reference to b, the count would be 2.
    EXPECT_EQ(FwLiveObjects(), 1);

    DestroyAndFinalRelease(a);
    EXPECT_EQ(FwLiveObjects(), 0);
    EXPECT_EQ(host_.observer->Registrations(), 0);
    EXPECT_TRUE(host_.logger->Lines().empty());
}

}  // namespace
