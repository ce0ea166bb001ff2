/*
 * Keeps one row or picture in a locked global memory block and moves it to and from files, zooms
 * it and expands coded rows into another buffer. Only a constructor that got its block sets
 * m_bValid, and Capacity() turns that into the usable length or 0, so the element accessors need
 * no null check of their own. File transfers stop at m_dwSize, while the other operations may also
 * use the spare bytes. Zoom works from the stored factor and pixel size, not from the 16-bit
 * ratio.
 */
#include "Station/TrvFle32/buffer/Buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Station/trverr32/Trverr32.h"
#include "platform/mfc/File.h"
#include "platform/ports/RunLength.h"
#include "platform/ports/Trvasm32.h"
#include "platform/ports/Zoom.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/GlobalMemory.h"

CBuffer::CBuffer(DWORD size, int /*flag*/) : m_dwSize(size)
{
    // Keeps size + kSpareBytes within 32 bits, as Capacity() adds them in a DWORD; the largest
    // size accepted is 0xFFFFFBFF.
    if (size > 0xFFFFFFFFu - kSpareBytes)
        return;
    m_hMemory = GlobalAlloc(GHND, static_cast<SIZE_T>(size) + kSpareBytes);
    if (m_hMemory == nullptr)
        return;
    // GHND memory is movable, so its address holds only while the block stays locked; the lock
    // lasts until the destructor.
    m_pData = static_cast<BYTE*>(GlobalLock(m_hMemory));
    if (m_pData == nullptr) {
        GlobalFree(m_hMemory);
        m_hMemory = nullptr;
        return;
    }
    m_bValid = 1;
}

CBuffer::~CBuffer()
{
    if (m_hMemory != nullptr) {
        GlobalUnlock(m_hMemory);
        GlobalFree(m_hMemory);
    }
    m_hMemory = nullptr;
    m_pData = nullptr;
}

int CBuffer::SetPixelBytes(WORD pixelBytes)
{
    m_wPixelBytes = pixelBytes;
    return 1;
}

BYTE CBuffer::GetByte(DWORD offset) const
{
    return offset < Capacity() ? m_pData[offset] : 0;
}

WORD CBuffer::GetWord(DWORD index) const
{
    // The offset is formed in 64 bits: index 0x80000000 would wrap to 0 in 32 bits and pass the
    // check. The whole element must fit, so with size 0 (1024 spare bytes) the last readable word
    // is index 511.
    const uint64_t at = uint64_t{index} * 2;
    return at + 2 <= Capacity() ? win32::ReadLittleEndian<WORD>(m_pData + at) : 0;
}

DWORD CBuffer::GetDWord(DWORD index) const
{
    const uint64_t at = uint64_t{index} * 4;
    return at + 4 <= Capacity() ? win32::ReadLittleEndian<DWORD>(m_pData + at) : 0;
}

void CBuffer::SetByte(DWORD offset, BYTE value)
{
    if (offset < Capacity())
        m_pData[offset] = value;
}

void CBuffer::SetWord(DWORD index, WORD value)
{
    const uint64_t at = uint64_t{index} * 2;
    if (at + 2 <= Capacity())
        win32::WriteLittleEndian<WORD>(m_pData + at, value);
}

void CBuffer::SetDWord(DWORD index, DWORD value)
{
    const uint64_t at = uint64_t{index} * 4;
    if (at + 4 <= Capacity())
        win32::WriteLittleEndian<DWORD>(m_pData + at, value);
}

void CBuffer::Fill(DWORD count, BYTE value)
{
    if (m_bValid)
        std::memset(m_pData, value, std::min(count, Capacity()));
}

