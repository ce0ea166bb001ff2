// What the annotation records share: raising a framework error at the caller's line, the room a
// body reader may read, GUIDs in the archive's byte order, and warning 3 for a text the 8-bit
// code page cannot hold. Header-only; the vector object list (ShapeListUnit) uses it too.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/AtlBase.h"
#include "platform/com/Guid.h"

namespace designinfo {

[[noreturn]] inline void Raise(int error, const char* file, int line)
{
    throw new COmbraException(error, StripSourcePath(file), line);
}

// The bytes a body reader standing at the archive's position may read: the stored body length,
// and never more than the archive still holds (a crafted length may be far larger).
inline uint64_t BodyRoom(const CTagFileObject& record, CBinFileArchiver* archive)
{
    const uint64_t end = archive->GetLength();
    const uint64_t at = archive->GetPosition();
    return std::min<uint64_t>(record.GetLength(), at < end ? end - at : 0);
}

// Raises 0x1044 (a record cut short) unless `needed` bytes fit the body's room.
inline void RequireRoom(uint64_t room, uint64_t needed, const char* file, int line)
{
    if (needed > room)
        Raise(COREIO_E_ENDOFFILE, file, line);
}

// A GUID on disk: Data1 uint32, Data2 and Data3 uint16, each in the archive's order, Data4 raw.
inline void SaveGuid(CBinFileArchiver* archive, const GUID& guid)
{
    archive->SaveValue(static_cast<uint32_t>(guid.Data1));
    archive->SaveValue(static_cast<uint16_t>(guid.Data2));
    archive->SaveValue(static_cast<uint16_t>(guid.Data3));
    archive->SaveBuffer(reinterpret_cast<const char*>(guid.Data4), 8);
}

inline GUID LoadGuid(CBinFileArchiver* archive)
{
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    GUID guid{};
    archive->LoadValue(data1);
    archive->LoadValue(data2);
    archive->LoadValue(data3);
    archive->LoadBuffer(reinterpret_cast<char*>(guid.Data4), 8);
    guid.Data1 = data1;
    guid.Data2 = data2;
    guid.Data3 = data3;
    return guid;
}

// Warning 3 of the text manager (a text the 8-bit code page lacks), or one log line when the host
// registered none.
inline void ShowConversionWarning(const char* file, int line)
{
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts)
        texts->SetWarningDialog(3);
    else
        DllLogMsg(4096, file, line, "Warning: a text of the record could not be converted");
}

}  // namespace designinfo
