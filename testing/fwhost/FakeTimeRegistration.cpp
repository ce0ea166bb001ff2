/*
 * Keeps registered projects in a plain vector that Register appends to and IsRegistered searches;
 * `current` is independent of it. Each of the three calls counts itself first, then checks
 * `failure`, then the pointer, so failed calls are counted too.
 */
#include "testing/fwhost/FakeTimeRegistration.h"

#include <algorithm>

CComPtr<FakeTimeRegistration> FakeTimeRegistration::Make()
{
    CComObject<FakeTimeRegistration>* made = nullptr;
    CComObject<FakeTimeRegistration>::CreateInstance(&made);
    return CComPtr<FakeTimeRegistration>(made);
}

HRESULT FakeTimeRegistration::IsRegistered(GUID u_guidProject, char* u_pboRegistered)
{
    ++queries;
    // With `failure` set, even a null pointer gives E_FAIL, and the output stays unwritten.
    if (failure) {
        SetError(failure, __LINE__, "FakeTimeRegistration.cpp");
        return E_FAIL;
    }
    if (!u_pboRegistered)
        return E_POINTER;
    *u_pboRegistered = std::find(registered.begin(), registered.end(), u_guidProject) != registered.end() ? 1 : 0;
    return S_OK;
}

HRESULT FakeTimeRegistration::Register(GUID* u_pguidProject)
{
    ++registrations;
    if (failure) {
        SetError(failure, __LINE__, "FakeTimeRegistration.cpp");
        return E_FAIL;
    }
    if (!u_pguidProject)
        return E_POINTER;
    // Duplicates are kept: registering one project twice leaves two entries, and IsRegistered
    // still answers 1.
    registered.push_back(*u_pguidProject);
    return S_OK;
}

HRESULT FakeTimeRegistration::GetCurrentProjectIdentification(GUID* u_pguidProject)
{
    ++currentQueries;
    if (failure) {
        SetError(failure, __LINE__, "FakeTimeRegistration.cpp");
        return E_FAIL;
    }
    if (!u_pguidProject)
        return E_POINTER;
    *u_pguidProject = current;
    return S_OK;
}
