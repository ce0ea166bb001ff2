// Utilities: the framework's exception helpers, text helpers and process-wide id table, one
// instance per process. The exception class itself is declared in Includes/OmbraException.h
// (with its read accessors); this header holds the free functions:
//   StripSourcePath         the file-name part of a source path, for error records;
//   OmbraExc2Error          a caught COmbraException into an object's error slot;
//   OmbraError2Exc          a callee's ITDError record back into a thrown COmbraException;
//   uxdup                   a UTF-16 text as newly allocated 8-bit (UTF-8) text;
//   IncrementTailNumber     the next name of a series ("Screen 9" -> "Screen 10").
// The id table is IdTable.h, the error numbers ErrorCodes.h. Everything here is safe from any
// thread; an error slot belongs to its object's apartment.
#pragma once

#include "Defines/TypeLibRecords.h"
#include "platform/utilities/UtilitiesApi.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/utilities/ErrorCodes.h"

class COmbraException;
class CString;

// A pointer into `path` just behind its last '/' or '\'. The search runs from the end down to
// index 1, so a separator in the first position is not taken: "", "/x" and "name" come back
// whole. Null gives null.
UTILITIES_API const char* StripSourcePath(const char* path);

// Frees the record in the slot (its text first) and empties the slot. Nothing for a null slot.
UTILITIES_API void OmbraFreeError(_TDComError** slot);

// Puts into the slot a new record built from the exception (number, cause, module, a copy of the
// text, the additional values, line and file), freeing a record the slot held first. The record
// comes from the global operator new and its text from SysAllocString, as the error interface
// frees them. When memory is out the slot is left empty (or without the text). A null slot or
// exception does nothing. Never throws: it runs inside catch blocks.
UTILITIES_API void OmbraExc2Error(_TDComError** slot, const COmbraException* exception);

// Reads the callee's ITDError record (GetAllInfo) and throws it as a COmbraException*: number,
// cause, module, text, additional values, source line and file. A null callee, one without
// ITDError or without a record throws OMBRA_E_FAILURE (12). Never returns.
[[noreturn]] UTILITIES_API void OmbraError2Exc(IUnknown* callee);

// A newly malloc'd NUL-terminated UTF-8 copy of the text, for the caller to free(); a lone
// surrogate becomes U+FFFD. Null or empty text gives an allocated "". Null when memory is out.
UTILITIES_API char* uxdup(const OLECHAR* text);

// Advances a name to the next of its series: the trailing decimal digits are incremented and
// keep their width unless a carry adds a digit ("PP07" -> "PP08", "a099" -> "a100",
// "999" -> "1000"); a name without trailing digits gets "1" appended ("Design" -> "Design1",
// "" -> "1"). The result always differs from the input. The BSTR form replaces *name by a new
// BSTR (the old one freed) and throws COmbraException 1 when memory is out, 7 for a null name.
UTILITIES_API void IncrementTailNumber(BSTR* name);
UTILITIES_API void IncrementTailNumber(CString& name);
