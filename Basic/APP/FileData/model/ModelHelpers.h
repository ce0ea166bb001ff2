// Small helpers the image models and their package share: the Global Interface Table cookie by
// which a model reaches the pattern or the header from any thread, and the disposal of models
// held in pointer fields.
//
// Threads: any. A pointer fetched through a cookie is valid in the calling thread's apartment;
// callers fetch it for each use, release it at once, and hold no model lock meanwhile.
#pragma once

#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AtlCom.h"
#include "platform/win32/WinTypes.h"

struct CGITCookie {
    DWORD m_dwCookie = 0;

    // The interface registered under the cookie, with a reference for the caller; a failure of
    // the table becomes a COmbraException.
    template <class I>
    CComPtr<I> GetInterface() const
    {
        CComPtr<I> result;
        ThrowIfFailedNoItf(GetGITNoAddRef()->GetInterfaceFromGlobal(m_dwCookie, com::IidOf<I>(),
                                                                    reinterpret_cast<void**>(&result)));
        return result;
    }
};

// Deletes a model through its virtual destructor and clears the field; nothing when it is null.
template <class Model>
void DeleteModel(Model*& model)
{
    delete model;
    model = nullptr;
}
