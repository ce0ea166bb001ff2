// CBuffer: the row and picture buffer of the design file library, the job engines, the dialog
// libraries and the stations. A buffer is a block of the platform's process-wide global memory
// (size + 1024 spare bytes, zeroed), so a buffer made in one module may be used and freed in
// another; whoever creates one frees it. It has no virtual functions, so its layout is the same
// in every module that compiles it in.
//
// Every accessor is bounded by the block: an element outside it reads 0 and is not written, and
// counts are cut to what the buffers hold. The zoom ratio refuses factors whose ratio cannot be
// formed (0 or below, not finite, 65536 and more, 1/65536 and less) and keeps the previous one.
// One object belongs to one thread at a time.
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"
#include "platform/win32/WinTypes.h"

class CFile;

class STATION_LIBRARY_LOCAL CBuffer {
public:
    // The spare bytes behind every block, so that the row routines may run a little past a row.
    static constexpr DWORD kSpareBytes = 1024;

    // Allocates size + 1024 zeroed bytes; IsValid gives 0 when they could not be had. The flag
    // has no effect.
    explicit CBuffer(DWORD size, int flag = 0);
    ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    DWORD GetSize() const { return m_dwSize; }
    BYTE* GetData() const { return m_pData; }
    int IsValid() const { return m_bValid; }

    int SetPixelBytes(WORD pixelBytes);
    WORD GetPixelBytes() const { return m_wPixelBytes; }

    // Element access at a byte offset, a 16-bit index and a 32-bit index (little-endian).
    BYTE GetByte(DWORD offset) const;
    WORD GetWord(DWORD index) const;
    DWORD GetDWord(DWORD index) const;
    void SetByte(DWORD offset, BYTE value);
    void SetWord(DWORD index, WORD value);
    void SetDWord(DWORD index, DWORD value);

    // Sets the first count bytes (at most the block) to the byte.
    void Fill(DWORD count, BYTE value);

    // Stores the factor and its ratio (numerator over a power-of-two denominator).
    void SetZoomFactor(double factor);
    double GetZoomFactor() const { return m_dZoomFactor; }
    WORD GetZoomNumerator() const { return m_wNumerator; }
    WORD GetZoomDenominator() const { return m_wDenominator; }
    int IsEnlarging() const { return m_bEnlarging; }
    // count pixels of the destination from this buffer by the zoom factor, never reading past
    // this buffer or writing past the destination.
    void Zoom(CBuffer& destination, DWORD count);

    // Expands this buffer's coded row of count bytes (cut to 16 bits) into one byte per pixel in
    // `other` (set pixels `value`, the others 0): run lengths (LL) or packed bits (PX). Stops at
    // the end of either buffer; returns the pixels written.
    int BitByteCodierungLL(CBuffer& other, DWORD count, int value);
    int BitByteCodierungPX(CBuffer& other, DWORD count, int value);

    // Reads count bytes (at most the size) from the file position into the data; returns the
    // bytes read, 0 when the file refuses.
    DWORD ReadFromFile(CFile* file, DWORD position, DWORD count);
    // Writes count bytes (at most the size) at the file position; returns count, 0 on failure.
    DWORD WriteToFile(CFile* file, DWORD position, DWORD count);

private:
    DWORD Capacity() const { return m_bValid ? m_dwSize + kSpareBytes : 0; }

    HANDLE m_hMemory = nullptr;  // the global memory block
    BYTE* m_pData = nullptr;
    DWORD m_dwSize = 0;
    WORD m_wPixelBytes = 1;
    double m_dZoomFactor = 0.0;
    WORD m_wNumerator = 0;
    WORD m_wDenominator = 0;
    int m_bEnlarging = 0;
    int m_bValid = 0;
};
