// RecordingLine: an ILineData of some other module, for tests of what a line or a line operation
// does with the lines it is given (Swap, CopyFrom, CopyPart, CompressTo, UnCompressTo, Compare,
// the pieces of a copy). It holds a buffer, sizes, form and width as a line does and answers the
// calls one line makes on another (the getters and setters, GetBytesPerPixel, Expand, CopyFrom),
// Compress, Uncompress and FillLine on its own buffer, and CopyPart between expanded lines
// (clipped to both; E_NOTIMPL when either is compressed); every other method answers E_NOTIMPL.
// It logs the name and the numeric arguments of every call made on it in order, and fails a
// chosen method on demand with E_FAIL and an error record of its own (QueryInterface(ITDError)).
// One thread at a time; the buffer comes from the global operator new and is freed with the
// double.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "LinesFakes.h"
#include "platform/com/AtlBase.h"

namespace lines {

class RecordingLine : public ILineDataNotImpl, public ITDErrorImpl {
public:
    // A new empty line of the width (1, 2 or 4 bytes per pixel), held once by the result.
    static CComPtr<RecordingLine> Make(short bytesPerPixel);

    // The names of the calls made on the line since it was made or since ClearCalls.
    const std::vector<std::string>& Calls() const { return calls_; }
    // The numeric arguments of each call of Calls(), in order (a line argument as its address).
    const std::vector<std::vector<uint64_t>>& Arguments() const { return arguments_; }
    void ClearCalls() { calls_.clear(), arguments_.clear(); }
    // The next call of `method` fails: E_FAIL, with `error` in the line's record.
    void FailOn(std::string method, int error) { failOn_ = std::move(method), failError_ = error; }

    // Replaces the content: the units (also the alloc and used size), the pixel count and the form.
    template <class T>
    void Assign(const std::vector<T>& units, uint32_t pixels, bool compressed)
    {
        ::operator delete(buffer_);
        buffer_ = ::operator new(units.size() * sizeof(T));
        if (!units.empty())
            std::memcpy(buffer_, units.data(), units.size() * sizeof(T));
        alloc_ = used_ = uint32_t(units.size());
        length_ = pixels;
        compressed_ = compressed ? 1 : 0;
    }
    // The used units.
    template <class T>
    std::vector<T> Units() const
    {
        const T* units = static_cast<const T*>(buffer_);
        return units ? std::vector<T>(units, units + used_) : std::vector<T>();
    }
    void* Buffer() const { return buffer_; }
    uint32_t AllocSize() const { return alloc_; }
    uint32_t UsedSize() const { return used_; }
    uint32_t Length() const { return length_; }
    bool Compressed() const { return compressed_ != 0; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetLine(void** u_ppvLineBuffer) override;
    HRESULT STDMETHODCALLTYPE SetLine(void* u_pvLineBuffer) override;
    HRESULT STDMETHODCALLTYPE CopyFrom(ILineData* u_pLine) override;
    HRESULT STDMETHODCALLTYPE CopyPart(unsigned int u_uiStartFrom, ILineData* u_pLine, unsigned int u_uiStartTo,
                                       unsigned int u_uiSize, _EOptimizeMode uOptimize) override;
    HRESULT STDMETHODCALLTYPE Compress() override;
    HRESULT STDMETHODCALLTYPE Uncompress() override;
    HRESULT STDMETHODCALLTYPE FillLine(unsigned int u_uiCouir) override;
    HRESULT STDMETHODCALLTYPE GetAllocSize(unsigned int* pVal) override;
    HRESULT STDMETHODCALLTYPE GetUsedSize(unsigned int* pVal) override;
    HRESULT STDMETHODCALLTYPE GetUncompressedSize(unsigned int* pVal) override;
    HRESULT STDMETHODCALLTYPE IsCompressed(char* pVal) override;
    HRESULT STDMETHODCALLTYPE GetBytesPerPixel(short* pVal) override;
    HRESULT STDMETHODCALLTYPE Expand(unsigned int u_uiNewSize, char u_boKeepData, char u_boAlways) override;
    HRESULT STDMETHODCALLTYPE SetAllocSize(unsigned int u_uiAllocSize) override;
    HRESULT STDMETHODCALLTYPE SetUsedSize(unsigned int u_uiUsedSize) override;
    HRESULT STDMETHODCALLTYPE SetUncompressedSize(unsigned int u_uiUncompressedSize) override;
    HRESULT STDMETHODCALLTYPE SetCompressed(char u_boCompressed) override;

private:
    explicit RecordingLine(short bytesPerPixel) : width_(bytesPerPixel) {}
    ~RecordingLine() override;

    // Logs the call; true when it is to fail (the record is then set).
    bool Fails(const char* method, std::vector<uint64_t> arguments = {});
    // The buffer replaced by one of `units` units (contents not kept).
    void Reallocate(uint32_t units);
    template <class T>
    HRESULT CompressAs();
    template <class T>
    HRESULT UncompressAs();

    std::vector<std::string> calls_;
    std::vector<std::vector<uint64_t>> arguments_;
    std::string failOn_;
    int failError_ = 0;
    uint32_t refs_ = 0;
    short width_;
    void* buffer_ = nullptr;
    uint32_t alloc_ = 0;
    uint32_t used_ = 0;
    uint32_t length_ = 0;
    char compressed_ = 0;
};

}  // namespace lines
