// The faces of the LineWorks module: the operation interfaces of the line operation classes and
// the class ids of all twelve classes. Each class is created by CLSID, given a pixmap type through
// IOmbraCreate::Create (a 4-byte block holding one int32 _EPixmapType) and then asked for its
// operation interface. Every method returns S_OK, or E_FAIL with the error in the object's record
// (QueryInterface(ITDError) from any of its interfaces reaches it).
//
// Positions are cyclic: a start is taken modulo the line's pixel length (-1 is the last pixel),
// and a range that runs past the end goes on at pixel 0. An object made for a compressed type
// compresses the lines it works on and leaves them so; one made for an expanded type expands them.
//
// Threads: LineStepper takes no lock and serves one caller at a time; LineApplier takes none and
// keeps nothing between calls, so calls on different lines may run at once; the other classes
// hold their object lock for a whole call. Lines take no lock, so a line is worked on by one caller at a time.
// Declarations only; the proxies are generated into the LineWorks module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"
#include "Basic/APP/lines/LineDataItf.h"

// X(class, CLSID text): the twelve classes of the module.
#define LINEWORKS_CLASS_IDS(X)                                   \
    X(LineStepper, "0CC9BA47-F56F-4808-ABBE-921E8CFBA736")       \
    X(LineSetter, "3989EA10-3671-4544-85CD-91CF7CEE7DDD")        \
    X(LineCopier, "AAFCD9C1-E85C-4931-BCED-FD356910700E")        \
    X(LineShifter, "283B1FF7-E1BB-4D61-A407-1AE2B09E1C12")       \
    X(LineFlipper, "11560F84-566D-4AAD-82BC-374D89EAF064")       \
    X(LutApplierLUT, "F4101304-FDCB-4EAB-9753-B31D00ABDDF3")     \
    X(LutApplierLUTToLUT, "5B29CBB4-65C4-417D-8002-A738A360E5FF") \
    X(LutApplierTrcToLUT, "19A1EB61-E9CA-45AB-B0F3-5A3738CFF20E") \
    X(ChannelSplitter, "671C0D35-485A-4B03-ADDA-FC7FC03FCF10")   \
    X(LineApplier, "F5BEF84C-D426-4A6A-A380-11C14EAC3FBD")       \
    X(HistogramAnalyzer, "FC81AA4C-3498-414D-9166-C8E47824D24C") \
    X(TRCHistogramAnalyzer, "B5208ABC-F76D-4DEF-B383-91148D678416")

#define LINEWORKS_DEFINE_CLSID(name, text) DEFINE_GUID_TEXT(CLSID_##name, text);
LINEWORKS_CLASS_IDS(LINEWORKS_DEFINE_CLSID)
#undef LINEWORKS_DEFINE_CLSID

// Error numbers the line operations record besides the framework's common ones (1 memory,
// 3 unexpected or a null line where noted, 5 a position beyond a line, 7 null pointer, 8 not
// implemented) and the line's own (4242 malformed compressed data).
constexpr int LINEWORKS_E_NULLLINE = 4244;     // no line given
constexpr int LINEWORKS_E_LINEFORM = 4245;     // a line of another pixel width or form
constexpr int LINEWORKS_E_PIXMAPTYPE = 4330;   // a pixmap type the class does not take

// Reads one line pixel by pixel or run by run without expanding it. The line must keep its
// buffer, sizes and form while it is attached; after any change the caller attaches it again.
// Values are delivered zero-extended.
struct ILineStepper : public IUnknown {
    // Attaches the line (with a reference) and places the stepper on the pixel. 4244 for a null
    // line, 4245 for a line of another width or form (the line attached before stays), 4242 for
    // malformed compressed data, 5 for a pixel beyond a compressed line.
    virtual HRESULT STDMETHODCALLTYPE SetLine(ILineData* u_pLine, unsigned int u_uiPixelPos) = 0;
    // Lets go of the attached line.
    virtual HRESULT STDMETHODCALLTYPE ReleaseLine() = 0;
    // Moves to the pixel and delivers it; 5 at or beyond the line's end (the place unchanged).
    // An expanded stepper without a line delivers 0.
    virtual HRESULT STDMETHODCALLTYPE GetPixel(unsigned int u_uiPixelPos, unsigned int* u_puiPixel) = 0;
    // Delivers the current pixel and steps forward; a compressed stepper wraps to pixel 0 after
    // the last pixel, an expanded one does not.
    virtual HRESULT STDMETHODCALLTYPE GetPixelInc(unsigned int* u_puiPixel) = 0;
    // Delivers the current pixel and the length of its run of equal pixels, stopping before the
    // absolute pixel u_uiMax (0: the line's end), and steps past that run.
    virtual HRESULT STDMETHODCALLTYPE GetPixelIncEx(unsigned int* u_uiRepeat, unsigned int u_uiMax,
                                                    unsigned int* u_puiPixel) = 0;
    // Delivers the current pixel and steps back; 5 at pixel 0.
    virtual HRESULT STDMETHODCALLTYPE GetPixelDec(unsigned int* u_puiPixel) = 0;
    // TRUE for the compressed types.
    virtual HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) = 0;
};
DEFINE_INTERFACE_IID(ILineStepper, IIDTEXT_ILineStepper)

