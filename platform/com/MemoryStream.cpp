// The stream on memory. Clones share the bytes and keep their own positions.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/com/AtlCom.h"
#include "platform/com/Stream.h"
#include "platform/com/TaskMem.h"

namespace {

// Memory streams never grow past this (the 32-bit byte counts of Read and Write stay exact).
constexpr uint64_t kMaxSize = 0x7FFFFFFFull;

// The position may stand past the end of the bytes, after a Seek or when SetSize or a clone
// shortens them. Read then finds nothing, and Write fills the gap with zeros.
class MemoryStream final : public IStream {
public:
    explicit MemoryStream(std::shared_ptr<std::vector<unsigned char>> bytes) : bytes_(std::move(bytes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Answering the agile marker makes IsAgileObject true, so marshalling hands the stream
        // itself to other apartments instead of a proxy.
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream ||
            iid == com::detail::IID_ITarvoAgileObject) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        ULONG count = --refs_;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        uint64_t size = bytes_->size();
        // With 10 bytes, position 8 and a count of 5, this gives 2, and the next read gives 0.
        // Testing the position first keeps the unsigned subtraction from wrapping. The end of the
        // data shows only in the count, as the result is still S_OK.
        ULONG available = position_ >= size ? 0 : static_cast<ULONG>(std::min<uint64_t>(count, size - position_));
        if (available)
            std::memcpy(buffer, bytes_->data() + position_, available);
        position_ += available;
        if (read)
            *read = available;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // Added in 64 bits, so a large count cannot wrap past the limit. A write is stored whole
        // or refused with the position unchanged.
        uint64_t end = position_ + count;
        if (end > kMaxSize)
            return STG_E_MEDIUMFULL;
        try {
            // Grows only, so overwriting in the middle keeps the tail. New bytes are zero: with 4
            // bytes, position 10 and a count of 2, the size becomes 12 and bytes 4 to 9 are zero.
            if (end > bytes_->size())
                bytes_->resize(end);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (count)
            std::memcpy(bytes_->data() + position_, buffer, count);
        position_ = end;
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<int64_t>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<int64_t>(bytes_->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        int64_t target = base + move.QuadPart;
        // A target before the start is refused and the position stays. One past the end is
        // accepted, and the bytes grow only if a write follows.
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(target);
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override
    {
        if (newSize.QuadPart > kMaxSize)
            return STG_E_MEDIUMFULL;
        try {
            // Changes the size for the clones as well, and moves no stream's position.
            bytes_->resize(newSize.QuadPart);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        uint64_t size = bytes_->size();
        // Cut to what is left, so a huge count copies the rest of the stream. The result fits the
        // ULONG cast below, because Write and SetSize keep the size within kMaxSize.
        uint64_t available = position_ >= size ? 0 : std::min<uint64_t>(count.QuadPart, size - position_);
        ULONG done = 0;
        HRESULT hr = available ? target->Write(bytes_->data() + position_, static_cast<ULONG>(available), &done) : S_OK;
        position_ += available;
        if (read)
            read->QuadPart = available;
        if (written)
            written->QuadPart = done;
        return hr;
    }

    // Writes go straight to the shared bytes, so Commit has nothing to flush, and Revert succeeds
    // without undoing anything.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* statistics, DWORD) override
    {
        if (!statistics)
            return STG_E_INVALIDPOINTER;
        // The name stays null whatever the flag asks for, so the caller has no string to free.
        std::memset(statistics, 0, sizeof(*statistics));
        statistics->type = STGTY_STREAM;
        statistics->cbSize.QuadPart = bytes_->size();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override
    {
        if (!copy)
            return STG_E_INVALIDPOINTER;
        auto* clone = new (std::nothrow) MemoryStream(bytes_);
        if (!clone)
            return E_OUTOFMEMORY;
        // The constructor starts at 0, so the position is carried over by hand; from here on the
        // two move independently.
        clone->position_ = position_;
        *copy = clone;
        return S_OK;
    }

private:
    // Starts at 1 for the creator, which is why CreateMemoryStream and Clone hand out the new
    // object without AddRef.
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<std::vector<unsigned char>> bytes_;
    uint64_t position_ = 0;
};

}  // namespace

namespace com {

HRESULT CreateMemoryStream(IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    // Covers both allocations; if the stream's own fails, the shared pointer frees the byte
    // vector.
    try {
        *stream = new MemoryStream(std::make_shared<std::vector<unsigned char>>());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

}  // namespace com

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL, LPSTREAM* stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    // Existing global memory is not supported: only a null handle is accepted, and it gives a new,
    // empty stream.
    if (memory)
        return E_INVALIDARG;
    return com::CreateMemoryStream(stream);
}
