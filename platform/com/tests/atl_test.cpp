// The object root, interface maps, aggregation, creators and class factories, and the holders.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/AllocSysString.h"
#include "SampleFakes.h"
#include "platform/com/AtlCom.h"

namespace {

// Each of the three interfaces has one method, and its implementers below answer 1, 2 and 3 in
// turn, so the number a call yields shows which object it reached.
struct IFirst : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE First(LONG* value) = 0;
};
DEFINE_INTERFACE_IID(IFirst, "0B4F8D2A-1C3E-4A5B-9D6E-7F8091A2B3C1")

struct ISecond : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Second(LONG* value) = 0;
};
DEFINE_INTERFACE_IID(ISecond, "0B4F8D2A-1C3E-4A5B-9D6E-7F8091A2B3C2")

struct IThird : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Third(LONG* value) = 0;
};
DEFINE_INTERFACE_IID(IThird, "0B4F8D2A-1C3E-4A5B-9D6E-7F8091A2B3C3")

DEFINE_GUID_TEXT(IID_IAnswered, "0B4F8D2A-1C3E-4A5B-9D6E-7F8091A2B3C4");

// Lifetime log in call order, shared by the tests of this file and holding only string literals.
// Objects of earlier tests write here too, so a test that checks entries clears it first.
std::vector<const char*> g_events;

// An inner object that another can aggregate.
class ATL_NO_VTABLE CInner : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CInner>,
                             public ISecond,
                             public IThird {
public:
    // Selects a creator that accepts a controlling IUnknown. Aggregated, the object's interfaces
    // pass QueryInterface, AddRef and Release on to the outer object; created alone, it counts for
    // itself.
    DECLARE_AGGREGATABLE(CInner)
    BEGIN_COM_MAP(CInner)
    COM_INTERFACE_ENTRY(ISecond)
    COM_INTERFACE_ENTRY(IThird)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE Second(LONG* value) override
    {
        *value = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Third(LONG* value) override
    {
        *value = 3;
        return S_OK;
    }
    // Runs when the inner object's own count reaches zero, which for an aggregate is when COuter
    // gives up m_inner, not when a client drops ISecond or IThird.
    void FinalRelease() { g_events.push_back("inner released"); }
};

// An outer object: ISecond through an aggregate entry, everything else blind to the same inner.
class ATL_NO_VTABLE COuter : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<COuter>,
                             public IFirst {
public:
    // Holds an extra reference while FinalConstruct runs. Creating the inner object may AddRef and
    // Release the outer one, whose count is still zero, and that would delete it half built.
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(COuter)
    COM_INTERFACE_ENTRY(IFirst)
    COM_INTERFACE_ENTRY_FUNC(IID_IAnswered, 7, &COuter::Answer)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_ISecond, m_inner)
    COM_INTERFACE_ENTRY_AGGREGATE_BLIND(m_inner)
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        g_events.push_back("outer constructed");
        // The outer object must ask for IUnknown here: it is the one interface of an aggregate
        // that does not delegate, so m_inner controls the inner lifetime. A failure becomes the
        // result of creating the outer object.
        return CInner::_CreatorClass::CreateInstance(GetUnknown(), IID_IUnknown, reinterpret_cast<void**>(&m_inner));
    }
    void FinalRelease()
    {
        g_events.push_back("outer released");
        // Null when the inner object could not be created. The event above is logged first, so the
        // log shows the outer object's release before the inner one's.
        if (m_inner)
            m_inner->Release();
    }
    HRESULT STDMETHODCALLTYPE First(LONG* value) override
    {
        *value = 1;
        return S_OK;
    }
    static HRESULT WINAPI Answer(void* self, REFIID, void** object, DWORD_PTR dw)
    {
        // A function entry with a failure that the walk must return as it is.
        *object = nullptr;
        // The 7 comes from the map entry and self from the walk, so E_FAIL shows that both
        // arrived. Any other call gives E_UNEXPECTED and fails the test.
        return dw == 7 && self ? E_FAIL : E_UNEXPECTED;
    }

    // Owning raw pointer to the inner object's own IUnknown, filled by FinalConstruct and released
    // in FinalRelease. The two aggregate entries of the map forward to it: the first for ISecond,
    // the blind one for whatever the earlier entries left unanswered.
    IUnknown* m_inner = nullptr;
};

