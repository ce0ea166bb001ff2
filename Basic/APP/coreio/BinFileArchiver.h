// CBinFileArchiver: the typed binary reader and writer of the framework's files. A file is a
// plain sequence of fixed-width fields with no marks of this layer's own; reader and writer
// agree on the sequence. Layout on disk:
//
//   bool, char, int8_t, uint8_t           1 byte, the same in both orders (bool 0 or 1)
//   int16_t, uint16_t                     2 bytes
//   int32_t, uint32_t (LONG, ULONG, DWORD) 4 bytes
//   float                                 4 bytes, IEEE 754 single
//   int64_t, uint64_t                     8 bytes
//   double                                8 bytes, IEEE 754 double
//
// Intel order stores a value least significant byte first; Motorola order (GetIntel() false)
// reverses the bytes of every value of 2, 4 or 8 bytes. Floating-point values travel as their
// bit patterns. Plain C++ `long` is 64 bits on this platform (the same type as int64_t) and so
// writes 8 bytes: on-disk values use the fixed-width types.
//
// Text fields have a length n that the caller gives and that is not stored:
//   8-bit field   n bytes of Windows-1252 text, NUL-padded, no terminator when full
//   UTF-16 field  n units (2n bytes), zero-padded, least significant byte first in both orders
//   buffer        n raw bytes, never reversed
// The 1252 table is a bijection on all 256 bytes, so every stored 8-bit field reads and saves
// back byte for byte; a character outside it is written as a zero field and raises 9.
//
// Failures (COmbraException*): saves 0x1043 and loads 0x1041 when the file layer fails (with
// its cause), 0x1044 with the file name when the file ends inside a value, array, buffer or
// text field; buffers and texts 3 for other failures, 1 when memory runs out. A text or buffer
// load longer than what is left of the file fails before anything is allocated or read, and
// leaves the caller's buffer, string or pointer as it was. A single value or array read short
// holds the bytes that arrived. One archive belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "platform/com/BStr.h"
#include "Basic/APP/coreio/CoreIOApi.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class COREIO_API CBinFileArchiver : public CFileArchiver {
public:
    CBinFileArchiver();
    ~CBinFileArchiver() override;

    // One value in the archive's byte order. The caller's variable is never changed by a save.
    void SaveValue(bool value);
    void SaveValue(char value);
    void SaveValue(int8_t value);
    void SaveValue(uint8_t value);
    void SaveValue(int16_t value);
    void SaveValue(uint16_t value);
    void SaveValue(int32_t value);
    void SaveValue(uint32_t value);
    void SaveValue(int64_t value);
    void SaveValue(uint64_t value);
    void SaveValue(float value);
    void SaveValue(double value);

    // One value read straight into the variable; any non-zero byte reads as true.
    void LoadValue(bool& value);
    void LoadValue(char& value);
    void LoadValue(int8_t& value);
    void LoadValue(uint8_t& value);
    void LoadValue(int16_t& value);
    void LoadValue(uint16_t& value);
    void LoadValue(int32_t& value);
    void LoadValue(uint32_t& value);
    void LoadValue(int64_t& value);
    void LoadValue(uint64_t& value);
    void LoadValue(float& value);
    void LoadValue(double& value);

    // `count` elements back to back, exactly as `count` SaveValue calls would write them, in
    // one transfer. The caller's array is left as it was in both orders. A negative count is
    // refused (0x1043 for saves, 0x1041 for loads); 0 transfers nothing; a null array with a
    // count above 0 raises 7.
    void SaveValueA(const bool* values, int count);
    void SaveValueA(const uint8_t* values, int count);
    void SaveValueA(const int16_t* values, int count);
    void SaveValueA(const uint16_t* values, int count);
    void SaveValueA(const int32_t* values, int count);
    void SaveValueA(const uint32_t* values, int count);
    void SaveValueA(const uint64_t* values, int count);
    void SaveValueA(const float* values, int count);
    void SaveValueA(const double* values, int count);

    void LoadValueA(bool* values, int count);
    void LoadValueA(uint8_t* values, int count);
    void LoadValueA(int16_t* values, int count);
    void LoadValueA(uint16_t* values, int count);
    void LoadValueA(int32_t* values, int count);
    void LoadValueA(uint32_t* values, int count);
    void LoadValueA(uint64_t* values, int count);
    void LoadValueA(float* values, int count);
    void LoadValueA(double* values, int count);

    // n raw bytes. A load of more bytes than are left raises 0x1044 with the buffer unchanged.
    void SaveBuffer(const char* buffer, UINT n);
    void LoadBuffer(char* buffer, UINT n);

    // The text (UTF-8 in memory) as an 8-bit field of n bytes: its first n characters in 1252.
    // A character 1252 lacks writes n zero bytes and then raises 9.
    void SaveString(const CString& text, UINT n);
    // The field's bytes up to the first NUL (all n when there is none) into `text`, as UTF-8.
    void LoadStringA(CString& text, UINT n);

    // A UTF-16 field of n units: the text up to its first zero unit, cut at n (null: n zeros).
    void SaveString_U(const OLECHAR* text, UINT n);
    // A new buffer of n + 1 units from ::operator new (free it with ::operator delete) holding
    // the field and a terminating zero, stored in *text.
    void LoadString_U(OLECHAR** text, UINT n);

    // SaveString_U of the BSTR up to its first zero unit; nothing at all when n is 0.
    void SaveBSTRAsUNICODE(BSTR text, UINT n);
    // A new BSTR of the field's units up to the first zero unit (empty for n 0), stored in *text
    // without freeing what it held. No memory for a non-empty text raises 1.
    void LoadString_U_AsBSTR(BSTR* text, UINT n);

    // The BSTR's first n characters as an 8-bit field in 1252; nothing at all when n is 0. A
    // character 1252 lacks writes n zero bytes and then raises 9.
    void SaveBSTRAsCharStr(BSTR text, UINT n);
    // A new BSTR of the field's text up to the first NUL, stored in *text without freeing what
    // it held; n 0 leaves *text alone. No memory for a non-empty text raises 1.
    void LoadCharStrAsBSTR(BSTR* text, UINT n);

