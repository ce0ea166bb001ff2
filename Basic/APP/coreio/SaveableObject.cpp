/*
 * Defines the virtual destructor out of line, inside the exporting library.
 */
#include "Basic/APP/coreio/SaveableObject.h"

CSaveableObject::~CSaveableObject() = default;
