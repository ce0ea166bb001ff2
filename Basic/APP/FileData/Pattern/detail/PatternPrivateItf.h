// IPatternPrivate: what DesignDocUnit sets in a pattern it has just made (a clone or a preview)
// and IPattern has no setter for. The new pattern is a Pattern, which lives in the pattern
// apartment while its maker may live elsewhere, so the interface has an id and proxies of its
// own (generated into DesignDocUnit): its calls run on the new pattern's thread. Private to the
// module; no other module asks for it.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPatternPrivate : public IUnknown {
    // Slot 3: how the document came to be.
    virtual HRESULT STDMETHODCALLTYPE SetCreationMode(_ECreationMode u_eCreationMode) = 0;
    // Slot 4: the write-directly flag alone (a header, if any, is not told).
    virtual HRESULT STDMETHODCALLTYPE SetWriteDirectlyFlag(char u_boWriteDirectlyIntoFile) = 0;
};
DEFINE_INTERFACE_IID(IPatternPrivate, "D78035FC-55C1-405A-82ED-FD13D04A8D28")
