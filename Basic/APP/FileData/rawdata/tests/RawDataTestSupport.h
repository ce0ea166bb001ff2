// What the tests of the raw data and of the output parameters share: a framework host with the
// fakes of the host's services and the real settings store (FwServiceHost), the fake coordinate
// class and a time registration, the RawDataUnit module (and OutputParamUnit when the test names
// it) registered into the test's own data root; raw data objects made and ended as the pattern
// does; a memory archive with byte access; the error number of an object's record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/tests/tagfile_records.h"
#include "Defines/FinalDestroy.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "testing/fwhost/FailingCoordPool.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FakeTimeRegistration.h"
#include "testing/fwhost/FwServiceHost.h"
#include "platform/com/Activation.h"

namespace rawdatatest {

using tagfile_test::Bytes;
using tagfile_test::MemoryArchive;
using tagfile_test::ReadAll;
using tagfile_test::Slice;

class DesignHost {
public:
    DesignHost()
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_RAWDATA_SERVER), S_OK);
#ifdef TARVO_OUTPUTPARAM_SERVER
        EXPECT_EQ(com::RegisterServerModule(TARVO_OUTPUTPARAM_SERVER), S_OK);
#endif
        DllSetTimeReg(timeRegistration);
    }
    ~DesignHost()
    {
        DllReleaseTimeReg();
        CoFreeUnusedLibraries();
    }
    DesignHost(const DesignHost&) = delete;
    DesignHost& operator=(const DesignHost&) = delete;

    FwServiceHost host;
    CComPtr<FakeTimeRegistration> timeRegistration = FakeTimeRegistration::Make();
};

// A new RawData object.
inline CComPtr<IRawData> MakeRawData()
{
    CComPtr<IRawData> raw;
    EXPECT_EQ(CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData,
                               reinterpret_cast<void**>(&raw)),
              S_OK);
    return raw;
}

// A RawData of width x height pixels at resolution `res` in both directions.
inline CComPtr<IRawData> MakeRawData(unsigned width, unsigned height, double res)
{
    CComPtr<IRawData> raw = MakeRawData();
    EXPECT_EQ(raw->SetResX(res), S_OK);
    EXPECT_EQ(raw->SetResY(res), S_OK);
    EXPECT_EQ(raw->SetWidthPixel(width, 0), S_OK);
    EXPECT_EQ(raw->SetHeightPixel(height, 0), S_OK);
    return raw;
}

// Ends a data object as its owner does (Destroy, FinalDestroy, last release).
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

// The error number in the record of the object, or -1 when it holds none.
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

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Repeat(uint8_t value, size_t count)
{
    return Bytes(count, value);
}

}  // namespace rawdatatest
