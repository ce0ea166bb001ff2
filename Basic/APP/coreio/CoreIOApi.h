// The export mark of the CoreIO library: its classes and functions are visible to every module
// that links it, also to component modules built with hidden symbols.
#pragma once

#define COREIO_API __attribute__((visibility("default")))
