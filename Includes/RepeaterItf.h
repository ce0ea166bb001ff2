// IRepeater, the pattern's renderer of its image models into byte buffers (an outside component
// that the pattern supplies), as the mask info header reaches it: CopyBlockToBuffer; and CopyBlockToLines, with which the container
// header fills a preview's models. Declarations
// only; the pattern's own module completes the interface.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct ILineData;

struct IRepeater : public IUnknown {
    // Slot 3: renders a width x height block of model `u_usModelNr` of the package from the file
    // start, scaled by the zoom factors, as 8-bit values into the buffer (bufWidth x bufHeight)
    // at the buffer start, in the line order of the buffer mode; bytes outside the block stay.
    virtual HRESULT STDMETHODCALLTYPE CopyBlockToBuffer(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                                        int u_inFileStartY, BYTE* u_pbyBuffer, int u_inBufWidth,
                                                        int u_inBufHeight, int u_inBufStartX, int u_inBufStartY,
                                                        int u_inWidth, int u_inHeight, double u_dbZoomX,
                                                        double u_dbZoomY, _EBufferMode u_eBufferMode) = 0;
    // Slot 4: renders a width x height block of the model from the file start, scaled by the
    // zoom factors, into the lines handed in (linesWidth lines of linesHeight pixels) from the
    // lines' start; u_boReserved is passed false.
    virtual HRESULT STDMETHODCALLTYPE CopyBlockToLines(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                                       int u_inFileStartY, /* [opaque] */ ILineData** u_ppLines,
                                                       int u_inLinesWidth, int u_inLinesHeight, int u_inLinesStartX,
                                                       int u_inLinesStartY, int u_inWidth, int u_inHeight,
                                                       char u_boReserved, double u_dbZoomX, double u_dbZoomY) = 0;
};
DEFINE_INTERFACE_IID(IRepeater, IIDTEXT_IRepeater)

struct IPattern;

// Creation block of a repeater: the drop kind it repeats by and the pattern it renders.
struct RepeaterCreateInfo {
    _EDropKind dropKind = DropKind_None;
    IPattern* pattern = nullptr;
};
