// What the helpers of this library share: the throw of a library error and the typed queries of
// the pattern's sub-objects, each checked with ThrowIfFailed and held by CComPtr, so that every
// interface is released on every path.
#pragma once

#include "Defines/AtlExt.h"
#include "Defines/ObserverItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraException.h"
#include "Includes/PatternItf.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/AtlBase.h"

namespace patternkit {

[[noreturn]] inline void Raise(int error, int line)
{
    throw new COmbraException(error, "PatternKit", line);
}

// Queries `from` for Itf, checked with `from` as callee.
template <class Itf, class From>
CComPtr<Itf> Query(From* from)
{
    CComPtr<Itf> out;
    ThrowIfFailed(from->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&out)), from);
    return out;
}

inline CComPtr<IColorInfo> ColorInfoOf(IPattern* pattern)
{
    CComPtr<IColorInfo> info;
    ThrowIfFailed(pattern->GetColorInfo(&info), pattern);
    if (!info)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return info;
}

inline CComPtr<IScreenInfo> ScreenInfoOf(IPattern* pattern)
{
    CComPtr<IScreenInfo> info;
    ThrowIfFailed(pattern->GetScreenInfo(&info), pattern);
    if (!info)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return info;
}

inline CComPtr<IImageModelContainer> ContainerOf(IPattern* pattern, USHORT package)
{
    CComPtr<IImageModelContainer> container;
    ThrowIfFailed(pattern->GetImageModelContainer(package, &container), pattern);
    if (!container)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return container;
}

// The model at `position` of the container; a container that hands out none is a fault.
inline CComPtr<IImageModel> ModelOf(IImageModelContainer* container, USHORT position)
{
    CComPtr<IImageModel> model;
    ThrowIfFailed(container->GetImageModel(&model, position), container);
    if (!model)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return model;
}

}  // namespace patternkit
