// FakeTimeRegistration: the time registration of projects for tests: a set of registered
// project identifications, the calls made, and a failure on demand. Counts as a live test
// object. Apartment-threaded, used on the test's thread.
#pragma once

#include <vector>

#include "Includes/ServiceItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

class FakeTimeRegistration : public CComObjectRootEx<CComSingleThreadModel>, public ITimeRegistrationNotImpl,
                             public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeTimeRegistration)
    COM_INTERFACE_ENTRY(ITimeRegistration)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeTimeRegistration> Make();

    HRESULT STDMETHODCALLTYPE IsRegistered(GUID u_guidProject, char* u_pboRegistered) override;
    HRESULT STDMETHODCALLTYPE Register(GUID* u_pguidProject) override;
    // Hands out `current` (and counts the call).
    HRESULT STDMETHODCALLTYPE GetCurrentProjectIdentification(GUID* u_pguidProject) override;

    std::vector<GUID> registered;
    int queries = 0;
    int registrations = 0;
    GUID current{};
    int currentQueries = 0;
    int failure = 0;  // non-zero: every call fails with E_FAIL and a record of this number

    virtual ~FakeTimeRegistration() = default;

private:
    FwLiveObject live_;
};
