// What the screen and mask info headers share about their two owners: the creation that observes
// and holds the pattern and the colour info of an InfoHeaderCreateInfo, the undoing of it, and the
// clone made through the header's own class and CopyTo. Only the headers' sources include it.
#pragma once

#include <cstring>

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/OmbraException.h"
#include "Includes/PatternItf.h"
#include "Includes/ScreenInfoItf.h"

namespace screeninfo_detail {

// Stops observing the held pattern and colour info and releases them; failures are dropped.
template <class Header>
void UnlinkInfoHeader(Header& header, CComPtr<IPattern>& pattern, CComPtr<IColorInfo>& colorInfo) noexcept
{
    // A failed creation leaves no registration behind, or the observer would keep the header
    // alive for as long as the pattern or the colour info lives.
    for (IUnknown* held : {static_cast<IUnknown*>(colorInfo.p), static_cast<IUnknown*>(pattern.p)}) {
        if (!held)
            continue;
        try {
            header.UnobserveObject(held, true);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }
    colorInfo.Release();
    pattern.Release();
}

// The body of Create: the block is an InfoHeaderCreateInfo (6 for another size, 7 for a null
// block or owner); the header observes and holds the pattern, then the colour info, and a
// failure undoes both.
template <class Header>
void LinkInfoHeader(Header& header, BYTE* block, unsigned int bytes, CComPtr<IPattern>& pattern,
                    CComPtr<IColorInfo>& colorInfo, const char* source)
{
    if (!block)
        throw new COmbraException(OMBRA_E_NULLPOINTER, source, __LINE__);
    if (bytes != sizeof(InfoHeaderCreateInfo))
        throw new COmbraException(OMBRA_E_INVALIDVALUE, source, __LINE__);
    InfoHeaderCreateInfo info;
    std::memcpy(&info, block, sizeof(info));
    if (!info.pIPattern || !info.pIColorInfo)
        throw new COmbraException(OMBRA_E_NULLPOINTER, source, __LINE__);
    try {
        header.ObserveObject(info.pIPattern);
        pattern = info.pIPattern;
        header.ObserveObject(info.pIColorInfo);
        colorInfo = info.pIColorInfo;
    } catch (...) {
        UnlinkInfoHeader(header, pattern, colorInfo);
        throw;
    }
}

// A new header of the class for the pattern and colour info, filled by `copy` (its HRESULT);
// a failed copy ends the new header, which would otherwise live on its own references while
// observing both.
template <class Itf, class Copy>
void CloneInfoHeader(Itf** out, REFCLSID clsid, IPattern* pattern, IColorInfo* colorInfo, Copy&& copy)
{
    InfoHeaderCreateInfo info{pattern, colorInfo};
    CComPtr<Itf> made;
    CreateTemplateComponent(made, clsid, &info);
    try {
        copy(made.p);
    } catch (...) {
        try {
            DestroyAndFinalRelease(made);
        } catch (COmbraException* e) {
            e->Delete();
        }
        throw;
    }
    *out = made.Detach();
}

}  // namespace screeninfo_detail
