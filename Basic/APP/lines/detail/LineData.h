// CLineData, the class LineData: a fixed set of pixel lines of one width (1, 2 or 4 bytes per
// pixel), created by CLSID and IOmbraCreate::Create with a LineDataCreateInfo, and handing out
// its lines through IQueryLine (and its first line through QueryInterface(ILineData)).
//
// All lines of one set are one block of CLineT objects, whose references count this object. A
// set that InitLines replaces is emptied (buffers freed) but kept until the object goes, so that
// pointers still held to its lines stay safe to call. The object aggregates the free-threaded
// marshaler and is registered for both threading models: its pointers, and those of its lines,
// are used from any thread. Create, QueryLine, QueryLines and InitLines hold the object's
// recursive lock; the reference count is atomic.
#pragma once

#include <memory>
#include <vector>

#include "Includes/OmbraItf.h"
#include "Includes/TDErrorImpl.h"
#include "Basic/APP/lines/detail/LineBase.h"
#include "platform/com/AtlCom.h"
#include "Basic/APP/lines/LineDataItf.h"

namespace lines_detail {

// The lines of one set: the table of line pointers and the block of line objects behind it.
class LineSet {
public:
    virtual ~LineSet() = default;
    int Count() const { return count_; }
    CLineBase* At(int index) const { return table_[index]; }
    // Frees every line's buffer and leaves the lines empty.
    void EmptyAll() noexcept
    {
        for (int i = 0; i < count_; ++i)
            table_[i]->Empty();
    }

protected:
    explicit LineSet(int count) : table_(new CLineBase*[count]), count_(count) {}

    std::unique_ptr<CLineBase*[]> table_;
    int count_;
};

// A set of `count` empty lines of the width, owned by `owner`; null for another width.
std::unique_ptr<LineSet> MakeLineSet(int bytesPerPixel, int count, IUnknown* owner);

}  // namespace lines_detail

class ATL_NO_VTABLE CLineData : public CComObjectRootEx<CComMultiThreadModel>,
                                public CComCoClass<CLineData, &CLSID_LineData>,
                                public ITDErrorImpl,
                                public IOmbraCreate,
                                public IQueryLine {
public:
    DECLARE_REGISTRY(CLineData, "Lines.LineData.1", "Lines.LineData", "LineData Class", THREADFLAGS_BOTH)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CLineData)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IQueryLine)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILineData, 0, QueryFirstLine)
    END_COM_MAP()

    CLineData();
    ~CLineData() override;

    // Aggregates the free-threaded marshaler; its failure fails the creation.
    HRESULT FinalConstruct();
    // Destroys the lines (with their buffers) and releases the marshaler.
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE QueryLine(ILineData** u_pvItf, int u_inIndex) override;
    HRESULT STDMETHODCALLTYPE QueryLines(ILineData** u_pvItf, int u_inStartIndex, int u_inNrOfLines) override;
    HRESULT STDMETHODCALLTYPE InitLines(int u_inStartIndex, int u_inNrOfLines, unsigned int u_uiUncompressedSize,
                                        char u_boCompressed) override;

private:
    // QueryInterface(ILineData): the first line, with a reference on the object; E_FAIL with
    // error 12 before Create.
    static HRESULT WINAPI QueryFirstLine(void* pThis, REFIID iid, void** object, DWORD_PTR);
    // Builds a new set of empty lines and makes it the object's, retiring the old one. Throws 6
    // for a width other than 1, 2, 4 or a count below 1, and 1 when memory runs out; the object
    // then keeps what it had. Runs under the lock.
    void BuildLines(int bytesPerPixel, int count);

    std::unique_ptr<lines_detail::LineSet> m_lines;
    std::vector<std::unique_ptr<lines_detail::LineSet>> m_retired;
    IUnknown* m_pUnkMarshaler = nullptr;
    int m_inNrOfLines = 0;
};