void CBuffer::SetZoomFactor(double factor)
{
    // The ratio loop below needs a factor whose whole-number ratio fits 16 bits: a factor of 0
    // or below, or not finite, would never end it, and one at or beyond 65536 (or its inverse)
    // would wrap the numerator.
    constexpr double kRatioLimit = 65536.0;
    if (!std::isfinite(factor) || factor <= 0.0 || factor >= kRatioLimit || factor <= 1.0 / kRatioLimit) {
        TRVERROR_WriteToLOGFile("CBuffer::SetZoomFactor: factor %f refused, ratio kept\n", factor);
        return;
    }
    m_dZoomFactor = factor;
    double a;
    if (factor <= 1.0) {
        m_bEnlarging = 1;
        a = 1.0 / factor;
    } else {
        m_bEnlarging = 0;
        a = factor;
    }
    DWORD d = 1;
    WORD n = 0;
    // Doubles the denominator until the numerator reaches at least 16000, to keep precision in 16
    // bits. Factor 2.5 stops at d = 8192 with n = 20480.
    for (;; d *= 2) {
        n = static_cast<WORD>(static_cast<DWORD>(a * d));
        if (n > 15999)
            break;
    }
    const WORD d16 = static_cast<WORD>(d);
    // An inexact 1:1 ratio is moved one step: 20480 becomes 20479 when reducing, and factor 0.5
    // gives 16385 over 8192 when enlarging. Factor 1.0 keeps 16384 over 16384.
    if (d16 != n)
        n = m_bEnlarging ? static_cast<WORD>(n + 1) : static_cast<WORD>(n - 1);
    m_wNumerator = n;
    m_wDenominator = d16;
}

void CBuffer::Zoom(CBuffer& destination, DWORD count)
{
    if (!m_bValid || !destination.m_bValid || m_wPixelBytes == 0)
        return;
    const size_t pixelBytes = m_wPixelBytes;
    // Both buffer lengths are passed in whole pixels, which is why a pixel size of 0 is turned
    // away before this division.
    const size_t fits = destination.Capacity() / pixelBytes;
    ports::ZoomRow(m_pData, Capacity() / pixelBytes, destination.m_pData, std::min<size_t>(count, fits),
                   m_dZoomFactor, pixelBytes);
}

int CBuffer::BitByteCodierungLL(CBuffer& other, DWORD count, int value)
{
    if (!m_bValid || !other.m_bValid)
        return 0;
    // Only the low 16 bits of count are used, so 65536 expands nothing and 70000 means 4464 coded
    // bytes.
    const DWORD bytes = std::min<DWORD>(count & 0xFFFF, Capacity());
    return static_cast<int>(
        ports::DecodeRunLengths(m_pData, bytes, other.m_pData, other.Capacity(), static_cast<BYTE>(value)));
}

int CBuffer::BitByteCodierungPX(CBuffer& other, DWORD count, int value)
{
    if (!m_bValid || !other.m_bValid)
        return 0;
    // Each coded byte becomes eight pixels, so a destination of size 7000 (capacity 8024) takes at
    // most 1003 coded bytes.
    const DWORD bytes = std::min({count & 0xFFFF, Capacity(), other.Capacity() / 8});
    if (bytes == 0)
        return 0;
    return ASM_BitByteCodierungPX(m_pData, other.m_pData, static_cast<int>(bytes), value);
}

DWORD CBuffer::ReadFromFile(CFile* file, DWORD position, DWORD count)
{
    if (file == nullptr || !m_bValid)
        return 0;
    try {
        file->Seek(static_cast<LONG>(position), CFile::begin);
        return file->Read(m_pData, std::min(count, m_dwSize));
    } catch (CException* e) {
        // MFC throws exceptions by pointer, and the catcher has to release them with Delete().
        e->Delete();
        return 0;
    }
}

DWORD CBuffer::WriteToFile(CFile* file, DWORD position, DWORD count)
{
    if (file == nullptr || !m_bValid)
        return 0;
    count = std::min(count, m_dwSize);
    try {
        file->Seek(static_cast<LONG>(position), CFile::begin);
        file->Write(m_pData, count);
        return count;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}
