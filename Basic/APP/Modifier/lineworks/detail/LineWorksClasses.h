// The classes of the LineWorks module: the registration table of all twelve (one row each, read by
// the class's DECLARE_REGISTRY line) and the coclasses built so far. A class is registered when
// the module's object map holds it.
#pragma once

#include <cstdint>
#include <memory>

#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "Basic/APP/Modifier/lineworks/detail/LineOperation.h"
#include "platform/com/AtlCom.h"

// One class's registration: ProgIDs, the default value of its keys and its threading model.
struct LineWorksClassRow {
    const char* name;
    const GUID* clsid;
    const char* progId;
    const char* versionIndependentProgId;
    const char* description;
    DWORD threading;
};

// X(class, threading model). The line applier, which takes no lock, is registered
// apartment-threaded (it aggregates the free-threaded marshaler all the same); every other class
// for both models.
#define LINEWORKS_REGISTRATION(X)          \
    X(LineStepper, THREADFLAGS_BOTH)       \
    X(LineSetter, THREADFLAGS_BOTH)        \
    X(LineCopier, THREADFLAGS_BOTH)        \
    X(LineShifter, THREADFLAGS_BOTH)       \
    X(LineFlipper, THREADFLAGS_BOTH)       \
    X(LutApplierLUT, THREADFLAGS_BOTH)     \
    X(LutApplierLUTToLUT, THREADFLAGS_BOTH) \
    X(LutApplierTrcToLUT, THREADFLAGS_BOTH) \
    X(ChannelSplitter, THREADFLAGS_BOTH)   \
    X(LineApplier, THREADFLAGS_APARTMENT)  \
    X(HistogramAnalyzer, THREADFLAGS_BOTH) \
    X(TRCHistogramAnalyzer, THREADFLAGS_BOTH)

#define LINEWORKS_CLASS_ROW(name, flags)                                                                        \
    inline constexpr LineWorksClassRow kLineWorksRow_##name{#name, &CLSID_##name, "LineWorks." #name ".1",        \
                                                            "LineWorks." #name, #name " Class", flags};
LINEWORKS_REGISTRATION(LINEWORKS_CLASS_ROW)
#undef LINEWORKS_CLASS_ROW

#define LINEWORKS_CLASS_ENTRY(name, flags) kLineWorksRow_##name,
inline constexpr LineWorksClassRow kLineWorksClasses[] = {LINEWORKS_REGISTRATION(LINEWORKS_CLASS_ENTRY)};
#undef LINEWORKS_CLASS_ENTRY

// The registration of class `cls` from its row of the table.
#define LINEWORKS_DECLARE_REGISTRY(cls, name)                                                            \
    DECLARE_REGISTRY(cls, kLineWorksRow_##name.progId, kLineWorksRow_##name.versionIndependentProgId, \
                     kLineWorksRow_##name.description, kLineWorksRow_##name.threading)

// Reads a line pixel by pixel or run by run. No lock; aggregates the free-threaded marshaler.
class ATL_NO_VTABLE CLineStepper : public CLineOperationObject<CLineStepper, ILineStepper>,
                                   public CComCoClass<CLineStepper, &CLSID_LineStepper> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLineStepper, LineStepper)
    BEGIN_COM_MAP(CLineStepper)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILineStepper, 0, QueryOperation)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    CLineStepper() noexcept : CLineOperationObject(false) {}
    HRESULT FinalConstruct() { return AggregateMarshaler(); }
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Sets a cyclic range of a line to one colour.
class ATL_NO_VTABLE CLineSetter : public CLineOperationObject<CLineSetter, ILineSetter>,
                                  public CComCoClass<CLineSetter, &CLSID_LineSetter> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLineSetter, LineSetter)
    BEGIN_COM_MAP(CLineSetter)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILineSetter, 0, QueryOperation)
    END_COM_MAP()

    CLineSetter() noexcept : CLineOperationObject(true) {}
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Shifts every pixel of a line by 8 bits.
class ATL_NO_VTABLE CLineShifter : public CLineOperationObject<CLineShifter, ILineShifter>,
                                   public CComCoClass<CLineShifter, &CLSID_LineShifter> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLineShifter, LineShifter)
    BEGIN_COM_MAP(CLineShifter)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILineShifter, 0, QueryOperation)
    END_COM_MAP()

    CLineShifter() noexcept : CLineOperationObject(true) {}
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Mirrors a row into another line.
class ATL_NO_VTABLE CLineFlipper : public CLineOperationObject<CLineFlipper, ILineFlipper>,
                                   public CComCoClass<CLineFlipper, &CLSID_LineFlipper> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLineFlipper, LineFlipper)
    BEGIN_COM_MAP(CLineFlipper)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILineFlipper, 0, QueryOperation)
    END_COM_MAP()

    CLineFlipper() noexcept : CLineOperationObject(true) {}
    // Builds the scratch lines of the compressed types; their failure fails Create, and the
    // object keeps the inner object it had.
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Copies cyclically between lines. No inner object: the pixmap type only says whether the
// destination is made compressed (types 1, 3, 5) or expanded (any other) before the copy.
class ATL_NO_VTABLE CLineCopier : public CLineOperationRoot,
                                  public IOmbraCreate,
                                  public ILineCopier,
                                  public CComCoClass<CLineCopier, &CLSID_LineCopier> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLineCopier, LineCopier)
    BEGIN_COM_MAP(CLineCopier)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(ILineCopier)
    END_COM_MAP()

    CLineCopier() noexcept : CLineOperationRoot(true) {}
    IUnknown* OuterUnknown() override { return GetUnknown(); }

    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLineData, int u_inSrcStart, ILineData* u_pDstLineData,
                                 int u_inDstStart, int u_inPixels, _EOptimizeMode u_eOptimize) override;
    HRESULT STDMETHODCALLTYPE SetCompressed(char u_boCompressed) override;

