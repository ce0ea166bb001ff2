// Helpers of the component layer's tests: the sample server's registration and an apartment for
// a scope. A thread of its own in an apartment is testing/com/StaThread.h.
#pragma once

#include <gtest/gtest.h>

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace comtest {

// Where the build put the sample server and the library without entry points.
inline const char* SampleServerPath() { return TARVO_SAMPLE_SERVER; }
inline const char* NoEntryServerPath() { return TARVO_NO_ENTRY_SERVER; }

inline void RegisterSampleServer()
{
    ASSERT_EQ(com::RegisterServerModule(SampleServerPath()), S_OK) << com::ModuleLoadErrorText();
}

// Enters an apartment for the scope of a test.
class ApartmentScope {
public:
    explicit ApartmentScope(DWORD flags = COINIT_APARTMENTTHREADED) : result_(CoInitializeEx(nullptr, flags)) {}
    ~ApartmentScope()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

}  // namespace comtest