// Sets a cyclic range of a line to one colour (its low bits, cut to the pixel unit).
struct ILineSetter : public IUnknown {
    // Sets pixels u_inStart to u_inEnd (both included); an empty range only brings the line into
    // the object's form. 4244 for a null line.
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pLineData, int u_inStart, int u_inEnd, unsigned int u_uiColor,
                                         BOOL u_bOptimize) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) = 0;
    // The pixmap type given to Create.
    virtual HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) = 0;
};
DEFINE_INTERFACE_IID(ILineSetter, IIDTEXT_ILineSetter)

// Shifts every pixel of a line by 8 bits, in place.
struct ILineShifter : public IUnknown {
    // Mode 0 right, 1 left (any other: 8). 3 for a null line, 4245 for a line of another width
    // (or a compressed line on an expanded type), 4242 for malformed compressed data. With
    // u_bOptimize a compressed line is optimised whole afterwards.
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, _EShiftMode u_eShiftMode, BOOL u_bOptimize) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) = 0;
};
DEFINE_INTERFACE_IID(ILineShifter, IIDTEXT_ILineShifter)

// Copies pixels cyclically from one line into another; a count above the source's length repeats
// the source, and at most the destination's length is written.
struct ILineCopier : public IUnknown {
    // 3 for a null line, or for an empty source with a count above 0.
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                         int u_inDstStart, int u_inPixels, _EOptimizeMode u_eOptimize) = 0;
    // Whether the destination is made compressed or expanded before the copy.
    virtual HRESULT STDMETHODCALLTYPE SetCompressed(char u_boCompressed) = 0;
};
DEFINE_INTERFACE_IID(ILineCopier, IIDTEXT_ILineCopier)

// Mirrors a line: destination pixel u_inDstStart + i takes source pixel n - 1 - i.
struct ILineFlipper : public IUnknown {
    // 3 for a null line; 5 when n exceeds the source or the range leaves the destination (before
    // anything changes); 4245 for a line of another width; 4242 for malformed compressed data.
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, ILineData* u_pDstLineData, int u_inDstStart,
                                         int u_inPixels, BOOL u_bOptimize) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) = 0;
};
DEFINE_INTERFACE_IID(ILineFlipper, IIDTEXT_ILineFlipper)

// The record of a line applier operation, passed by address as u_pData. Only these fields are
// read, and each operation reads only its own (see ILineApplier):
//
//   offset  width  field
//   3       1      lights: non-zero affects the light tones (DoLighter, DoDarker)
//   4       1      opacity 0 (no effect) to 255 (full); DoLighter and DoDarker also take it as
//                  the mid-tones switch
//   5       1      darks: non-zero affects the dark tones (DoLighter, DoDarker)
//   8       4      density or colour value: its low 8 bits on 8-bit lines, its low 16 bits on
//                  16-bit lines, the colour 0xAARRGGBB on colour lines (DoBlendDensity[Flat])
struct _LineApplyData {
    uint8_t reserved0[3];
    uint8_t byLights;
    uint8_t byOpacity;
    uint8_t byDarks;
    uint8_t reserved6[2];
    uint32_t uiValue;
};
static_assert(sizeof(_LineApplyData) == 12);
static_assert(offsetof(_LineApplyData, byLights) == 3);
static_assert(offsetof(_LineApplyData, byOpacity) == 4);
static_assert(offsetof(_LineApplyData, byDarks) == 5);
static_assert(offsetof(_LineApplyData, uiValue) == 8);

