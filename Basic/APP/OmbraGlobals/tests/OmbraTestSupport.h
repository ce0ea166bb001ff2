// Helpers of the locator's tests: a single-threaded apartment for a scope, and the error number
// of a call that throws COmbraException. A thread of its own in an apartment is
// testing/com/StaThread.h.
#pragma once

#include <gtest/gtest.h>

#include "Includes/OmbraException.h"
#include "platform/com/Apartment.h"

namespace ombratest {

// Enters a single-threaded apartment for the scope.
class Apartment {
public:
    Apartment() : entered_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) { EXPECT_TRUE(SUCCEEDED(entered_)); }
    ~Apartment()
    {
        if (SUCCEEDED(entered_))
            CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT entered_;
};

// The error number of the COmbraException the call throws; 0 when it throws none.
template <class F>
int ErrorOf(F call)
{
    try {
        call();
    } catch (COmbraException* exception) {
        int error = exception->GetError();
        exception->Delete();
        return error;
    }
    return 0;
}

}  // namespace ombratest
