#include "testing/fwhost/ColorwayDoubles.h"

CComPtr<FakeColorInfo> FakeColorInfo::Make()
{
    CComObject<FakeColorInfo>* made = nullptr;
    CComObject<FakeColorInfo>::CreateInstance(&made);
    return CComPtr<FakeColorInfo>(made);
}

HRESULT FakeColorInfo::GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader)
{
    if (!u_ppIScreenInfoHeader)
        return E_POINTER;
    *u_ppIScreenInfoHeader = screenInfoHeader;
    // The caller gets its own reference to release; an unset header comes back as null with S_OK,
    // so success alone does not promise an object.
    if (*u_ppIScreenInfoHeader)
        (*u_ppIScreenInfoHeader)->AddRef();
    return S_OK;
}

HRESULT FakeColorInfo::GetCurrentColorway(USHORT* u_pusCurrentColorway)
{
    if (!u_pusCurrentColorway)
        return E_POINTER;
    *u_pusCurrentColorway = currentColorway;
    return S_OK;
}

HRESULT FakeColorInfo::GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode)
{
    if (!u_peColorInfoMode)
        return E_POINTER;
    *u_peColorInfoMode = static_cast<_EColorInfoMode>(mode);
    return S_OK;
}
