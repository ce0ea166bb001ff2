// CLineT<unit>: the typed pixel line behind every ILineData of a LineData object, one class per
// unit (uint8_t, uint16_t, uint32_t), so that no method tests the width at run time. The line
// owns its buffer (from the global operator new, the allocator every module shares) and frees
// it when it is destroyed or emptied.
//
// Trust: every method that reads the units checks them through LineKit's bounded paths or
// checks them whole first, so a line rebuilt from outside (a file, SetLine and the setters)
// that breaks the format fails with 4242 and stays as it was. Lines that LineKit builds are
// valid by construction. No lock: one line is used by one thread at a time.
#pragma once

#include <cstdint>

#include "Basic/APP/Modifier/linekit/LineFormat.h"
#include "Basic/APP/lines/detail/LineBase.h"

template <class T>
class CLineT final : public CLineBase {
public:
    CLineT() noexcept = default;
    ~CLineT() override;
    CLineT(const CLineT&) = delete;
    CLineT& operator=(const CLineT&) = delete;

    void Empty() noexcept override;

    HRESULT STDMETHODCALLTYPE GetLine(void** u_ppvLineBuffer) override;
    HRESULT STDMETHODCALLTYPE SetLine(void* u_pvLineBuffer) override;
    HRESULT STDMETHODCALLTYPE AppendPixels(void* u_pvPixels, unsigned int u_uiPixelSize,
                                           char u_boCompressedSegments) override;
    HRESULT STDMETHODCALLTYPE GetPixel(unsigned int u_uiFrom, void* u_pvColour) override;
    HRESULT STDMETHODCALLTYPE SetPixel(unsigned int u_uiTo, unsigned int uiColour) override;
    HRESULT STDMETHODCALLTYPE GetPixelPart(unsigned int u_uiFrom, void* u_pvUnCBuffer, unsigned int u_uiTo) override;
    HRESULT STDMETHODCALLTYPE GetUncompressedPart(unsigned int u_uiFromStart, void* u_pvLineBuffer,
                                                  unsigned int u_uiToStart, unsigned int u_uiSize) override;
    HRESULT STDMETHODCALLTYPE GetCompressedPart(unsigned int u_uiFromStart, void** u_ppvLineBuffer,
                                                unsigned int* u_puiCToSize, unsigned int* u_puiCToAllocSize,
                                                unsigned int u_uiSize) override;
    HRESULT STDMETHODCALLTYPE Swap(ILineData* u_pLine) override;
    HRESULT STDMETHODCALLTYPE CopyFrom(ILineData* u_pLine) override;
    HRESULT STDMETHODCALLTYPE CopyPart(unsigned int u_uiStartFrom, ILineData* u_pLine, unsigned int u_uiStartTo,
                                       unsigned int u_uiSize, _EOptimizeMode uOptimize) override;
    HRESULT STDMETHODCALLTYPE CompressTo(ILineData* u_pLine) override;
    HRESULT STDMETHODCALLTYPE UnCompressTo(ILineData* u_pLine) override;
    HRESULT STDMETHODCALLTYPE Compress() override;
    HRESULT STDMETHODCALLTYPE Uncompress() override;
    HRESULT STDMETHODCALLTYPE Optimize(_EOptimizeMode u_eMode, unsigned int u_uiStart, unsigned int u_uiSize) override;
    HRESULT STDMETHODCALLTYPE Check(char u_boCore, char u_boRepair, unsigned int* u_puiMemErr,
                                    unsigned int* u_puiSizeErr, unsigned int* u_puiRLEErr, LONG* u_ploIllegalPixel,
                                    char* u_pboValidPixelTable) override;
    HRESULT STDMETHODCALLTYPE GetAllocSize(unsigned int* pVal) override;
    HRESULT STDMETHODCALLTYPE GetUsedSize(unsigned int* pVal) override;
    HRESULT STDMETHODCALLTYPE GetUncompressedSize(unsigned int* pVal) override;
    HRESULT STDMETHODCALLTYPE IsCompressed(char* pVal) override;
    HRESULT STDMETHODCALLTYPE GetBytesPerPixel(short* pVal) override;
    HRESULT STDMETHODCALLTYPE InitLine(unsigned int u_uiUncompressedSize, char u_boCompressed) override;
    HRESULT STDMETHODCALLTYPE Expand(unsigned int u_uiNewSize, char u_boKeepData, char u_boAlways) override;
    HRESULT STDMETHODCALLTYPE FillLine(unsigned int u_uiCouir) override;
    HRESULT STDMETHODCALLTYPE SetAllocSize(unsigned int u_uiAllocSize) override;
    HRESULT STDMETHODCALLTYPE SetUsedSize(unsigned int u_uiUsedSize) override;
    HRESULT STDMETHODCALLTYPE SetUncompressedSize(unsigned int u_uiUncompressedSize) override;
    HRESULT STDMETHODCALLTYPE SetCompressed(char u_boCompressed) override;
    HRESULT STDMETHODCALLTYPE Compare(ILineData* u_pLine, _ELineCompareMode u_eMode, char* u_pboIdent) override;

private:
    // The bodies the methods share; they throw the framework exception or the codec's error.
    void DoExpand(uint32_t newSize, bool keepData, bool always);
    void DoAppendPixels(const T* pixels, uint32_t count, bool runs);
    void DoFillLine(T colour);
    void DoGetUncompressedPart(uint32_t from, T* target, uint32_t to, uint32_t size);
    void DoGetCompressedPart(uint32_t from, T** buffer, uint32_t* used, uint32_t* alloc, uint32_t size);
    void DoCompress();
    void DoUncompress();
    void RunCheck(bool core, bool repair, uint32_t* memErr, uint32_t* sizeErr, uint32_t* rleErr, LONG* illegal,
                  const char* table);
    void RepairSegments(const linekit::SegmentWalk& walk, uint32_t startLength);

    // 4242 unless the used units lie in the buffer.
    void RequireUnitsInBuffer() const;
    // 4242 unless the units lie in the buffer and an expanded line holds exactly its pixels.
    void RequireExpandedSizes() const;
    // 4242 unless the whole line is consistent: units in the buffer, and the sizes (expanded) or
    // the segments (compressed) matching the pixel count.
    void RequireValid() const;
    bool IsThis(ILineData* line) const { return line == static_cast<const ILineData*>(this); }

    uint32_t m_uiAllocSize = 0;         // units the buffer holds
    uint32_t m_uiUsedSize = 0;          // units in use: pixels, or the encoded segments
    uint32_t m_uiUncompressedSize = 0;  // pixels of the line
    char m_boCompressed = 0;
    T* m_pBuffer = nullptr;
};

extern template class CLineT<uint8_t>;
extern template class CLineT<uint16_t>;
extern template class CLineT<uint32_t>;