// Its FinalConstruct always fails, so a creator has to dispose of an object that already exists.
class ATL_NO_VTABLE CFailing : public CComObjectRootEx<CComSingleThreadModel>, public IFirst {
public:
    BEGIN_COM_MAP(CFailing)
    COM_INTERFACE_ENTRY(IFirst)
    END_COM_MAP()
    HRESULT FinalConstruct() { return E_OUTOFMEMORY; }
    void FinalRelease() { g_events.push_back("failing released"); }
    HRESULT STDMETHODCALLTYPE First(LONG*) override { return S_OK; }
};

TEST(ComInterfaceMap, AnswersInDeclaredOrderAndKeepsOneIdentity)
{
    g_events.clear();
    CComPtr<IFirst> first;
    ASSERT_EQ(COuter::CreateInstance(&first), S_OK);
    LONG value = 0;
    first->First(&value);
    EXPECT_EQ(value, 1);

    CComQIPtr<ISecond> second(first.p);
    ASSERT_TRUE(second);
    second->Second(&value);
    EXPECT_EQ(value, 2);
    CComQIPtr<IThird> third(first.p);  // answered by the blind entry
    ASSERT_TRUE(third);
    third->Third(&value);
    EXPECT_EQ(value, 3);

    // Every interface, the inner object's included, gives the outer identity.
    EXPECT_TRUE(first.IsEqualObject(second));
    // Both pointers belong to the inner object. They compare equal because its QueryInterface
    // delegates, so each yields the outer IUnknown.
    EXPECT_TRUE(second.IsEqualObject(third));
    CComQIPtr<IFirst> back(third.p);
    EXPECT_EQ(back.p, first.p);

    // A function entry's failure ends the walk with that failure.
    void* answered = reinterpret_cast<void*>(1);
    // Had the walk gone on, the blind entry would have asked the inner object, which lacks this
    // interface, and the result would be E_NOINTERFACE.
    EXPECT_EQ(first->QueryInterface(IID_IAnswered, &answered), E_FAIL);
    EXPECT_EQ(answered, nullptr);
    void* missing = reinterpret_cast<void*>(1);
    // No entry names IMarshal, so the blind entry passes the question to the inner object, which
    // has no answer either. The stale 1 must still be replaced by null.
    EXPECT_EQ(first->QueryInterface(IID_IMarshal, &missing), E_NOINTERFACE);
    EXPECT_EQ(missing, nullptr);

    first.Release();
    second.Release();
    third.Release();
    // The one entry is "outer constructed". References taken through second and third count on the
    // outer object, so releasing them does not end the inner one.
    EXPECT_EQ(g_events.size(), 1u);  // not yet: `back` holds it
    back.Release();
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_STREQ(g_events[1], "outer released");
    EXPECT_STREQ(g_events[2], "inner released");
}

TEST(ComCreators, RefuseAggregationUnlessAllowedAndDropFailedObjects)
{
    CComObject<COuter>* outer = nullptr;
    ASSERT_EQ(CComObject<COuter>::CreateInstance(&outer), S_OK);
    // CComObject::CreateInstance hands out an object with a count of zero, so the test takes the
    // first reference itself and gives it back with the Release further down.
    outer->AddRef();
    IUnknown* controlling = outer->GetUnknown();

    void* object = reinterpret_cast<void*>(1);
    // COuter does not declare itself aggregatable, so its creator turns away any controlling
    // object and clears the result.
    EXPECT_EQ((COuter::_CreatorClass::CreateInstance(controlling, IID_IUnknown, &object)), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);

    // The class factory refuses an outer object asking for anything but IUnknown.
    CComPtr<IUnknown> factoryUnknown;
    // For a class factory the first argument is not an outer object but the address of the creator
    // function that the factory will call for each new instance.
    ASSERT_EQ((CInner::_ClassFactoryCreatorClass::CreateInstance(
                  reinterpret_cast<void*>(CInner::_CreatorClass::CreateInstance), IID_IUnknown,
                  reinterpret_cast<void**>(&factoryUnknown))),
              S_OK);
    CComQIPtr<IClassFactory> factory(factoryUnknown.p);
    ASSERT_TRUE(factory);
    // An outer object needs the non-delegating IUnknown to control the lifetime, so even the
    // aggregatable CInner is refused when another interface is requested.
    EXPECT_EQ(factory->CreateInstance(controlling, IID_ISecond, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ISecond, nullptr), E_POINTER);
    CComPtr<ISecond> plain;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ISecond, reinterpret_cast<void**>(&plain)), S_OK);
    outer->Release();

    // Releasing the outer object above has just logged events, which would spoil the count below.
    g_events.clear();
    CComObject<CFailing>* failing = reinterpret_cast<CComObject<CFailing>*>(1);
    EXPECT_EQ(CComObject<CFailing>::CreateInstance(&failing), E_OUTOFMEMORY);
    EXPECT_EQ(failing, nullptr);
    ASSERT_EQ(g_events.size(), 1u);
    // FinalRelease runs even though FinalConstruct failed, so it must cope with members that were
    // never set.
    EXPECT_STREQ(g_events[0], "failing released");
}

