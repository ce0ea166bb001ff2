/*
 * Reads, finds, edits and writes the tagged records of a design file, each a tag header with main
 * id, sub id, version and body length, followed by the body. Load brings a record into memory, the
 * Get and Put methods work on the loaded bytes, and Save writes them back. FindTag and IsTagAt
 * read tag headers alone. All numbers follow the byte order of the owning file, and file
 * exceptions are turned into return values.
 */
#include "Station/TrvFle32/TagBaseHeader.h"

#include <algorithm>
#include <cstring>

#include "Station/TrvFle32/File8000.h"
#include "platform/win32/ByteOrder.h"

void CDesignFileHeader::Assign(const BYTE* bytes) { std::memcpy(m_Bytes, bytes, kBytes); }
WORD CDesignFileHeader::Magic() const { return win32::ReadInOrder<uint16_t>(m_Bytes + kAtMagic, !BigEndian()); }
WORD CDesignFileHeader::FileType() const { return win32::ReadInOrder<uint16_t>(m_Bytes + kAtFileType, !BigEndian()); }

CTagBaseHeader::CTagBaseHeader(CFile8000* file, int16_t mainId, int16_t subId, int16_t version, DWORD bodyLength)
    : m_pFile(file), m_nMainId(mainId), m_nSubId(subId), m_nVersion(version), m_dwBodyLength(bodyLength)
{
}

CTagBaseHeader::~CTagBaseHeader() = default;

// Without a file the record counts as little-endian.
bool CTagBaseHeader::BigEndian() const { return m_pFile != nullptr && m_pFile->IsBigEndian(); }
// The bound for the field access below: a getter past it returns 0 or an empty text, and a put
// past it changes nothing. With 10 bytes held, a 16-bit field at 8 is read, while one at 9 gives
// 0.
size_t CTagBaseHeader::Held() const { return std::min(m_Body.size(), FieldLimit()); }

int16_t CTagBaseHeader::GetS16(size_t at) const
{
    return at + 2 <= Held() ? win32::ReadInOrder<int16_t>(m_Body.data() + at, !BigEndian()) : 0;
}

int32_t CTagBaseHeader::GetS32(size_t at) const
{
    return at + 4 <= Held() ? win32::ReadInOrder<int32_t>(m_Body.data() + at, !BigEndian()) : 0;
}

double CTagBaseHeader::GetF64(size_t at) const
{
    return at + 8 <= Held() ? win32::ReadInOrder<double>(m_Body.data() + at, !BigEndian()) : 0.0;
}

// The text ends at its first zero, at the field's end or at the last held byte, whichever comes
// first, so a field cut off by a short record still yields its front part.
std::string CTagBaseHeader::GetText(size_t at, size_t bytes) const
{
    if (at >= Held())
        return {};
    const char* field = reinterpret_cast<const char*>(m_Body.data() + at);
    return std::string(field, strnlen(field, std::min(bytes, Held() - at)));
}

void CTagBaseHeader::PutS16(size_t at, int16_t value)
{
    if (at + 2 <= Held())
        win32::WriteInOrder(m_Body.data() + at, value, !BigEndian());
}

void CTagBaseHeader::PutS32(size_t at, int32_t value)
{
    if (at + 4 <= Held())
        win32::WriteInOrder(m_Body.data() + at, value, !BigEndian());
}

void CTagBaseHeader::PutF64(size_t at, double value)
{
    if (at + 8 <= Held())
        win32::WriteInOrder(m_Body.data() + at, value, !BigEndian());
}

// Unlike GetText, this needs the whole field to be held. Old bytes are cleared first; a text as
// long as the field is stored without a closing zero, which GetText copes with.
void CTagBaseHeader::PutText(size_t at, size_t bytes, const std::string& text)
{
    if (at + bytes > Held())
        return;
    std::memset(m_Body.data() + at, 0, bytes);
    std::memcpy(m_Body.data() + at, text.data(), std::min(bytes, text.size()));
}

bool CTagBaseHeader::ReadTagHeader(uint64_t position, uint64_t fileLength, int16_t& mainId, int16_t& subId,
                                   int16_t& version, DWORD& length)
{
    // Seek takes a signed 32-bit offset, hence the upper limit on the position.
    if (m_pFile == nullptr || position + kHeaderSize > fileLength || position > 0x7FFFFFFFu)
        return false;
    BYTE bytes[kHeaderSize];
    try {
        m_pFile->Seek(static_cast<LONG>(position), CFile::begin);
        if (m_pFile->Read(bytes, kHeaderSize) != kHeaderSize)
            return false;
    } catch (CException* e) {
        // An MFC exception caught by pointer must be deleted by the one who catches it.
        e->Delete();
        return false;
    }
    const bool little = !BigEndian();
    // The outputs are set only after a full read, so a failure leaves the caller's values as they
    // were.
    mainId = win32::ReadInOrder<int16_t>(bytes, little);
    subId = win32::ReadInOrder<int16_t>(bytes + 2, little);
    version = win32::ReadInOrder<int16_t>(bytes + 4, little);
    length = win32::ReadInOrder<uint32_t>(bytes + 6, little);
    return true;
}

