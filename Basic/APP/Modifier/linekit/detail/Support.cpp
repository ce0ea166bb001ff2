/*
 * Raises the codec's errors and hands out its memory. Raise throws a CLineKitError carrying the
 * bare file name, and the allocating code turns std::bad_alloc into that same exception. Scratch
 * borrows one of two blocks kept per thread: its constructor marks a slot busy, and its destructor
 * clears the mark but leaves the block for the next call. A request that finds both slots busy, or
 * is too large to keep, owns its block and frees it.
 */
#include "Basic/APP/Modifier/linekit/detail/Support.h"

#include <cstdio>
#include <cstring>
#include <new>

CLineKitError::CLineKitError(int32_t error, const char* sourceFile, int32_t sourceLine) noexcept
    : error_(error), sourceLine_(sourceLine), sourceFile_(sourceFile)
{
}

const char* CLineKitError::what() const noexcept
{
    switch (error_) {
    case kLineKitOutOfMemory:
        return "line codec: out of memory";
    case kLineKitBadPosition:
        return "line codec: position outside the line";
    case kLineKitNullPointer:
        return "line codec: null pointer";
    case kLineKitBadSegments:
        return "line codec: segments do not match the line";
    default:
        return "line codec error";
    }
}

namespace linekit::detail {

namespace {

// The part of a source path behind its last separator.
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// Blocks larger than this are not kept for the thread once the call is done.
constexpr size_t kKeptScratchBytes = size_t(16) << 20;

struct ScratchSlot {
    void* block = nullptr;
    size_t size = 0;
    bool busy = false;
};

struct ThreadScratch {
    ScratchSlot slots[2];
    ~ThreadScratch()
    {
        for (auto& s : slots)
            ::operator delete(s.block);
    }
};

thread_local ThreadScratch t_scratch;

}  // namespace

void Raise(int32_t error, const char* sourceFile, int sourceLine)
{
    throw CLineKitError(error, FileNamePart(sourceFile), sourceLine);
}

void* AllocateBytes(uint64_t units, size_t unitSize)
{
    if (units > UINT32_MAX)
        LINEKIT_RAISE(kLineKitOutOfMemory);
    try {
        return ::operator new(size_t(units) * unitSize);
    } catch (const std::bad_alloc&) {
        LINEKIT_RAISE(kLineKitOutOfMemory);
    }
}

void FreeUnits(void* buffer) noexcept
{
    ::operator delete(buffer);
}

Scratch::Scratch(size_t bytes)
{
    // An unused slot has size 0, so a request for 0 bytes would otherwise count as served and hand
    // out its null block.
    if (bytes == 0)
        bytes = 1;
    for (int i = 0; i < 2; ++i) {
        ScratchSlot& s = t_scratch.slots[i];
        if (s.busy)
            continue;
        if (s.size < bytes) {
            // No kept block exceeds the bound, so the other slot could not serve this request
            // either.
            if (bytes > kKeptScratchBytes)
                break;
            ::operator delete(s.block);
            // Emptied before allocating: if that throws, the slot must not hold a freed pointer
            // that the thread's exit would free again.
            s.block = nullptr;
            s.size = 0;
            try {
                s.block = ::operator new(bytes);
            } catch (const std::bad_alloc&) {
                LINEKIT_RAISE(kLineKitOutOfMemory);
            }
            s.size = bytes;
        }
        // Marked only after the allocation, as a throwing constructor runs no destructor to clear
        // it.
        s.busy = true;
        slot_ = i;
        data_ = s.block;
        return;
    }
    try {
        data_ = ::operator new(bytes);
    } catch (const std::bad_alloc&) {
        LINEKIT_RAISE(kLineKitOutOfMemory);
    }
}

Scratch::~Scratch()
{
    if (slot_ >= 0)
        t_scratch.slots[slot_].busy = false;
    else
        ::operator delete(data_);
}

}  // namespace linekit::detail
