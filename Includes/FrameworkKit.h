// The component kit in one include: the exception and the HRESULT checks, the error interface
// and the method-body rule, the observer mix-in, final destroy, the tag-object forwarders,
// creation helpers and small holders, the progress helper, the item-object face and the
// service-locator calls the kit makes. Header-only gathering.
#pragma once

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/HostItf.h"
#include "Includes/ItemObject.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OmbraItf.h"
#include "Includes/ProgressHelper.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
