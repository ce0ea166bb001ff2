// Doubles of package 0's image models for the mask drawing tests:
//   FakeImageModel  one 8-bit model of `lineCount` lines of `height` pixels, held as real lines of
//                   a LineData object (the Lines module must be registered), compressed or
//                   expanded. ReadLines hands out the line objects themselves, the line number
//                   taken modulo the line count (negative numbers wrap upward); WriteLines brings
//                   the lines back into the model's form (compressed again for a compressed
//                   model). Both are logged with the numbers asked for, and either can be made
//                   to fail (E_FAIL, record 4338) from a given call on.
//   FakeRepeater    IRepeater::CopyBlockToBuffer over the models of the containers it is given:
//                   buffer cell (bufStartX + c, bufStartY + r) of the width x height block gets the
//                   model's pixel at line fileStartX + floor(c / zoomX), position
//                   fileStartY + floor(r / zoomY) (nearest neighbour; outside the model the cell
//                   stays), every call's arguments recorded. Made by CLSID it records its
//                   creation info.
//                   A model made by MakeState has no lines and answers only its model type,
//                   pixmap type and opacity (which the others answer too).
// FakeImageModelContainer (FakePattern.h) hands the models out by position. All count as live
// test objects; used on the test's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "PatternFakes.h"
#include "platform/com/AtlCom.h"

class FakeImageModel : public CComObjectRootEx<CComSingleThreadModel>, public IImageModel, public ITDErrorImpl {
public:
    struct Access {
        bool write;
        int line;  // as asked for, before wrapping
        bool operator==(const Access&) const = default;
    };

    BEGIN_COM_MAP(FakeImageModel)
    COM_INTERFACE_ENTRY(IImageModel)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A model of `lineCount` lines of `height` pixels of `value`; null when the lines cannot be
    // made.
    static CComPtr<FakeImageModel> Make(int lineCount, int height, bool compressed, uint8_t value = 0);

    HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray) override;
    HRESULT STDMETHODCALLTYPE WriteLines(int u_inStartX, int u_inWidth) override;
    // The rest of the model is not used by the mask drawing.
    HRESULT STDMETHODCALLTYPE ReadLinesFromSecondaryPackages(int, int, ILineData**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE WriteLinesIntoSecondaryPackages(int, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DiscardLines(int, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DiscardLinesFromSecondaryPackages(int, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBlockSizeForLine(int, int*, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBytesPerPixel(int*) override { return E_NOTIMPL; }
    // `opacity`; SetModelOpacity also records every value in `opacitySets`.
    HRESULT STDMETHODCALLTYPE GetModelOpacity(unsigned short* u_pusOpacity) override;
    HRESULT STDMETHODCALLTYPE SetModelOpacity(unsigned short u_usOpacity) override;
    // `color`.
    HRESULT STDMETHODCALLTYPE SetModelColor(unsigned int u_uiColor) override;
    HRESULT STDMETHODCALLTYPE GetModelColor(unsigned int* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE GetColorFromPosition(unsigned int, unsigned int, unsigned int*) override { return E_NOTIMPL; }
    // `pixmapType` and `modelType`.
    HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) override;
    HRESULT STDMETHODCALLTYPE GetModelType(_EModelType* u_peModelType) override;
    // `temporary`.
    HRESULT STDMETHODCALLTYPE IsTemporary(char* u_pboTemporary) override;
    HRESULT STDMETHODCALLTYPE ReadLineBuffer(unsigned int, void*, unsigned int*, char) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLineLengths(unsigned int, unsigned int, unsigned int*, char) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLineNrFromSecondaryPackage(int, int*) override { return E_NOTIMPL; }

    // A model without lines that answers only its state: type, pixmap type and opacity.
    static CComPtr<FakeImageModel> MakeState(_EModelType type, _EPixmapType pixmap, unsigned short opacity = 100);

    _EModelType modelType = ModelType_Mask;
    _EPixmapType pixmapType = PixmapType_L08Compressed;
    unsigned short opacity = 100;
    std::vector<unsigned short> opacitySets;
    unsigned int color = 0;
    char temporary = 0;
    char loaded = 1;  // the package's loaded flag of the model

    // The pixels of line x (modulo the line count), and one pixel.
    std::vector<uint8_t> Pixels(int x) const;
    uint8_t Pixel(int x, int y) const;
    // Sets one pixel, keeping the line's form.
    void SetPixel(int x, int y, uint8_t value);
    // The line object of line x.
    CComPtr<ILineData> Line(int x) const;
    int LineCount() const { return lineCount_; }
    int Height() const { return height_; }

    std::vector<Access> log;
    // The n-th ReadLines or WriteLines call from now (0 the next one) fails; -1 never.
    int failReadAt = -1;
    int failWriteAt = -1;
    virtual ~FakeImageModel() = default;

private:
    int Wrapped(int x) const;

    CComPtr<IQueryLine> lines_;
    int lineCount_ = 0;
    int height_ = 0;
    bool compressed_ = false;
    FwLiveObject live_;
};

class FakeRepeater : public CComObjectRootEx<CComSingleThreadModel>, public IRepeater, public IOmbraCreate {
public:
    struct Creation {
        FakeRepeater* made;  // not held
        RepeaterCreateInfo info;
    };
    struct Call {
        USHORT package, model;
        int fileStartX, fileStartY, bufWidth, bufHeight, bufStartX, bufStartY, width, height;
        double zoomX, zoomY;
        _EBufferMode mode;
    };

    BEGIN_COM_MAP(FakeRepeater)
    COM_INTERFACE_ENTRY(IRepeater)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    END_COM_MAP()

    // Made by CLSID (a FakeClassObject<FakeRepeater> registered under CLSID_Repeater): records
    // the creation info in `created` and in the process-wide list Created(); a block of another
    // size fails with E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override
    {
        if (!u_pbyCreateInfo || uiBytes != sizeof(RepeaterCreateInfo))
            return E_INVALIDARG;
        created = *reinterpret_cast<const RepeaterCreateInfo*>(u_pbyCreateInfo);
        Created().push_back({this, created});
        return S_OK;
    }
    // Every creation through IOmbraCreate in this process, in order.
    static std::vector<Creation>& Created();
    RepeaterCreateInfo created{};

    HRESULT STDMETHODCALLTYPE CopyBlockToBuffer(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                                int u_inFileStartY, BYTE* u_pbyBuffer, int u_inBufWidth,
                                                int u_inBufHeight, int u_inBufStartX, int u_inBufStartY, int u_inWidth,
                                                int u_inHeight, double u_dbZoomX, double u_dbZoomY,
                                                _EBufferMode u_eBufferMode) override;
    // Recorded in `lineCalls`; every pixel r of line c of the block becomes LinePattern(c, r).
    HRESULT STDMETHODCALLTYPE CopyBlockToLines(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                               int u_inFileStartY, ILineData** u_ppLines, int u_inLinesWidth,
                                               int u_inLinesHeight, int u_inLinesStartX, int u_inLinesStartY,
                                               int u_inWidth, int u_inHeight, char u_boReserved, double u_dbZoomX,
                                               double u_dbZoomY) override;
    static unsigned LinePattern(int line, int pixel) { return static_cast<unsigned>(line * 7 + pixel * 3 + 1) & 0xFF; }
    struct LineCall {
        USHORT package, model;
        int fileStartX, fileStartY, linesWidth, linesHeight, linesStartX, linesStartY, width, height;
        char reserved;
        double zoomX, zoomY;
    };
    std::vector<LineCall> lineCalls;

    // The packages' models: entry p, model m is models[p][m].
    std::vector<std::vector<CComPtr<FakeImageModel>>> models;
    std::vector<Call> calls;
    // The slots the system does not call.
    HRESULT STDMETHODCALLTYPE Reserved05() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved06() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved07() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved08() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved09() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    virtual ~FakeRepeater() = default;

private:
    FwLiveObject live_;
};
