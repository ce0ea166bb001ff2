// The faces of the Lines module. ILineData is one pixel line of 8-, 16- or 32-bit units, held
// expanded (plain pixels) or compressed (the run-length form of LineKit.h); IQueryLine is how a
// LineData object hands out its lines. Also the class id of LineData, its creation info, and the
// error numbers the line methods record besides the framework's common ones (1 memory, 3
// unexpected, 5 position, 6 value, 7 null pointer, 12 no line table).
//
// Sizes count units of the line's width: a pixel is one unit, and so is a segment header of the
// compressed form. Positions and counts of pixels start at 0.
//
// A LineData object and its lines are agile: their pointers may be used from any thread. A line
// takes no lock, so one line is used by one thread at a time, and no thread uses a line while
// another runs InitLines on its object. Declarations only; the proxies are generated into the
// Lines module.
#pragma once

#include <cstdint>

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

// The creation info of LineData, given to IOmbraCreate::Create (8 bytes, no pointers).
struct LineDataCreateInfo {
    int32_t inBytesPerPixel;  // 1, 2 or 4: the width of every line
    int32_t inNrOfLines;      // at least 1
};
static_assert(sizeof(LineDataCreateInfo) == 8);

DEFINE_GUID_TEXT(CLSID_LineData, "39CA9556-D46C-4141-B945-52EA57E460DB");

// Error numbers of the line methods.
constexpr int LINES_E_SIZES = 4240;     // used and uncompressed size do not fit each other
constexpr int LINES_E_BUFFER = 4241;    // the buffer holds fewer units than are in use
constexpr int LINES_E_SEGMENTS = 4242;  // a compressed line or part that breaks the format
constexpr int LINES_E_PIXELS = 4243;    // pixels whose value is not allowed
constexpr int LINES_E_WIDTH = 4331;     // a line of another pixel width

