#include "Basic/APP/coreio/TagFileObject.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "Defines/AtlExt.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/detail/Raise.h"
#include "platform/win32/ByteOrder.h"

namespace {

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
constexpr uint32_t kShortHeader = 10;
constexpr uint32_t kLongHeader = 14;
constexpr UINT kFromStart = 0;
constexpr UINT kFromCurrent = 1;
constexpr UINT kFromEnd = 2;
// The record search reads the file in blocks of this size and takes the headers from memory.
constexpr size_t kScanBlockBytes = 64 * 1024;

// A header as stored; `headerLength` is 0 when the bytes end inside it.
struct StoredHeader {
    int16_t mainID = 0;
    int16_t subID = 0;
    int16_t version = 0;
    uint64_t length = 0;
    uint32_t headerLength = 0;
};

// Decodes the header at `bytes`, of which `available` are there, field by field in the archive's
// order.
StoredHeader DecodeHeader(const unsigned char* bytes, uint64_t available, bool intel)
{
    StoredHeader header;
    if (available < kShortHeader)
        return header;
    header.mainID = win32::ReadInOrder<int16_t>(bytes, intel);
    header.subID = win32::ReadInOrder<int16_t>(bytes + 2, intel);
    header.version = win32::ReadInOrder<int16_t>(bytes + 4, intel);
    if (header.mainID & CTagFileObject::kLengthFlag) {
        if (available < kLongHeader)
            return header;
        header.length = win32::ReadInOrder<uint64_t>(bytes + 6, intel);
        header.headerLength = kLongHeader;
    } else {
        header.length = win32::ReadInOrder<uint32_t>(bytes + 6, intel);
        header.headerLength = kShortHeader;
    }
    return header;
}

// Moves to base + count without extending. A target that overflows or passes the end of the
// archive leaves the archive at its end and raises 0x1044, as the archive's own seek does; the
// target is never turned into a signed offset that could point backwards.
void SeekWithin(CBinFileArchiver* archive, uint64_t base, uint64_t count, uint64_t end)
{
    if (base > end || count > end - base) {
        archive->Seek(0, kFromEnd, false);
        COREIO_RAISE(COREIO_E_ENDOFFILE);
    }
    archive->Seek(static_cast<LONGLONG>(base + count), kFromStart, false);
}

}  // namespace

CTagFileObject::CTagFileObject() : m_shMainID(-1), m_shSubID(0), m_shVersion(100), m_ui64Length(0) {}

CTagFileObject::CTagFileObject(int16_t mainID, int16_t subID, int16_t version)
    : m_shMainID(mainID), m_shSubID(subID), m_shVersion(version), m_ui64Length(0)
{
}

CTagFileObject::~CTagFileObject() = default;

uint64_t CTagFileObject::GetDeepSavedBytes()
{
    return GetSavedBytes();
}

void CTagFileObject::UpdateMainID(int16_t on)
{
    if (on)
        m_shMainID = static_cast<int16_t>(m_shMainID | kLengthFlag);
    else
        m_shMainID = static_cast<int16_t>(m_shMainID & ~kLengthFlag);
}

void CTagFileObject::SetVersion(int16_t version)
{
    if (version < 0 && version != kAny)
        COREIO_RAISE(COREIO_E_VERSION);
    m_shVersion = version;
}

uint32_t CTagFileObject::GetTagLength() const
{
    return (m_shMainID & kLengthFlag) ? kLongHeader : kShortHeader;
}

void CTagFileObject::SaveTag(CBinFileArchiver* archive)
{
    // The length is worked out first, so that a body the 32-bit field cannot hold is refused
    // before any byte of the header is written.
    const uint64_t length = GetSavedBytes();
    const bool longLength = (m_shMainID & kLengthFlag) != 0;
    if (!longLength && length > std::numeric_limits<uint32_t>::max())
        COREIO_RAISE(COREIO_E_WRITE);
    archive->SaveValue(m_shMainID);
    archive->SaveValue(m_shSubID);
    archive->SaveValue(m_shVersion);
    if (longLength)
        archive->SaveValue(length);
    else
        archive->SaveValue(static_cast<uint32_t>(length));
}

void CTagFileObject::SaveTagObj(CBinFileArchiver* archive)
{
    SaveTag(archive);
    SaveAsTagObj(archive);
}

void CTagFileObject::SaveTagObjAt(CBinFileArchiver* archive, uint64_t position)
{
    // A position beyond the end appends: the seek there would stop at the end anyway.
    const uint64_t end = archive->GetLength();
    if (position > end)
        archive->Seek(0, kFromEnd, false);
    else
        archive->Seek(static_cast<LONGLONG>(position), kFromStart, false);
    SaveTagObj(archive);
}

