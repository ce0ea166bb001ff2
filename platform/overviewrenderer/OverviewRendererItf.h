// The overview renderer (class OverviewRenderer): draws models of a pattern into a 32-bit pixel
// buffer for the design's thumbnail. SetSource names the pattern, the colourway and the models;
// Render draws them. Declarations only.
//
// Threads: apartment-threaded; used on the thread of the apartment that made it.
#pragma once

#include "Defines/TypeLibRecords.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

#include "Includes/PatternItf.h"

DEFINE_GUID_TEXT(CLSID_OverviewRenderer, "6D1E5AE7-80ED-413C-BCAE-901D1B685A90");

struct IOverviewRenderer : public IUnknown {
    // Slot 3: draws the source's models as a w x h picture at the buffer's top-left corner,
    // picture pixel (i, j) sampling design pixel (i / x scale, j / y scale). 7 before SetSource
    // or with a null buffer.
    virtual HRESULT STDMETHODCALLTYPE Render(int u_inReserved1, int u_inReserved2, /* [opaque] */ unsigned int* u_puiBuffer,
                                             int u_inReserved3, unsigned int u_uiBufferWidth, unsigned int u_uiBufferHeight,
                                             unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbScaleX,
                                             double u_dbScaleY) = 0;
    // Slot 4: the pattern (held), the colourway and a copy of the model positions.
    virtual HRESULT STDMETHODCALLTYPE SetSource(IPattern* u_pIPattern, USHORT u_usColorway, USHORT u_usCount,
                                                /* [opaque] */ _ModelPosition* u_pPositions) = 0;
};
DEFINE_INTERFACE_IID(IOverviewRenderer, "E699A998-347B-49F0-971E-A01CA7C56B50")
