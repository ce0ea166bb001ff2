/*
 * Imitates a record's save, load and search operations by logging each request first, then calling
 * the derived class's body methods with the same archiver. The saves ignore the result of
 * GetSavedBytes and rely on the override to store the length.
 */
#include "testing/fwhost/FakeTagFileObject.h"

#include "Includes/OmbraException.h"

FakeTagFileObject::FakeTagFileObject() : FakeTagFileObject(-1, 0, 100) {}

FakeTagFileObject::FakeTagFileObject(short mainId, short subId, short version)
    : m_shMainID(mainId), m_shSubID(subId), m_shVersion(version), m_ui64Length(0)
{
}

FakeTagFileObject::~FakeTagFileObject() = default;

ULONGLONG FakeTagFileObject::GetDeepSavedBytes()
{
    return GetSavedBytes();
}

void FakeTagFileObject::UpdateMainID(short on)
{
    // For example, 0x0012 becomes 0x4012 and back. An ID of -1 has the bit set already.
    m_shMainID = static_cast<short>(on ? (m_shMainID | kLengthFlag) : (m_shMainID & ~kLengthFlag));
}

void FakeTagFileObject::SetVersion(short version)
{
    // Throws a pointer, so a handler must catch COmbraException*.
    if (version < 0 && version != -1)
        throw new COmbraException(COREIO_E_VERSION, StripSourcePath(__FILE__), __LINE__);
    m_shVersion = version;
}

void FakeTagFileObject::SaveTag(CBinFileArchiver* archiver)
{
    m_operations.push_back({"SaveTag", archiver, 0});
    GetSavedBytes();
}

void FakeTagFileObject::SaveTagObj(CBinFileArchiver* archiver)
{
    m_operations.push_back({"SaveTagObj", archiver, 0});
    // Asked before the body is saved, so that SaveAsTagObj sees the current length.
    GetSavedBytes();
    SaveAsTagObj(archiver);
}

void FakeTagFileObject::LoadTagObj(CBinFileArchiver* archiver)
{
    m_operations.push_back({"LoadTagObj", archiver, 0});
    LoadAsTagObj(archiver);
    // Set after the body load, so LoadAsTagObj still sees the earlier ID; if it throws, the flag
    // stays as it was.
    m_shMainID = static_cast<short>(m_shMainID | kLengthFlag);
}

void FakeTagFileObject::LoadTagObjFrom(CBinFileArchiver* archiver, ULONGLONG position)
{
    m_operations.push_back({"LoadTagObjFrom", archiver, position});
    LoadAsTagObj(archiver);
    m_shMainID = static_cast<short>(m_shMainID | kLengthFlag);
}

void FakeTagFileObject::SaveTagObjAt(CBinFileArchiver* archiver, ULONGLONG position)
{
    m_operations.push_back({"SaveTagObjAt", archiver, position});
    GetSavedBytes();
    SaveAsTagObj(archiver);
}

void FakeTagFileObject::LookFor(CBinFileArchiver* archiver, bool beforeTag)
{
    m_operations.push_back({beforeTag ? "LookFor before" : "LookFor", archiver, 0});
}

void FakeTagFileObject::LookForAndLoad(CBinFileArchiver* archiver, short mainId, short subId, short version)
{
    m_operations.push_back({"LookForAndLoad", archiver, 0});
    // The IDs are in place before LoadAsTagObj runs, so the override can read them. The version
    // skips SetVersion's range check.
    m_shMainID = mainId;
    m_shSubID = subId;
    m_shVersion = version;
    LoadAsTagObj(archiver);
    m_shMainID = static_cast<short>(m_shMainID | kLengthFlag);
}