void CTagFileObject::LoadTag(CBinFileArchiver* archive)
{
    // The header in one read of the length the object's own main ID gives (the record a load
    // expects); where the stored main ID says otherwise, the missing bytes are read or the extra
    // ones given back, so the archive ends behind the stored header either way. Each field is
    // taken over once it was read whole, so a header cut short leaves no torn value in the
    // object; it then raises 0x1044 as a value cut short does.
    unsigned char header[kLongHeader];
    const bool intel = archive->GetIntel();
    uint64_t got = archive->LoadAvailable(header, GetTagLength());
    if (got >= 2)
        m_shMainID = win32::ReadInOrder<int16_t>(header, intel);
    if (got >= 4)
        m_shSubID = win32::ReadInOrder<int16_t>(header + 2, intel);
    if (got >= 6)
        m_shVersion = win32::ReadInOrder<int16_t>(header + 4, intel);
    if (got < kShortHeader)
        archive->RaiseEndOfFile(__LINE__);
    if (m_shMainID & kLengthFlag) {
        if (got < kLongHeader)
            got += archive->LoadAvailable(header + got, kLongHeader - got);
        if (got < kLongHeader)
            archive->RaiseEndOfFile(__LINE__);
        m_ui64Length = win32::ReadInOrder<uint64_t>(header + 6, intel);
    } else {
        if (got > kShortHeader)
            archive->Seek(-static_cast<LONGLONG>(got - kShortHeader), kFromCurrent, false);
        m_ui64Length = win32::ReadInOrder<uint32_t>(header + 6, intel);
    }
}

void CTagFileObject::SkipTag(CBinFileArchiver* archive)
{
    SeekWithin(archive, archive->GetPosition(), m_ui64Length, archive->GetLength());
}

void CTagFileObject::CheckedLoad(CBinFileArchiver* archive, uint64_t archiveLength)
{
    const int16_t expectedMain = m_shMainID;
    const int16_t expectedSub = m_shSubID;
    LoadTag(archive);
    if (m_shMainID != expectedMain || (m_shSubID != expectedSub && m_shSubID != kAny))
        COREIO_RAISE(COREIO_E_TAGMISMATCH);
    // Against the whole archive, not the bytes left: a body cut short still fails at its first
    // missing field.
    if (m_ui64Length > archiveLength)
        COREIO_RAISE(COREIO_E_TAGTOOLONG);
}

void CTagFileObject::LoadTagObj(CBinFileArchiver* archive)
{
    LoadTag(archive);
    if (m_shVersion >= kFirstUnknownVersion)
        COREIO_RAISE(COREIO_E_VERSIONTOOHIGH);
    const uint64_t bodyStart = archive->GetPosition();
    LoadAsTagObj(archive);
    UpdateMainID(1);
    // Behind the record however much of the body was read. This seek does not extend: a length
    // that runs past the end means the record was cut short.
    SeekWithin(archive, bodyStart, m_ui64Length, archive->GetLength());
}

void CTagFileObject::LoadTagObjFrom(CBinFileArchiver* archive, uint64_t position)
{
    // Records loaded in order are read where the archive already stands: the seeks there and
    // behind the record are left out when they would not move it.
    const uint64_t end = archive->GetLength();
    if (position > end || archive->GetPosition() != position)
        SeekWithin(archive, position, 0, end);
    CheckedLoad(archive, end);
    if (m_shVersion >= kFirstUnknownVersion)
        COREIO_RAISE(COREIO_E_VERSIONTOOHIGH);
    const uint64_t headerLength = GetTagLength();  // as stored, before bit 14 is set
    LoadAsTagObj(archive);
    UpdateMainID(1);
    // Behind the record, extending allowed; the target must still be a valid file offset.
    const uint64_t recordLength = headerLength + m_ui64Length;  // the length is below the archive's
    if (recordLength < headerLength || position > kMaxOffset || recordLength > kMaxOffset - position)
        COREIO_RAISE(COREIO_E_ENDOFFILE);
    if (archive->GetPosition() != position + recordLength)
        archive->Seek(static_cast<LONGLONG>(position + recordLength), kFromStart, true);
}

