// IImageModelContainer, one package of image models, as the raw data and the mask info reach it.
// Its slots follow the container's methods in the order in which they are described, from slot
// 3; only UpdateDropPixel and GetImageModel are declared here, the others are ReservedNN
// placeholders. IImageModel, one model of a package, as the mask drawing reaches it: the lines
// read and written back (a primary package's line numbers wrap modulo its line count).
// IImageModelContainerHeader, the packages of a design, as the name checks reach it: the number
// of packages and their names; the other slots are ReservedNN placeholders. Declarations only.
//
// Threads: the container is called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct ILineData;

struct IImageModel : public IUnknown {
    // Slot 3: lines u_inStartX .. u_inStartX + u_inWidth - 1 into the caller's array, each with
    // a reference and held by the caller until WriteLines.
    virtual HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, /* [opaque] */ ILineData** u_ppLineArray) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    // Slot 5: takes back the lines of the range that the caller changed.
    virtual HRESULT STDMETHODCALLTYPE WriteLines(int u_inStartX, int u_inWidth) = 0;
};
DEFINE_INTERFACE_IID(IImageModel, IIDTEXT_IImageModel)

struct IImageModelContainer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    // Slot 28: stores the drop in pixels (of repeat 1) of the package's models.
    virtual HRESULT STDMETHODCALLTYPE UpdateDropPixel(int u_inDropPixel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    // Slot 37: the model at that position of the package with a reference (null for an empty
    // entry); a position not below the number of models fails with 4338.
    virtual HRESULT STDMETHODCALLTYPE GetImageModel(IImageModel** u_ppItf, USHORT u_usIndexModel) = 0;
};
DEFINE_INTERFACE_IID(IImageModelContainer, IIDTEXT_IImageModelContainer)

struct IImageModelContainerHeader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    // Slot 6: the number of packages.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    // Slot 15: a new string of 20 code units, the package's name filled up with zeros.
    virtual HRESULT STDMETHODCALLTYPE GetPackageName(USHORT u_usPackageNr, BSTR* u_pbstrPackageName) = 0;
};
DEFINE_INTERFACE_IID(IImageModelContainerHeader, IIDTEXT_IImageModelContainerHeader)