TEST(ComFreeThreadedMarshaler, MakesTheAggregateAgile)
{
    CComPtr<IFirst> plain;
    ASSERT_EQ(COuter::CreateInstance(&plain), S_OK);
    EXPECT_FALSE(com::IsAgileObject(plain));

    CComPtr<IUnknown> marshaler;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(plain, &marshaler), S_OK);
    CComPtr<IMarshal> marshal;
    // The marshaler is aggregated by the COuter object but not listed in its map. Only the
    // marshaler's own IUnknown can therefore supply IMarshal.
    ASSERT_EQ(marshaler->QueryInterface(&marshal), S_OK);
    CLSID unmarshaler{};
    ASSERT_EQ(marshal->GetUnmarshalClass(IID_IUnknown, nullptr, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL, &unmarshaler),
              S_OK);
    EXPECT_EQ(unmarshaler, CLSID_InProcFreeMarshaler);
    // IMarshal's IUnknown is the outer object's.
    CComPtr<IFirst> viaMarshal;
    ASSERT_EQ(marshal->QueryInterface(&viaMarshal), S_OK);
    EXPECT_EQ(viaMarshal.p, plain.p);
}

TEST(ComHolders, CComPtrCountsReferences)
{
    CComPtr<IFirst> first;
    ASSERT_EQ(COuter::CreateInstance(&first), S_OK);
    IFirst* raw = first;
    raw->AddRef();
    // The pair leaves the count as it was; the value returned by Release is the way to read it.
    // One means that first is the sole holder.
    EXPECT_EQ(raw->Release(), 1u);
    {
        CComPtr<IFirst> copy = first;
        // One for first, one for copy and one for this AddRef make 3.
        EXPECT_EQ(raw->AddRef(), 3u);
        raw->Release();
        // Moving hands over the reference without counting, so copy becomes null and the end of
        // the block gives back one reference, not two.
        CComPtr<IFirst> moved = std::move(copy);
        EXPECT_EQ(copy.p, nullptr);
    }
    EXPECT_EQ(raw->AddRef(), 2u);
    raw->Release();
    IFirst* out = nullptr;
    // CopyTo adds a reference for the receiver, hence the Release on out.
    ASSERT_EQ(first.CopyTo(&out), S_OK);
    out->Release();
    IFirst* detached = first.Detach();
    EXPECT_EQ(first.p, nullptr);
    // Detach gave up the pointer without Release, and Attach takes it back without AddRef, so the
    // count stays balanced.
    first.Attach(detached);
    EXPECT_EQ(first.p, detached);
}

TEST(ComHolders, AllocSysStringConvertsTheClassLibraryString)
{
    // The three escaped bytes are the UTF-8 form of the euro sign. The nine bytes of text become
    // seven UTF-16 units in the BSTR.
    CString text("Farbe \xE2\x82\xAC");
    BSTR copy = AllocSysString(text);
    EXPECT_EQ(com::BstrView(copy), u"Farbe €");
    // The caller owns the BSTR that AllocSysString returns.
    SysFreeString(copy);
}

// A double that implements one method and leaves the rest to the generated base.
class ATL_NO_VTABLE CCountingDouble : public CComObjectRootEx<CComSingleThreadModel>, public ISampleObjectNotImpl {
public:
    BEGIN_COM_MAP(CCountingDouble)
    COM_INTERFACE_ENTRY(ISampleObject)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE Count(LONG* count) override
    {
        *count = 7;
        return S_OK;
    }
};

TEST(ComHolders, GeneratedDoubleBasesAnswerNotImplemented)
{
    CComObject<CCountingDouble>* created = nullptr;
    ASSERT_EQ(CComObject<CCountingDouble>::CreateInstance(&created), S_OK);
    // The new object has a count of zero; this holder takes the first reference, and its
    // destructor ends the object.
    CComPtr<ISampleObject> fake(created);
    LONG count = 0;
    EXPECT_EQ(fake->Count(&count), S_OK);
    EXPECT_EQ(count, 7);
    LONG sum = 0;
    // Add and CreateChild are not overridden, so the calls land in ISampleObjectNotImpl.
    EXPECT_EQ(fake->Add(1, 2, &sum), E_NOTIMPL);
    EXPECT_EQ(fake->CreateChild(nullptr), E_NOTIMPL);
}

}  // namespace