private:
    bool m_boCompressed = false;
};

// Counts the pixel values of 8-bit and 12-bit lines into 64-bit counters.
class ATL_NO_VTABLE CHistogramAnalyzer : public CLineOperationObject<CHistogramAnalyzer, IHistogramAnalyzer>,
                                         public CComCoClass<CHistogramAnalyzer, &CLSID_HistogramAnalyzer> {
public:
    LINEWORKS_DECLARE_REGISTRY(CHistogramAnalyzer, HistogramAnalyzer)
    BEGIN_COM_MAP(CHistogramAnalyzer)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_IHistogramAnalyzer, 0, QueryOperation)
    END_COM_MAP()

    CHistogramAnalyzer() noexcept : CLineOperationObject(true) {}
    // Types 1 to 4 only.
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Counts the colours of 32-bit lines into 2^24 32-bit counters. No Create and no inner object;
// its own lock serves every call.
class ATL_NO_VTABLE CTRCHistogramAnalyzer : public CLineOperationRoot,
                                            public ITRCHistogramAnalyzer,
                                            public CComCoClass<CTRCHistogramAnalyzer, &CLSID_TRCHistogramAnalyzer> {
public:
    LINEWORKS_DECLARE_REGISTRY(CTRCHistogramAnalyzer, TRCHistogramAnalyzer)
    BEGIN_COM_MAP(CTRCHistogramAnalyzer)
    COM_INTERFACE_ENTRY(ITRCHistogramAnalyzer)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    CTRCHistogramAnalyzer() noexcept : CLineOperationRoot(true) {}
    IUnknown* OuterUnknown() override { return GetUnknown(); }

    HRESULT STDMETHODCALLTYPE Do(ILineData* u_pSrcLine, unsigned int* u_puiHistogram) override;
};

// Maps a stretch of a grey line through a table, and makes tables from gradation graphs.
class ATL_NO_VTABLE CLutApplierLUT : public CLineOperationObject<CLutApplierLUT, ILutApplierLUT>,
                                     public CComCoClass<CLutApplierLUT, &CLSID_LutApplierLUT> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLutApplierLUT, LutApplierLUT)
    BEGIN_COM_MAP(CLutApplierLUT)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILutApplierLUT, 0, QueryOperation)
    END_COM_MAP()

    CLutApplierLUT() noexcept : CLineOperationObject(true) {}
    // Types 1 to 4 only.
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Maps 32-bit values into a grey line through a table; two classes of the same behaviour.
class ATL_NO_VTABLE CLutApplierLUTToLUT : public CLineOperationObject<CLutApplierLUTToLUT, ILutApplierLUTToLUT>,
                                          public CComCoClass<CLutApplierLUTToLUT, &CLSID_LutApplierLUTToLUT> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLutApplierLUTToLUT, LutApplierLUTToLUT)
    BEGIN_COM_MAP(CLutApplierLUTToLUT)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILutApplierLUTToLUT, 0, QueryOperation)
    END_COM_MAP()

    CLutApplierLUTToLUT() noexcept : CLineOperationObject(true) {}
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

class ATL_NO_VTABLE CLutApplierTrcToLUT : public CLineOperationObject<CLutApplierTrcToLUT, ILutApplierTrcToLUT>,
                                          public CComCoClass<CLutApplierTrcToLUT, &CLSID_LutApplierTrcToLUT> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLutApplierTrcToLUT, LutApplierTrcToLUT)
    BEGIN_COM_MAP(CLutApplierTrcToLUT)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILutApplierTrcToLUT, 0, QueryOperation)
    END_COM_MAP()

    CLutApplierTrcToLUT() noexcept : CLineOperationObject(true) {}
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Makes one 8-bit or 12-bit separation from a colour line. Aggregates the free-threaded marshaler.
class ATL_NO_VTABLE CChannelSplitter : public CLineOperationObject<CChannelSplitter, IChannelSplitter>,
                                       public CComCoClass<CChannelSplitter, &CLSID_ChannelSplitter> {
public:
    LINEWORKS_DECLARE_REGISTRY(CChannelSplitter, ChannelSplitter)
    BEGIN_COM_MAP(CChannelSplitter)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_IChannelSplitter, 0, QueryOperation)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    CChannelSplitter() noexcept : CLineOperationObject(true) {}
    HRESULT FinalConstruct() { return AggregateMarshaler(); }
    // Types 1 to 4 only.
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};

// Paints into a line from a source or mask line through MathKit's kernels. No lock; aggregates the
// free-threaded marshaler.
class ATL_NO_VTABLE CLineApplier : public CLineOperationObject<CLineApplier, ILineApplier>,
                                   public CComCoClass<CLineApplier, &CLSID_LineApplier> {
public:
    LINEWORKS_DECLARE_REGISTRY(CLineApplier, LineApplier)
    BEGIN_COM_MAP(CLineApplier)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_ILineApplier, 0, QueryOperation)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    CLineApplier() noexcept : CLineOperationObject(false) {}
    HRESULT FinalConstruct() { return AggregateMarshaler(); }
    // Types 1 to 6; the inner object takes the kernel table of its unit.
    static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot* owner);
};