// Returns 1 on success. On 0, m_nLoadError tells why: 1021 when the file ends too early or cannot
// be read, 1028 when the record itself is not acceptable.
int CTagBaseHeader::Load(DWORD position, DWORD length)
{
    m_nLoadError = 0;
    m_dwPosition = position;
    m_Body.clear();
    const uint64_t fileLength = m_pFile != nullptr ? m_pFile->FileLength() : 0;
    DWORD stored = 0;
    if (!ReadTagHeader(position, fileLength, m_nMainId, m_nSubId, m_nVersion, stored)) {
        m_nLoadError = 1021;
        return 0;
    }
    // The caller's length is used; the one stored in the tag header is read but dropped.
    m_dwBodyLength = length;
    // Only the front of a body may be kept: with length 1000 and 40 bytes to keep, m_Body holds 40
    // while m_dwBodyLength stays 1000.
    const uint64_t keep = BytesToKeep(length);
    if (keep > length || keep > kLargestKeptBody) {
        // The record would need more than its body, or more memory than any record of the
        // format: it is not one.
        m_nLoadError = 1028;
        return 0;
    }
    // The sum is formed in 64 bits, so a position near the 32-bit limit cannot wrap round and
    // pass.
    if (uint64_t{position} + kHeaderSize + keep > fileLength) {
        m_nLoadError = 1021;
        return 0;
    }
    m_Body.assign(static_cast<size_t>(keep), 0);
    try {
        m_pFile->Seek(static_cast<LONG>(position + kHeaderSize), CFile::begin);
        if (keep != 0 && m_pFile->Read(m_Body.data(), static_cast<UINT>(keep)) != keep) {
            m_nLoadError = 1021;
            return 0;
        }
    } catch (CException* e) {
        e->Delete();
        m_nLoadError = 1021;
        return 0;
    }
    // Decode comes last because it needs the body already in place.
    if (!Decode()) {
        m_nLoadError = 1028;
        return 0;
    }
    return 1;
}

// Position 0 stands for the place of the last load or save, and if there is none, for the end of
// the file. Length counts the tag header too and limits what is written; 0 writes everything held.
// A read-only file reports success with nothing written.
int CTagBaseHeader::Save(DWORD position, DWORD length)
{
    if (m_pFile == nullptr || !m_pFile->IsOpen())
        return 0;
    if (m_pFile->IsReadOnly())
        return 1;
    try {
        if (position == 0)
            position = m_dwPosition;
        if (position == 0) {
            const uint64_t end = m_pFile->GetLength();
            // An appended record must end below 2 GiB to stay within reach of the signed seek.
            if (end + kHeaderSize + m_Body.size() >= 0x80000000u)
                return 0;
            position = static_cast<DWORD>(end);
        }
        const uint64_t whole = kHeaderSize + uint64_t{m_Body.size()};
        const uint64_t count = length == 0 ? whole : std::min<uint64_t>(length, whole);
        std::vector<BYTE> bytes(kHeaderSize + m_Body.size());
        const bool little = !BigEndian();
        win32::WriteInOrder(bytes.data(), m_nMainId, little);
        win32::WriteInOrder(bytes.data() + 2, m_nSubId, little);
        win32::WriteInOrder(bytes.data() + 4, m_nVersion, little);
        // The full body length is written even when only the front of the body is held, so
        // rewriting a record in place leaves its remaining bytes in the file untouched and still
        // counted.
        win32::WriteInOrder(bytes.data() + 6, static_cast<uint32_t>(m_dwBodyLength), little);
        if (!m_Body.empty())
            std::memcpy(bytes.data() + kHeaderSize, m_Body.data(), m_Body.size());
        m_pFile->Seek(static_cast<LONG>(position), CFile::begin);
        m_pFile->Write(bytes.data(), static_cast<UINT>(count));
        m_dwPosition = position;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

// Scans from the first record and returns the position of the first match, or -1. The members take
// over each tag header on the way, so after a miss they describe the last record read, not the one
// held before.
int64_t CTagBaseHeader::FindTag(int16_t mainId, int16_t subId, bool anySub)
{
    const uint64_t fileLength = m_pFile != nullptr ? m_pFile->FileLength() : 0;
    uint64_t position = kFirstRecord;
    // Every step moves on by at least a tag header, so the scan ends at the file's end.
    while (position + kHeaderSize <= fileLength) {
        DWORD length = 0;
        if (!ReadTagHeader(position, fileLength, m_nMainId, m_nSubId, m_nVersion, length))
            return -1;
        m_dwBodyLength = length;
        if (m_nMainId == mainId && (anySub || m_nSubId == subId))
            return static_cast<int64_t>(position);
        // Widened to 64 bits so that a huge stored length runs past the file's end and stops the
        // loop instead of wrapping back.
        position += kHeaderSize + uint64_t{length};
    }
    return -1;
}

// Reads into locals first: in contrast to FindTag, the members change only when both ids match.
bool CTagBaseHeader::IsTagAt(DWORD position, int16_t mainId, int16_t subId)
{
    int16_t main = 0, sub = 0, version = 0;
    DWORD length = 0;
    const uint64_t fileLength = m_pFile != nullptr ? m_pFile->FileLength() : 0;
    if (!ReadTagHeader(position, fileLength, main, sub, version, length) || main != mainId || sub != subId)
        return false;
    m_nMainId = main;
    m_nSubId = sub;
    m_nVersion = version;
    m_dwBodyLength = length;
    return true;
}
