// CTagFileObject: the base of every persisted framework object. It writes, finds and reads the
// object's own tagged record; the derived class writes and reads the body.
//
// Record layout (every number in the archive's byte order):
//   offset  size    field
//   0       2       main ID, int16 (bit 14, 0x4000, selects the 64-bit length)
//   2       2       sub ID, int16
//   4       2       version, int16
//   6       4 / 8   body length: uint32 with bit 14 clear (10-byte header), uint64 with it set
//                   (14-byte header)
//   10/14   length  body, written and read by the object
// Records follow one another without gaps from the archive's offset to the first tag (0, or 112
// behind the file header). Owned records follow the body and are not counted in its length.
//
// Stored lengths come from files: every target computed from one is checked in unsigned 64 bits
// against the archive's end, so a crafted length never moves the archive backwards, never past
// the end of a non-extending seek, and a scan always ends.
//
// Every failure is a thrown COmbraException* (codes in utilities/ErrorCodes.h). An object and
// the archive it is handed belong to one thread at a time.
#pragma once

#include <cstdint>

#include "platform/com/BStr.h"
#include "Basic/APP/coreio/CoreIOApi.h"

class CBinFileArchiver;
class COmbraBSTR;

class COREIO_API CTagFileObject {
public:
    // Bit 14 of the main ID: the record has a 64-bit length and a 14-byte header.
    static constexpr int16_t kLengthFlag = 0x4000;
    // The version and sub ID that LookFor takes as any value, and the stored sub ID that
    // LoadTagObjFrom accepts for any expected one.
    static constexpr int16_t kAny = -1;
    // Versions from this one on are refused by the loads.
    static constexpr int16_t kFirstUnknownVersion = 500;

    // Main ID -1, sub ID 0, version 100, length 0.
    CTagFileObject();
    // The three IDs and length 0.
    CTagFileObject(int16_t mainID, int16_t subID, int16_t version);
    CTagFileObject(const CTagFileObject& other) = default;
    CTagFileObject& operator=(const CTagFileObject& other) = default;

    virtual ~CTagFileObject();
    // The size of the body and of every record the object owns; by default GetSavedBytes().
    virtual uint64_t GetDeepSavedBytes();
    // Sets bit 14 of the main ID for a non-zero `on`, clears it for 0.
    virtual void UpdateMainID(int16_t on);
    // Writes the body at the archive's position.
    virtual void SaveAsTagObj(CBinFileArchiver* archive) = 0;
    // Reads the body at the archive's position; GetLength() is the stored body length.
    virtual void LoadAsTagObj(CBinFileArchiver* archive) = 0;
    // Works out the size of the body, stores it as the length and returns it.
    virtual uint64_t GetSavedBytes() = 0;

    int16_t GetMainID() const { return m_shMainID; }
    int16_t GetSubID() const { return m_shSubID; }
    int16_t GetVersion() const { return m_shVersion; }
    uint64_t GetLength() const { return m_ui64Length; }
    void SetMainID(int16_t mainID) { m_shMainID = mainID; }
    void SetSubID(int16_t subID) { m_shSubID = subID; }
    // A negative version other than -1 raises 0x1022 and keeps the version.
    void SetVersion(int16_t version);
    void SetLength(uint64_t length) { m_ui64Length = length; }
    // The header length: 14 with bit 14 of the main ID set, else 10.
    uint32_t GetTagLength() const;

    // Writes the header: the three IDs, then GetSavedBytes() as the length. A body of 4 GiB or
    // more without bit 14 raises 0x1043 before anything is written.
    void SaveTag(CBinFileArchiver* archive);
    // SaveTag, then the body.
    void SaveTagObj(CBinFileArchiver* archive);
    // Writes the record at `position` from the start; a position beyond the end appends.
    void SaveTagObjAt(CBinFileArchiver* archive, uint64_t position);
    // Loads the record at the archive's position whatever its IDs; version 500 or more raises
    // 0x1025. Sets bit 14 and leaves the archive behind the record however much of the body was
    // read; a record that runs past the end raises 0x1044.
    void LoadTagObj(CBinFileArchiver* archive);
    // Loads the record at `position` from the start, checking the IDs: a different main ID, or
    // a different sub ID not stored as 0xFFFF, raises 0x1026; a length above the archive's
    // 0x1027; version 500 or more 0x1025; a position beyond the end 0x1044. Sets bit 14 and
    // leaves the archive behind the record.
    void LoadTagObjFrom(CBinFileArchiver* archive, uint64_t position);
    // Finds the first record, from the first tag on, with the object's main ID, sub ID and
    // version (sub ID and version 0xFFFF match any). The object then holds the stored IDs and
    // length; the archive stands at the body, or with `beforeTag` at the record's first byte.
    // No record with the main and sub ID raises 0x1023; those IDs without the version 0x1024.
    // On every failure the object gets the wanted IDs back.
    void LookFor(CBinFileArchiver* archive, bool beforeTag);
    // Sets the IDs, LookFor, then reads the body and sets bit 14. The version is not checked
    // against 500 and the archive stays where the body reader left it.
    void LookForAndLoad(CBinFileArchiver* archive, int16_t mainID, int16_t subID, int16_t version);

protected:
    // Writes the text as a field of n 8-bit characters and frees it. A character the field's
    // code page lacks leaves the field zero and turns *failed true; *failed never turns false,
    // so one flag collects several fields.
    void SaveBSTR(CBinFileArchiver* archive, COmbraBSTR text, unsigned int n, bool* failed);
    // Reads a field of n 8-bit characters into a new BSTR (n 0 leaves *out as it was). A text
    // that does not convert leaves *out as it was and turns *failed true.
    void LoadBSTR(CBinFileArchiver* archive, BSTR* out, unsigned int n, bool* failed);

private:
    // Reads the header at the position into the object.
    void LoadTag(CBinFileArchiver* archive);
    // Seeks forward over the body (no extending).
    void SkipTag(CBinFileArchiver* archive);
    // LoadTag with the ID check of LoadTagObjFrom; `archiveLength` is the archive's length.
    void CheckedLoad(CBinFileArchiver* archive, uint64_t archiveLength);

    int16_t m_shMainID;
    int16_t m_shSubID;
    int16_t m_shVersion;
    uint64_t m_ui64Length;
};