protected:
    // An archiver whose first tagged record starts at that offset.
    explicit CBinFileArchiver(UINT offsetToFirstTag);

private:
    // The record reader takes its headers straight from the file, a block at a time.
    friend class CTagFileObject;

    template <class T>
    void SaveOne(T value);
    template <class T>
    void LoadOne(T& value);
    template <class T>
    void SaveArray(const T* values, int count);
    template <class T>
    void LoadArray(T* values, int count);

    // Writes and reads byte counts of any size in transfers the file layer takes; the file
    // layer's exceptions pass through. ReadBytes returns the bytes read (short at the end).
    void WriteBytes(const void* buffer, ULONGLONG count);
    ULONGLONG ReadBytes(void* buffer, ULONGLONG count);
    // Up to n raw bytes at the position, fewer only where the archive ends; the position moves
    // behind them. No file object or a failing file layer raise 0x1041, as a value load does.
    ULONGLONG LoadAvailable(void* buffer, ULONGLONG n);
    // Raises 0x1044 with the file name.
    [[noreturn]] void RaiseEndOfFile(int line) const;
    // Bytes between the position and the end; the file layer's exceptions pass through.
    ULONGLONG BytesLeft() const;
    // Raises 0x1044 with the file name when fewer than n bytes are left (before a text load
    // allocates anything); the file layer's failures as LoadBuffer's.
    void RequireBytesLeft(ULONGLONG n) const;
    // The buffer forms with 64-bit counts and their failure table.
    void SaveBufferBytes(const void* buffer, ULONGLONG n);
    void LoadBufferBytes(void* buffer, ULONGLONG n);
};
