// A process-wide set-up for programs that run without the test main (the fuzz replays, the
// benchmarks): its own data root, a single-threaded apartment on the calling thread, CoordUnit
// and the annotation modules (with RawDataUnit and Lines when the program names them) registered into the data root, the item doubles registered with
// their categories, and a FakePattern. Made on first use and kept until the process ends; used
// from the thread that made it.
#pragma once

#include <cstdlib>

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/VectorObjListItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "testing/TestHome.h"
#include "testing/fwhost/AnnotationDoubles.h"
#include "testing/fwhost/FakePattern.h"

namespace annottest {

class AnnotationHarness {
public:
    // Never destroyed: at exit the apartment and the class objects are gone before static
    // objects would be ended.
    static AnnotationHarness& Get()
    {
        static AnnotationHarness* harness = new AnnotationHarness();
        return *harness;
    }
    AnnotationHarness(const AnnotationHarness&) = delete;
    AnnotationHarness& operator=(const AnnotationHarness&) = delete;

    template <class Itf>
    CComPtr<Itf> New(REFCLSID clsid)
    {
        CComPtr<Itf> made;
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com::IidOf<Itf>(), reinterpret_cast<void**>(&made));
        return made;
    }

    template <class Itf, class Info>
    CComPtr<Itf> NewList(REFCLSID clsid)
    {
        CComPtr<Itf> list;
        Info info{pattern};
        try {
            CreateTemplateComponent(list, clsid, &info);
        } catch (COmbraException* e) {
            e->Delete();
        }
        return list;
    }

    // Ends an object as its owner does; failures are dropped.
    template <class Itf>
    void End(CComPtr<Itf>& object)
    {
        if (!object)
            return;
        try {
            DestroyAndFinalRelease(object);
        } catch (COmbraException* e) {
            e->Delete();
        }
        object.Release();
    }

    testing_support::TestHome home;
    CComPtr<FakePattern> pattern;
    CComPtr<AnnotationClass> embedded, embeddedNoTag, vector;

private:
    AnnotationHarness()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com::RegisterServerModule(TARVO_COORDUNIT_SERVER)))
            std::abort();
#ifdef TARVO_DESIGNINFO_SERVER
        if (FAILED(com::RegisterServerModule(TARVO_DESIGNINFO_SERVER)))
            std::abort();
#endif
#ifdef TARVO_OVERVIEWRENDERER_SERVER
        if (FAILED(com::RegisterServerModule(TARVO_OVERVIEWRENDERER_SERVER)))
            std::abort();
#endif
#ifdef TARVO_RAWDATA_SERVER
        if (FAILED(com::RegisterServerModule(TARVO_RAWDATA_SERVER)))
            std::abort();
#endif
#ifdef TARVO_LINES_SERVER
        if (FAILED(com::RegisterServerModule(TARVO_LINES_SERVER)))
            std::abort();
#endif
#ifdef TARVO_SHAPELIST_SERVER
        if (FAILED(com::RegisterServerModule(TARVO_SHAPELIST_SERVER)))
            std::abort();
#endif
        embedded = AnnotationClass::Register(CLSID_FakeEmbeddedObject, &CATID_LyrEmbeddedObject);
        embeddedNoTag = AnnotationClass::Register(CLSID_FakeEmbeddedObjectNoTag, &CATID_LyrEmbeddedObject);
        vector = AnnotationClass::Register(CLSID_FakeVectorObj, &CATID_VectorObj);
        pattern = FakePattern::Make(1);
        if (!embedded || !embeddedNoTag || !vector || !pattern)
            std::abort();
    }
};

}  // namespace annottest
