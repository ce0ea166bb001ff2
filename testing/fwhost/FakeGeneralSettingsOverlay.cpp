// FakeGeneralSettings' overlay factors; see FakeGeneralSettings.h.
#include <algorithm>

#include "testing/fwhost/FakeGeneralSettings.h"

// Copies as many overlay factors as both the caller's room and the list allow; a negative u_inMax
// counts as 0, so nothing is copied.
HRESULT FakeGeneralSettings::GetOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues)
{
    if (!u_pinActual || !u_pdbValues)
        return E_POINTER;
    const int count = std::min(u_inMax, static_cast<int>(overlayFactors.size()));
    std::copy(overlayFactors.begin(), overlayFactors.begin() + std::max(count, 0), u_pdbValues);
    *u_pinActual = std::max(count, 0);
    return S_OK;
}
