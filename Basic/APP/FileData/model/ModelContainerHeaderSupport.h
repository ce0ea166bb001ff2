// What the header's sources share: its error raise and an interface query that raises. Header
// only.
#pragma once

#include "Basic/APP/FileData/model/PixmapTypes.h"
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
