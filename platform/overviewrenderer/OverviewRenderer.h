// COverviewRenderer, the class OverviewRenderer: our stand-in for the outside renderer of design
// thumbnails. SetSource holds the pattern, the colourway and a copy of the model positions;
// Render paints the models in list order into the caller's buffer, which the caller has filled
// with the background. A screen model (one with a screen number) blends each pixel toward its
// screen's base colour in the colourway by its tone (v / 255 for 8 bits, v / 4095 for 12); a
// 32-bit picture is copied with byte 3 cleared; other models are skipped. Each design line used
// is read once (ReadLines) and given back (DiscardLines).
//
// Apartment-threaded; no lock.
#pragma once

#include <vector>

#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/overviewrenderer/OverviewRendererItf.h"

class ATL_NO_VTABLE COverviewRenderer : public CComObjectRootEx<CComSingleThreadModel>,
                                        public CComCoClass<COverviewRenderer, &CLSID_OverviewRenderer>,
                                        public ITDErrorImpl,
                                        public IOverviewRenderer {
public:
    DECLARE_REGISTRY(COverviewRenderer, "OverviewRenderer.OverviewRenderer.1", "OverviewRenderer.OverviewRenderer",
                     "OverviewRenderer Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(COverviewRenderer)
    COM_INTERFACE_ENTRY(IOverviewRenderer)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Render(int u_inReserved1, int u_inReserved2, unsigned int* u_puiBuffer, int u_inReserved3,
                                     unsigned int u_uiBufferWidth, unsigned int u_uiBufferHeight, unsigned int u_uiWidth,
                                     unsigned int u_uiHeight, double u_dbScaleX, double u_dbScaleY) override;
    HRESULT STDMETHODCALLTYPE SetSource(IPattern* u_pIPattern, USHORT u_usColorway, USHORT u_usCount,
                                        _ModelPosition* u_pPositions) override;

private:
    struct Target {
        unsigned int* buffer;
        unsigned int stride;
        unsigned int width;   // picture columns painted (clipped to the buffer)
        unsigned int height;  // picture rows painted
        double scaleX;
        double scaleY;
        unsigned int designWidth;
        unsigned int designHeight;
    };
    // Paints one model of the list.
    void PaintModel(const _ModelPosition& position, const Target& target);
    // The base colour of a screen in the source's colourway.
    uint32_t BaseColor(short screen);

    CComPtr<IPattern> m_pPattern;
    USHORT m_usColorway = 0;
    std::vector<_ModelPosition> m_positions;
};
