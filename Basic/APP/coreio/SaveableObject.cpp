#include "coreio/SaveableObject.h"

CSaveableObject::~CSaveableObject() = default;
