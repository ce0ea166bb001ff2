// CcmCore, the colour module: spectra, CIE white points and colour spaces, colours, and ICC
// device colour spaces. It uses the C runtime and Little CMS only.
#pragma once

#include "CCMColor.h"
#include "CCMSpectrum.h"
#include "CIEFactory.h"
#include "ICCFactory.h"
#include "ZOCException.h"