void CTagFileObject::LookFor(CBinFileArchiver* archive, bool beforeTag)
{
    const int16_t wantedMain = m_shMainID;
    const int16_t wantedSub = m_shSubID;
    const int16_t wantedVersion = m_shVersion;
    bool idsSeen = false;
    try {
        const uint64_t end = archive->GetLength();
        uint64_t recordStart = archive->GetOffsetToFirstTag();
        SeekWithin(archive, recordStart, 0, end);
        // The headers are taken from blocks of the file read in one call each; the archive
        // stands where the search ends. Without a block buffer, or once a block cannot be read
        // (bytes past a header may be locked by another handle), the search reads each header
        // from the archive as it stands, with the errors those reads give.
        std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kScanBlockBytes]);
        uint64_t blockStart = 0;
        uint64_t blockLength = 0;
        const bool intel = archive->GetIntel();
        for (;;) {
            if (block) {
                const bool inBlock = recordStart >= blockStart && recordStart - blockStart <= blockLength;
                const uint64_t have = inBlock ? blockLength - (recordStart - blockStart) : 0;
                if (have < kLongHeader && (!inBlock || blockStart + blockLength < end)) {
                    try {
                        archive->Seek(static_cast<LONGLONG>(recordStart), kFromStart, false);
                        blockLength = archive->LoadAvailable(block.get(), std::min<uint64_t>(kScanBlockBytes, end - recordStart));
                        blockStart = recordStart;
                    } catch (COmbraException* e) {
                        e->Delete();
                        block.reset();
                        archive->Seek(static_cast<LONGLONG>(recordStart), kFromStart, false);
                    }
                }
            }
            uint64_t bodyStart = 0;
            if (block) {
                const uint64_t offset = recordStart - blockStart;
                const StoredHeader header = DecodeHeader(block.get() + offset, blockLength - offset, intel);
                if (header.headerLength == 0) {
                    // The archive ends inside the header.
                    archive->Seek(0, kFromEnd, false);
                    COREIO_RAISE(COREIO_E_ENDOFFILE);
                }
                m_shMainID = header.mainID;
                m_shSubID = header.subID;
                m_shVersion = header.version;
                m_ui64Length = header.length;
                bodyStart = recordStart + header.headerLength;
            } else {
                LoadTag(archive);
                bodyStart = recordStart + GetTagLength();
            }
            const bool idsMatch = m_shMainID == wantedMain && (wantedSub == kAny || m_shSubID == wantedSub);
            if (idsMatch && (wantedVersion == kAny || m_shVersion == wantedVersion)) {
                if (beforeTag || block)
                    archive->Seek(static_cast<LONGLONG>(beforeTag ? recordStart : bodyStart), kFromStart, false);
                return;
            }
            idsSeen = idsSeen || idsMatch;
            // Every step moves on by at least one header, so the scan ends. A body that runs
            // past the end leaves the archive at its end.
            if (!block || m_ui64Length > end - bodyStart)
                SeekWithin(archive, bodyStart, m_ui64Length, end);
            recordStart = bodyStart + m_ui64Length;
        }
    } catch (COmbraException* e) {
        m_shMainID = wantedMain;
        m_shSubID = wantedSub;
        m_shVersion = wantedVersion;
        if (e->GetError() != COREIO_E_ENDOFFILE)
            throw;
        e->Delete();
        COREIO_RAISE(idsSeen ? COREIO_E_VERSIONNOTFOUND : COREIO_E_TAGNOTFOUND);
    } catch (...) {
        m_shMainID = wantedMain;
        m_shSubID = wantedSub;
        m_shVersion = wantedVersion;
        throw;
    }
}

void CTagFileObject::LookForAndLoad(CBinFileArchiver* archive, int16_t mainID, int16_t subID, int16_t version)
{
    m_shMainID = mainID;
    m_shSubID = subID;
    m_shVersion = version;
    LookFor(archive, false);
    LoadAsTagObj(archive);
    UpdateMainID(1);
}

void CTagFileObject::SaveBSTR(CBinFileArchiver* archive, COmbraBSTR text, unsigned int n, bool* failed)
{
    try {
        archive->SaveBSTRAsCharStr(text.m_str, n);
    } catch (COmbraException* e) {
        if (e->GetError() != COREIO_E_CONVERSION)
            throw;
        e->Delete();
        if (failed && !*failed)
            *failed = true;
    }
}

void CTagFileObject::LoadBSTR(CBinFileArchiver* archive, BSTR* out, unsigned int n, bool* failed)
{
    try {
        archive->LoadCharStrAsBSTR(out, n);
    } catch (COmbraException* e) {
        if (e->GetError() != COREIO_E_CONVERSION)
            throw;
        e->Delete();
        if (failed && !*failed)
            *failed = true;
    }
}
