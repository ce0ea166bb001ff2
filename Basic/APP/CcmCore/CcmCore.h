// CcmCore, the colour module: spectra, CIE white points and colour spaces, colours, and ICC
// device colour spaces. It uses the C runtime and Little CMS only.
#pragma once

#include "Basic/APP/CcmCore/CCMColor.h"
#include "Basic/APP/CcmCore/CCMSpectrum.h"
#include "Basic/APP/CcmCore/CIEFactory.h"
#include "Basic/APP/CcmCore/ICCFactory.h"
#include "Basic/APP/CcmCore/ZOCException.h"
