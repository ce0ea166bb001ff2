// FakeTagFileObject: a stand-in of the tagged-record class with its members and virtual slots
// (destructor, GetDeepSavedBytes, UpdateMainID, SaveAsTagObj, LoadAsTagObj, GetSavedBytes), for
// testing what is built over a record before the record class itself exists. The IDs, version,
// length and header length behave as the record's do; the archive operations touch no archive:
// they write what they were asked into a log and call the object's body operations as the
// record would (SaveTag asks GetSavedBytes for the length; the loads set the length flag).
// A derived class supplies the three body operations. Used by one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/fwhost/LiveObjects.h"
#include "platform/win32/WinTypes.h"

class CBinFileArchiver;

class FWTESTHOST_API FakeTagFileObject {
public:
    // Bit 14 of the main ID: a 64-bit length field on disk (header 14 bytes, else 10).
    static constexpr short kLengthFlag = 0x4000;

    struct Operation {
        std::string name;
        CBinFileArchiver* archiver;
        ULONGLONG position;
    };

    // Main ID -1, sub ID 0, version 100, length 0.
    FakeTagFileObject();
    FakeTagFileObject(short mainId, short subId, short version);
    virtual ~FakeTagFileObject();

    virtual ULONGLONG GetDeepSavedBytes();
    // Non-zero sets the length flag of the main ID, zero clears it.
    virtual void UpdateMainID(short on);
    virtual void SaveAsTagObj(CBinFileArchiver* archiver) = 0;
    virtual void LoadAsTagObj(CBinFileArchiver* archiver) = 0;
    // The body size; stores it as the length.
    virtual ULONGLONG GetSavedBytes() = 0;

    void SetMainID(short id) { m_shMainID = id; }
    void SetSubID(short id) { m_shSubID = id; }
    short GetMainID() const { return m_shMainID; }
    short GetSubID() const { return m_shSubID; }
    short GetVersion() const { return m_shVersion; }
    ULONGLONG GetLength() const { return m_ui64Length; }
    // A negative version other than -1 throws COmbraException 0x1022 and keeps the version.
    void SetVersion(short version);
    void SetLength(ULONGLONG length) { m_ui64Length = length; }
    // 14 with the length flag, else 10.
    int GetTagLength() const { return (m_shMainID & kLengthFlag) ? 14 : 10; }

    void SaveTag(CBinFileArchiver* archiver);
    void SaveTagObj(CBinFileArchiver* archiver);
    void LoadTagObj(CBinFileArchiver* archiver);
    void LoadTagObjFrom(CBinFileArchiver* archiver, ULONGLONG position);
    void SaveTagObjAt(CBinFileArchiver* archiver, ULONGLONG position);
    void LookFor(CBinFileArchiver* archiver, bool beforeTag);
    void LookForAndLoad(CBinFileArchiver* archiver, short mainId, short subId, short version);

    // The archive operations so far.
    const std::vector<Operation>& Operations() const { return m_operations; }

private:
    short m_shMainID;
    short m_shSubID;
    short m_shVersion;
    ULONGLONG m_ui64Length;
    std::vector<Operation> m_operations;
};
