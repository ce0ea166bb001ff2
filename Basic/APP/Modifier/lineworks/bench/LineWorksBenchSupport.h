// What the LineWorks benchmarks share: an operation object made directly (no registration) for a
// pixmap type, with the Lines module loaded for the lines it works on.
#pragma once

#include <cstdint>

#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "testing/lines/LinesProcess.h"

namespace lineworksbench {

template <class Object, class Itf>
CComPtr<Itf> Operation(int32_t type)
{
    lines::EnsureLinesProcess(TARVO_LINES_SERVER);
    CComObject<Object>* object = nullptr;
    CComObject<Object>::CreateInstance(&object);
    CComPtr<IUnknown> held(object->GetUnknown());
    object->Create(reinterpret_cast<BYTE*>(&type), 4);
    CComPtr<Itf> itf;
    held->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&itf));
    return itf;
}

}  // namespace lineworksbench