// Paints into a destination line of the object's pixmap type from a source line: the eight
// operations share one argument list. Pixel k (0 <= k < u_inPixels, the count cut to the
// destination's length) of the run combines destination pixel (u_inDstStart + k) mod D with
// source pixel (u_inSrcStart + k) mod S: a short source repeats, the run wraps at the
// destination's end and no destination pixel is visited twice. The source is a line of the
// object's type for DoBlend and Do2Level and an 8-bit mask (0 no effect, 255 full) for the others.
// Every pixel is computed by MathKit on the expanded lines. An object made for a compressed type
// leaves the destination compressed and the source in the form it came in; one made for an
// expanded type leaves both expanded (also when no pixel is processed).
// Errors: 3 for a null line, a null record for an operation that reads one, or an empty source
// with a positive count (the last two once the lines are expanded, before any pixel changes: the
// destination is then left expanded);
// 4245 for a destination not of the type's width, a DoBlend or Do2Level source not of it, or a
// mask not of 1-byte pixels, before anything changes; 8 for Do2Level on colour lines, which
// have no two-level form (both lines untouched).
struct ILineApplier : public IUnknown {
    // The source blended in with the opacity (on colour lines weighted by the source's alpha).
    virtual HRESULT STDMETHODCALLTYPE DoBlend(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                              int u_inDstStart, int u_inPixels, const void* u_pData) = 0;
    // The record's value blended in, weighted by mask and opacity.
    virtual HRESULT STDMETHODCALLTYPE DoBlendDensity(ILineData* u_pSrcLineData, int u_inSrcStart,
                                                     ILineData* u_pDstLineData, int u_inDstStart, int u_inPixels,
                                                     const void* u_pData) = 0;
    // The value set where the mask is not 0 (colour lines: blended with the opacity there).
    virtual HRESULT STDMETHODCALLTYPE DoBlendDensityFlat(ILineData* u_pSrcLineData, int u_inSrcStart,
                                                         ILineData* u_pDstLineData, int u_inDstStart,
                                                         int u_inPixels, const void* u_pData) = 0;
    // Lighter, or darker, under the mask within the tone ranges the record selects.
    virtual HRESULT STDMETHODCALLTYPE DoLighter(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                                int u_inDstStart, int u_inPixels, const void* u_pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoDarker(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                               int u_inDstStart, int u_inPixels, const void* u_pData) = 0;
    // Full density where the source is not 0, else 0; the record is not read (may be null).
    virtual HRESULT STDMETHODCALLTYPE Do2Level(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                               int u_inDstStart, int u_inPixels, const void* u_pData) = 0;
    // Density erased toward 0 under the mask; colour toward white (alpha kept).
    virtual HRESULT STDMETHODCALLTYPE DoRubber(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                               int u_inDstStart, int u_inPixels, const void* u_pData) = 0;
    // Density erased toward 0 under the mask; colour lines lose only alpha.
    virtual HRESULT STDMETHODCALLTYPE DoAlphaRubber(ILineData* u_pSrcLineData, int u_inSrcStart,
                                                    ILineData* u_pDstLineData, int u_inDstStart, int u_inPixels,
                                                    const void* u_pData) = 0;
    // The pixmap type given to Create.
    virtual HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) = 0;
};
DEFINE_INTERFACE_IID(ILineApplier, IIDTEXT_ILineApplier)

// Adds the pixel values of one 8-bit or 12-bit line to the caller's histogram of 64-bit counters
// (256 for 8-bit lines, 4096 for 12-bit ones; values above 4095 count in the last counter), and
// finds the filled region of a line. The analyser only adds: the caller sizes and clears the
// counters. An object made for a compressed type leaves the line compressed, one made for an
// expanded type leaves it expanded. 4245 for a line of another width, 4242 for malformed
// compressed data (the line and the counters unchanged), 3 for a null line, 7 for a null pointer.
struct IHistogramAnalyzer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLine, uint64_t* u_pui64Histogram) = 0;
    // Writes 1 (compressed types) or 0 (expanded types).
    virtual HRESULT STDMETHODCALLTYPE IsCompressed(char* u_pboCompressed) = 0;
    // The first and last pixel that is not 0; 0xFFFFFFFF and 0 when there is none.
    virtual HRESULT STDMETHODCALLTYPE ScanForFilledRegion(ILineData* u_pSrcLine, unsigned int* u_uiLowerPos,
                                                          unsigned int* u_uiUpperPos) = 0;
};
DEFINE_INTERFACE_IID(IHistogramAnalyzer, IIDTEXT_IHistogramAnalyzer)

