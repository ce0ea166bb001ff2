// How the line codec reports failure: every operation that fails throws one CLineKitError by
// value, carrying an error number of the framework's error table and the source position of the
// throw. Nothing is changed by an operation that throws, unless its description says otherwise.
//
//   number  meaning
//   1       memory exhausted, or a size in units or bytes that does not fit its type
//   5       a pixel position or segment pointer outside the line
//   7       a required pointer is null
//   4242    a compressed line or part whose segments do not match its used or pixel length
//
// The accessors carry the names of the framework exception's, so that the one place that throws
// (detail/Raise.cpp) and the callers' catch sites are all that changes when that exception takes
// over. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <exception>

constexpr int32_t kLineKitOutOfMemory = 1;
constexpr int32_t kLineKitBadPosition = 5;
constexpr int32_t kLineKitNullPointer = 7;
constexpr int32_t kLineKitBadSegments = 4242;

class CLineKitError : public std::exception {
public:
    CLineKitError(int32_t error, const char* sourceFile, int32_t sourceLine) noexcept;

    int32_t GetError() const noexcept { return error_; }
    // The file-name part of the source file of the throw.
    const char* GetSourceFileName() const noexcept { return sourceFile_; }
    int32_t GetSourceLineNumber() const noexcept { return sourceLine_; }
    const char* what() const noexcept override;

private:
    int32_t error_;
    int32_t sourceLine_;
    const char* sourceFile_;
};