// One pixel line. Every method returns S_OK, or E_FAIL with the line's own error record
// (QueryInterface(ITDError) on the line gives it), unless said otherwise. The getters and setters
// of the buffer, the sizes and the form touch only their field and always succeed; a caller that
// rebuilds a line through them keeps its sizes consistent itself. Every other method refuses a
// line whose buffer, sizes and segments do not fit together with 4242 before it changes anything.
struct ILineData : public IUnknown {
    // The buffer; the line keeps it.
    virtual HRESULT STDMETHODCALLTYPE GetLine(void** u_ppvLineBuffer) = 0;
    // Installs a buffer (from the global operator new), which the line owns from then on. The old
    // buffer is not freed and no size changes.
    virtual HRESULT STDMETHODCALLTYPE SetLine(void* u_pvLineBuffer) = 0;
    // Appends pixels: to an expanded line the pixels as given; to a compressed one, with
    // u_boCompressedSegments, runs of the first pixel's value (only that one is read), else
    // literal groups. Appended segments are not joined with the ones before.
    virtual HRESULT STDMETHODCALLTYPE AppendPixels(void* u_pvPixels, unsigned int u_uiPixelSize,
                                                   char u_boCompressedSegments) = 0;
    // Writes pixel u_uiFrom as one unit to u_pvColour; 5 at or beyond the line's end.
    virtual HRESULT STDMETHODCALLTYPE GetPixel(unsigned int u_uiFrom, void* u_pvColour) = 0;
    // Sets pixel u_uiTo to the colour cut to the unit width; a compressed line splits the segment
    // that held it and joins nothing. 5 at or beyond the line's end.
    virtual HRESULT STDMETHODCALLTYPE SetPixel(unsigned int u_uiTo, unsigned int uiColour) = 0;
    // Writes pixel u_uiFrom to unit u_uiTo of a plain pixel buffer; 5 at or beyond the line's end.
    virtual HRESULT STDMETHODCALLTYPE GetPixelPart(unsigned int u_uiFrom, void* u_pvUnCBuffer, unsigned int u_uiTo) = 0;
    // Copies u_uiSize pixels from u_uiFromStart as plain pixels to unit u_uiToStart of the buffer,
    // fewer where the line ends first; nothing for a line without buffer.
    virtual HRESULT STDMETHODCALLTYPE GetUncompressedPart(unsigned int u_uiFromStart, void* u_pvLineBuffer,
                                                          unsigned int u_uiToStart, unsigned int u_uiSize) = 0;
    // Hands out u_uiSize pixels from u_uiFromStart (fewer where the line ends first) as a
    // compressed line in the caller's buffer *u_ppvLineBuffer of *u_puiCToAllocSize units, which
    // is replaced when too small; the caller owns whatever buffer comes back. Nothing for an empty
    // range or a line without buffer.
    virtual HRESULT STDMETHODCALLTYPE GetCompressedPart(unsigned int u_uiFromStart, void** u_ppvLineBuffer,
                                                        unsigned int* u_puiCToSize, unsigned int* u_puiCToAllocSize,
                                                        unsigned int u_uiSize) = 0;
    // Exchanges buffer, sizes and form with another line of the same width.
    virtual HRESULT STDMETHODCALLTYPE Swap(ILineData* u_pLine) = 0;
    // Becomes a copy of another line of the same width, in its form.
    virtual HRESULT STDMETHODCALLTYPE CopyFrom(ILineData* u_pLine) = 0;
    // Copies u_uiSize pixels from u_uiStartFrom of this line into the other line at u_uiStartTo,
    // clipped to both lines; the other line keeps its form, and a compressed one is tidied over
    // the range as uOptimize says.
    virtual HRESULT STDMETHODCALLTYPE CopyPart(unsigned int u_uiStartFrom, ILineData* u_pLine,
                                               unsigned int u_uiStartTo, unsigned int u_uiSize,
                                               _EOptimizeMode uOptimize) = 0;
    // Puts this line's compressed form into the other line; 4331 for a line of another width.
    virtual HRESULT STDMETHODCALLTYPE CompressTo(ILineData* u_pLine) = 0;
    // Puts this line's expanded form into the other line.
    virtual HRESULT STDMETHODCALLTYPE UnCompressTo(ILineData* u_pLine) = 0;
    // Converts the line to the compressed form (uniform, raw, or runs and literal groups).
    virtual HRESULT STDMETHODCALLTYPE Compress() = 0;
    // Converts the line to the expanded form.
    virtual HRESULT STDMETHODCALLTYPE Uncompress() = 0;
    // Re-encodes the pixels [u_uiStart, u_uiStart + u_uiSize) of a compressed line without
    // changing them (size 0: to the end; a start at or beyond the end: the whole line).
    virtual HRESULT STDMETHODCALLTYPE Optimize(_EOptimizeMode u_eMode, unsigned int u_uiStart,
                                               unsigned int u_uiSize) = 0;
    // Checks the line: buffer (4241), sizes (4240), a compressed line's segments (4242) and the
    // pixel values (4243: a table entry of 0, or without a table a 16-bit value above 0xFFF;
    // 32-bit pixels are not tested). The caller's counters are only added to: the illegal-pixel
    // counter for every illegal pixel, the others for each problem repaired. With u_boRepair the
    // problems are repaired (illegal pixels become 0); without it the first one fails the call,
    // unless u_boCore lets structural problems pass. A repaired raw or expanded line still fails
    // with 4242 or 4240 without u_boCore. 7 for a null counter.
    virtual HRESULT STDMETHODCALLTYPE Check(char u_boCore, char u_boRepair, unsigned int* u_puiMemErr,
                                            unsigned int* u_puiSizeErr, unsigned int* u_puiRLEErr,
                                            LONG* u_ploIllegalPixel, char* u_pboValidPixelTable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocSize(unsigned int* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUsedSize(unsigned int* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUncompressedSize(unsigned int* pVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsCompressed(char* pVal) = 0;
    // 1, 2 or 4.
    virtual HRESULT STDMETHODCALLTYPE GetBytesPerPixel(short* pVal) = 0;
    // Gives the line a size and form: compressed, the uniform form with every pixel all ones;
    // expanded, room for the pixels (not set).
    virtual HRESULT STDMETHODCALLTYPE InitLine(unsigned int u_uiUncompressedSize, char u_boCompressed) = 0;
    // Reallocates the buffer to hold u_uiNewSize units (at least the used ones): only to grow,
    // or with u_boAlways to any other size; with u_boKeepData the units in use are kept.
    virtual HRESULT STDMETHODCALLTYPE Expand(unsigned int u_uiNewSize, char u_boKeepData, char u_boAlways) = 0;
    // Sets every pixel to the colour: a compressed line becomes the uniform form.
    virtual HRESULT STDMETHODCALLTYPE FillLine(unsigned int u_uiCouir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllocSize(unsigned int u_uiAllocSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUsedSize(unsigned int u_uiUsedSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUncompressedSize(unsigned int u_uiUncompressedSize) = 0;
    // Stores the flag; converts nothing.
    virtual HRESULT STDMETHODCALLTYPE SetCompressed(char u_boCompressed) = 0;
    // ELineCompareMode_Identical: *u_pboIdent is TRUE when both lines have the same form, used
    // size and used units (the stored forms, not the pixels). ContentIdentical: E_NOTIMPL; any
    // other mode: E_FAIL without a record.
    virtual HRESULT STDMETHODCALLTYPE Compare(ILineData* u_pLine, _ELineCompareMode u_eMode, char* u_pboIdent) = 0;
};
DEFINE_INTERFACE_IID(ILineData, IIDTEXT_ILineData)

// The lines of a LineData object.
struct IQueryLine : public IUnknown {
    // The line at the index, with a reference; 5 for an index outside the object (the out pointer
    // is then left as it was).
    virtual HRESULT STDMETHODCALLTYPE QueryLine(ILineData** u_pvItf, int u_inIndex) = 0;
    // The u_inNrOfLines lines from u_inStartIndex into the caller's array, each with a reference;
    // 5 for a range outside the object. A failure leaves the elements filled before it filled.
    // The lines are agile, so the array passes between apartments as it is.
    virtual HRESULT STDMETHODCALLTYPE QueryLines(/* [opaque] */ ILineData** u_pvItf,
                                                 int u_inStartIndex, int u_inNrOfLines) = 0;
    // InitLine(u_uiUncompressedSize, u_boCompressed) on the lines of the range. A range reaching
    // past the last line first replaces every line of the object by one more empty line set of
    // the same width and the needed count: the content of all lines is lost, and pointers to the
    // old lines then reach empty lines of no use. 5 for a negative start.
    virtual HRESULT STDMETHODCALLTYPE InitLines(int u_inStartIndex, int u_inNrOfLines,
                                                unsigned int u_uiUncompressedSize, char u_boCompressed) = 0;
};
DEFINE_INTERFACE_IID(IQueryLine, IIDTEXT_IQueryLine)
