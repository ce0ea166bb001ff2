// What the header's sources share: its error raise, an interface query that raises, and the
// pixel widths of the pixmap types. Header only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Includes/OmbraException.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/ErrorCodes.h"

namespace headersupport {

inline constexpr const char* kSource = "ModelContainerHeader";

[[noreturn]] inline void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

template <class I>
CComPtr<I> QueryOrRaise(IUnknown* object, int line)
{
    CComPtr<I> result;
    if (!object || FAILED(object->QueryInterface(com::IidOf<I>(), reinterpret_cast<void**>(&result))) || !result) {
        Raise(OMBRA_E_NOINTERFACE, line);
    }
    return result;
}

inline unsigned BytesPerPixel(unsigned type)
{
    switch (type) {
    case PixmapType_L08Compressed:
    case PixmapType_L08Expanded:
        return 1;
    case PixmapType_L12Compressed:
    case PixmapType_L12Expanded:
        return 2;
    case PixmapType_TrCCompressed:
    case PixmapType_TrCExpanded:
        return 4;
    default:
        return 0;
    }
}

inline bool IsCompressed(unsigned type)
{
    return type == PixmapType_L08Compressed || type == PixmapType_L12Compressed || type == PixmapType_TrCCompressed;
}

// Task-allocator memory handed out by a callee, freed at the end of a scope.
template <class T>
struct TaskMemArray {
    T* p = nullptr;
    TaskMemArray() = default;
    TaskMemArray(const TaskMemArray&) = delete;
    TaskMemArray& operator=(const TaskMemArray&) = delete;
    ~TaskMemArray() { CoTaskMemFree(p); }
};

}  // namespace headersupport

#define HEADER_OUT(ptr)                                                \
    if (!(ptr)) {                                                      \
        ::headersupport::Raise(OMBRA_E_NULLPOINTER, __LINE__);         \
    }
