// The throw sites of CoreIO: a COmbraException on the heap with the file name of the throwing
// source and its line, optionally with a file-exception cause and the language-independent text
// (the file name or path concerned), thrown by pointer.
//
// Translate* run inside a catch block and turn what was caught into the error of the operation:
// a COmbraException passes on unchanged, a CFileException gives its cause to `fileCode`, running
// out of memory (CMemoryException or std::bad_alloc) gives `memoryCode`, anything else
// `otherCode`. A caught class-library exception is freed first.
#pragma once

#include "Includes/OmbraException.h"

namespace coreio::detail {

// Codes of one operation for what its file layer can throw.
struct ErrorCodes {
    int fileCode;    // a CFileException (with its cause)
    int memoryCode;  // memory ran out
    int otherCode;   // any other exception (without a cause)
};

[[noreturn]] void Raise(const char* file, int line, int error, int cause = 0, const char* text = nullptr);
// Inside a catch block only.
[[noreturn]] void TranslateCaught(const char* file, int line, const ErrorCodes& codes);

}  // namespace coreio::detail

// The source file is the file-name part of the path, as every framework throw gives it.
#define COREIO_RAISE(...) ::coreio::detail::Raise(StripSourcePath(__FILE__), __LINE__, __VA_ARGS__)
#define COREIO_TRANSLATE(...) \
    ::coreio::detail::TranslateCaught(StripSourcePath(__FILE__), __LINE__, ::coreio::detail::ErrorCodes{__VA_ARGS__})
