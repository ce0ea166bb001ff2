// The records of the tagged design files (.D08, .G08, .D16, .G16): the 112-byte file header
// and the base of every tagged record, which also serves as the scanner that finds records.
//
// A tagged record is a 10-byte tag header (int16 main ID, int16 sub ID, int16 version, uint32
// body length) followed by its body; records link to each other by absolute file positions
// (0 = none). All numbers are in the byte order of the file's mark ("MM" most significant byte
// first, anything else least significant first); doubles travel as 8-byte units.
//
// A record keeps the body bytes it was loaded with and reads and patches its fields in place,
// so fields it does not own, texts and unknown tails are written back byte for byte. A field
// is read only where it lies inside both the stored body and the layout of the stored version;
// elsewhere it reads as 0 and is not written. One thread at a time, with its file object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Station/TrvFle32/TrvFle32Types.h"

class CFile8000;

// The 112-byte file header, kept whole and written back as read; only the mark is used.
class TRVFLE32_LOCAL CDesignFileHeader {
public:
    static constexpr DWORD kBytes = 112;
    static constexpr size_t kAtMark = 0, kAtMagic = 2, kAtProduct = 4, kAtVersion = 14, kAtFileType = 24,
                            kAtReserved = 26, kAtDate = 28, kAtPadding = 48;

    void Assign(const BYTE* bytes);
    const BYTE* Bytes() const { return m_Bytes; }
    bool BigEndian() const { return m_Bytes[0] == 'M' && m_Bytes[1] == 'M'; }
    WORD Magic() const;
    WORD FileType() const;

private:
    BYTE m_Bytes[kBytes] = {};
};

class TRVFLE32_LOCAL CTagBaseHeader {
public:
    static constexpr DWORD kHeaderSize = 10;
    static constexpr DWORD kFirstRecord = 112;
    // The most body bytes a record keeps in memory; a record that would need more is malformed.
    static constexpr DWORD kLargestKeptBody = 8u << 20;

    explicit CTagBaseHeader(CFile8000* file, int16_t mainId = 0, int16_t subId = 0, int16_t version = 0,
                            DWORD bodyLength = 0);
    virtual ~CTagBaseHeader();
    CTagBaseHeader(const CTagBaseHeader&) = delete;
    CTagBaseHeader& operator=(const CTagBaseHeader&) = delete;

    // Reads the tag header and body at the position (the body length given, normally the one
    // of its own header) and decodes them; 0 when the bytes could not be read (LoadError()
    // 1021) or the body does not fit its version (1028).
    virtual int Load(DWORD position, DWORD length);
    // Writes header and body at the position (0: its own; a record without one is appended at
    // the end of the file and takes that position) with the length (0: 10 + body length).
    // 1 also when the file is open read-only (nothing is written); 0 when a write failed.
    virtual int Save(DWORD position, DWORD length);

    // The scanner: the position of the first tag from 112 on with that main ID and sub ID (any
    // sub ID with the flag), or -1 when none, the file ends or a length runs past its end.
    int64_t FindTag(int16_t mainId, int16_t subId, bool anySub);
    // Whether the tag header at the position has that main and sub ID; the version and body
    // length are kept then.
    bool IsTagAt(DWORD position, int16_t mainId, int16_t subId);

    int16_t MainId() const { return m_nMainId; }
    int16_t SubId() const { return m_nSubId; }
    int16_t Version() const { return m_nVersion; }
    DWORD BodyLength() const { return m_dwBodyLength; }
    DWORD Position() const { return m_dwPosition; }
    bool CreatedHere() const { return m_bCreatedHere; }
    void SetCreatedHere(bool created) { m_bCreatedHere = created; }
    int LoadError() const { return m_nLoadError; }

    // The body fields in the file's byte order, bounded by the body and the version's layout.
    int16_t GetS16(size_t at) const;
    int32_t GetS32(size_t at) const;
    uint32_t GetU32(size_t at) const { return static_cast<uint32_t>(GetS32(at)); }
    double GetF64(size_t at) const;
    // A text field up to its first NUL, as stored (8-bit characters).
    std::string GetText(size_t at, size_t bytes) const;
    void PutS16(size_t at, int16_t value);
    void PutS32(size_t at, int32_t value);
    void PutF64(size_t at, double value);
    // Stores the text NUL-padded to the field, cut to it.
    void PutText(size_t at, size_t bytes, const std::string& text);
    const std::vector<BYTE>& Body() const { return m_Body; }

protected:
    // The body bytes the stored version's layout defines (all by default).
    virtual size_t FieldLimit() const { return m_Body.size(); }
    // How many body bytes of a body of this length are kept (all by default).
    virtual uint64_t BytesToKeep(DWORD length) const { return length; }
    // Checks the loaded body; false when it is malformed.
    virtual bool Decode() { return true; }
    bool BigEndian() const;
    size_t Held() const;

    CFile8000* m_pFile;
    int16_t m_nMainId;
    int16_t m_nSubId;
    int16_t m_nVersion;
    DWORD m_dwBodyLength;
    DWORD m_dwPosition = 0;
    bool m_bCreatedHere = false;
    int m_nLoadError = 0;
    std::vector<BYTE> m_Body;

private:
    // The 10-byte tag header at the position; false when it is not whole inside the file.
    bool ReadTagHeader(uint64_t position, uint64_t fileLength, int16_t& mainId, int16_t& subId, int16_t& version,
                       DWORD& length);
};
