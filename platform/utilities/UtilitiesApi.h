// The export mark of the Utilities library. Utilities is one shared library per process: the
// exception class, the error converters, the text helpers and the process-wide id table live
// there once, whatever number of component modules (built with hidden symbols) use them.
#pragma once

#define UTILITIES_API __attribute__((visibility("default")))