// Adds the colours of one line of 32-bit pixels to the caller's 2^24 32-bit counters, indexed by
// the pixel's low 24 bits; a counter wraps at 2^32. The line is left expanded. Needs no Create.
struct ITRCHistogramAnalyzer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLine, unsigned int* u_puiHistogram) = 0;
};
DEFINE_INTERFACE_IID(ITRCHistogramAnalyzer, IIDTEXT_ITRCHistogramAnalyzer)

// Maps a stretch of an 8-bit or 12-bit line in place through a table of the line's width (256
// or 4096 entries; 12-bit values above 4095 map through the last entry). An object made for a
// compressed type maps each stored value once and leaves the line compressed; one made for an
// expanded type leaves it expanded. A stretch is not cyclic: one that leaves the line gives 5
// before anything changes.
struct ILutApplierLUT : public IUnknown {
    // Turns a gradation graph of u_inSize points of full scale u_inMaxValue into a new table of
    // the type's width from the COM task allocator, stored in *u_pvLUT; the table there before
    // (may be null) is freed. Entry i reads graph point i x u_inSize / entries and scales it to
    // 255 or 4095, both rounded half away from zero; the point is kept within the graph and the
    // value within the maximum. 6 for a size or full scale not above 0, 7 for a null pointer,
    // 1 when the table cannot be allocated; the old table then stays.
    virtual HRESULT STDMETHODCALLTYPE PrepareGraph(const unsigned short* u_pGraph, int u_inSize, int u_inMaxValue,
                                                   void** u_pvLUT) = 0;
    // Pixels u_inSrcStart to u_inSrcStart + u_inPixels - 1 become table[pixel]; a compressed
    // line's stretch is tidied as u_eOptimize says. 4245 for a line of another width, 4242 for
    // malformed compressed data, 3 for a null line, 7 for a null table.
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, int u_inPixels,
                                         const void* u_pvLUT, _EOptimizeMode u_eOptimize) = 0;
};
DEFINE_INTERFACE_IID(ILutApplierLUT, IIDTEXT_ILutApplierLUT)

// Maps a stretch of a line of 32-bit values into a stretch of an expanded 8-bit (type 2) or 12-bit
// (type 4) line: destination pixel u_inDstStart + i = table[source pixel u_inSrcStart + i], the
// table (entries of the destination's width) indexed by the source value's low 24 bits, so that
// 2^24 entries always suffice. Both lines are left expanded; u_eOptimize is not used. Compressed
// types give E_NOTIMPL without touching a line. Stretches are not cyclic (5); 4245 for a source
// not of 4-byte pixels or a destination not of the type's width.
struct ILutApplierLUTToLUT : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                         int u_inDstStart, int u_inPixels, const void* u_pvLUT,
                                         _EOptimizeMode u_eOptimize) = 0;
};
DEFINE_INTERFACE_IID(ILutApplierLUTToLUT, IIDTEXT_ILutApplierLUTToLUT)

// The same operation as ILutApplierLUTToLUT, under its own class.
struct ILutApplierTrcToLUT : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                         int u_inDstStart, int u_inPixels, const void* u_pvLUT,
                                         _EOptimizeMode u_eOptimize) = 0;
};
DEFINE_INTERFACE_IID(ILutApplierTrcToLUT, IIDTEXT_ILutApplierTrcToLUT)

// Makes one separation from a stretch of a line of 32-bit colour pixels (blue in bits 0-7, green
// 8-15, red 16-23) into an 8-bit (types 1, 2) or 12-bit (types 3, 4) destination: the channel's
// value with light and contrast (percentages, 100 neutral, not range-checked), under-colour
// removal for the inks unless u_bNoUCR, invert, weighting by an optional 8-bit alpha line and, on
// 8-bit destinations, two levels at 128. The destination is left in the type's form and optimised
// whole when u_eOptimize asks; source and alpha lines of a compressed type keep their form, those
// of an expanded type are left expanded. Stretches are not cyclic (5); 6 for a channel outside
// the enumeration; 4245 for a source not of 4-byte pixels, an alpha line not of 1-byte pixels or
// a destination not of the type's width; 3 for a null source or destination. All before anything
// changes.
struct IChannelSplitter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pAlphaLineData,
                                         int u_inAlphaStart, ILineData* u_pDstLineData, int u_inDstStart,
                                         int u_inPixels, _EChannelSplitMode eChannel, BOOL u_bInvert, BOOL u_bNoUCR,
                                         int u_inLight, int u_inContrast, _EOptimizeMode u_eOptimize,
                                         BOOL u_bClipTo2Level) = 0;
};
DEFINE_INTERFACE_IID(IChannelSplitter, IIDTEXT_IChannelSplitter)
