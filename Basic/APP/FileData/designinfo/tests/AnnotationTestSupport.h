// What the annotation tests share: a framework host (FwServiceHost, with the real CoordUnit)
// with DesignInfoUnit, ShapeListUnit and OverviewRenderer registered into the test's own data
// root and the item doubles registered with their categories; objects made by CLSID; memory
// archives with byte access; a wall clock standing still; the error number of a record.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/VectorObjListItf.h"
#include "platform/com/Activation.h"
#include "platform/mfc/Time.h"
#include "platform/win32/Clock.h"
#include "testing/fwhost/AnnotationDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwServiceHost.h"

namespace annottest {

using tagfile_test::Bytes;
using tagfile_test::MemoryArchive;
using tagfile_test::ReadAll;

class AnnotationHost {
public:
    AnnotationHost()
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_DESIGNINFO_SERVER), S_OK) << com::ModuleLoadErrorText();
#ifdef TARVO_SHAPELIST_SERVER
        EXPECT_EQ(com::RegisterServerModule(TARVO_SHAPELIST_SERVER), S_OK) << com::ModuleLoadErrorText();
#endif
#ifdef TARVO_RAWDATA_SERVER
        EXPECT_EQ(com::RegisterServerModule(TARVO_RAWDATA_SERVER), S_OK) << com::ModuleLoadErrorText();
#endif
#ifdef TARVO_OVERVIEWRENDERER_SERVER
        EXPECT_EQ(com::RegisterServerModule(TARVO_OVERVIEWRENDERER_SERVER), S_OK) << com::ModuleLoadErrorText();
#endif
        embedded = AnnotationClass::Register(CLSID_FakeEmbeddedObject, &CATID_LyrEmbeddedObject);
        embeddedNoTag = AnnotationClass::Register(CLSID_FakeEmbeddedObjectNoTag, &CATID_LyrEmbeddedObject);
        vector = AnnotationClass::Register(CLSID_FakeVectorObj, &CATID_VectorObj);
        EXPECT_TRUE(embedded && embeddedNoTag && vector);
        AnnotationLog().clear();
    }
    ~AnnotationHost()
    {
        for (CComPtr<AnnotationClass>* c : {std::addressof(embedded), std::addressof(embeddedNoTag),
                                            std::addressof(vector)})
            if (*c) {
                (*c)->Revoke();
                c->Release();
            }
        CoFreeUnusedLibraries();
    }
    AnnotationHost(const AnnotationHost&) = delete;
    AnnotationHost& operator=(const AnnotationHost&) = delete;

    FwServiceHost host;
    CComPtr<AnnotationClass> embedded, embeddedNoTag, vector;
};

template <class Itf>
CComPtr<Itf> Make(REFCLSID clsid)
{
    CComPtr<Itf> made;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com::IidOf<Itf>(), reinterpret_cast<void**>(&made)),
              S_OK);
    return made;
}

// A list made as the pattern makes it: by CLSID, then IOmbraCreate::Create with the pattern.
template <class Itf, class Info>
CComPtr<Itf> MakeList(REFCLSID clsid, IPattern* pattern)
{
    CComPtr<Itf> list;
    Info info{pattern};
    try {
        CreateTemplateComponent(list, clsid, &info);
    } catch (COmbraException* e) {
        ADD_FAILURE() << "creation fails with " << e->GetError();
        e->Delete();
    }
    return list;
}

template <class Itf>
void End(CComPtr<Itf>& object)
{
    try {
        DestroyAndFinalRelease(object);
    } catch (COmbraException* e) {
        ADD_FAILURE() << "ending the object fails with " << e->GetError();
        e->Delete();
    }
}

inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> errors;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors))))
        return -2;
    int error = -1;
    errors->GetError(&error);
    return error;
}

template <class Itf>
CComPtr<ITagObject> TagOf(Itf* object)
{
    CComPtr<ITagObject> tag;
    EXPECT_EQ(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), S_OK);
    return tag;
}

// The record of the object as written into a fresh memory archive.
template <class Itf>
Bytes Saved(Itf* object, bool intel = true)
{
    MemoryArchive archive(intel);
    EXPECT_EQ(TagOf(object)->SaveTagObj_COM(&archive), S_OK);
    return ReadAll(archive);
}

// An archive holding the bytes, standing at 0.
inline void Fill(CBinFileArchiver& archive, const Bytes& bytes)
{
    if (!bytes.empty())
        archive.SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    archive.Seek(0, 0, false);
}

inline Bytes Slice(const Bytes& bytes, size_t from, size_t count)
{
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(from);
    return Bytes(start, start + static_cast<std::ptrdiff_t>(count));
}

inline COmbraBSTR Text(const char16_t* text)
{
    return COmbraBSTR(text);
}

inline std::u16string View(BSTR text)
{
    return std::u16string(com::BstrView(text));
}

// A wall clock standing still at one local time.
class FixedClock : public win32::ClockSource {
public:
    explicit FixedClock(const CTime& time)
        : fileTime_((static_cast<uint64_t>(time.GetTime()) + 11644473600ull) * 10000000ull)
    {
    }
    uint64_t MonotonicNanoseconds() override { return 0; }
    uint64_t SystemFileTime() override { return fileTime_; }
    void Delay(uint64_t) override {}

private:
    uint64_t fileTime_;
};

}  // namespace annottest
