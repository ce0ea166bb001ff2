/*
 * Forwards flat method calls to the sub-objects of one wrapped pattern. SetData stores the
 * pattern; later calls reach it through Pattern(), fetch the raw data, comments, colour info,
 * screen info or model container they need, and raise a failed step as an exception inside the
 * PROXY_BODY lambda. Two image models are kept between calls, one for a screen and one for the
 * picture: reading selects them, writing and discarding work on what is selected, and SetData
 * drops both. The last two methods build task-allocator buffers that pass to the caller.
 */
#include "PlugIns/Import/ImportKit/PatternProxy.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/OutputParamItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMem.h"
#include "platform/overviewrenderer/OverviewRendererItf.h"

namespace {

// Side in pixels of the square overview of one screen. At one byte per pixel its buffer takes 150
// * 150 = 22500 bytes.
constexpr int kOverviewSide = 150;
constexpr unsigned int kOverviewBytes = kOverviewSide * kOverviewSide;

// Throws a pointer to a heap object, so a handler has to catch a pointer, not a reference. The
// file name is taken here and the line from the caller, which is why each check passes its own
// __LINE__.
[[noreturn]] void Fail(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// For objects the proxy depends on: a missing pattern, model or sub-object ends the call with
// OMBRA_E_EXCEPTION. A null pointer from the caller is reported differently, by NeedOut.
template <class T>
void Need(T* pointer, int line)
{
    if (!pointer)
        Fail(OMBRA_E_EXCEPTION, line);
}

// For the caller's output pointers, tested before the proxy itself writes through them; null ends
// the call with OMBRA_E_NULLPOINTER.
template <class T>
void NeedOut(T* pointer, int line)
{
    if (!pointer)
        Fail(OMBRA_E_NULLPOINTER, line);
}

// A task-allocator buffer that is freed unless it is handed out.
struct TaskBuffer {
    // Null, or memory from CoTaskMemAlloc. CoTaskMemFree accepts null, so the destructor needs no
    // test. The struct must not be copied, since both copies would free the same block.
    void* p = nullptr;
    ~TaskBuffer() { CoTaskMemFree(p); }
    // Clears the pointer before handing it out, so the destructor then frees nothing and the
    // receiver owns the memory. Call it as the last step, when nothing after it can throw.
    void* Release()
    {
        void* out = p;
        p = nullptr;
        return out;
    }
};

}  // namespace

// Runs a method's body as a lambda that captures by reference; the method returns what
// OmbraMethodBody returns. A plain return inside the block therefore leaves only the lambda and
// carries no HRESULT. The macro is variadic so that commas outside parentheses do not break the
// body into separate macro arguments.
#define PROXY_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] { __VA_ARGS__ })

// Releases the models before the pattern they were fetched from. Left to the members' own
// destructors, the order would follow from the order of their declaration.
CPatternProxy::~CPatternProxy()
{
    m_pPictureModel.Release();
    m_pScreenModel.Release();
    m_pPattern.Release();
}

// ---- sub-objects

IPattern* CPatternProxy::Pattern() const
{
    // Fails until SetData has stored a pattern, and again after SetData(0). The returned pointer
    // is lent: the proxy keeps the reference, so callers must not release it.
    Need(m_pPattern.p, __LINE__);
    return m_pPattern;
}

namespace {

// A sub-object from one of the pattern's getters, checked, and never null.
template <class Itf, class Getter>
CComPtr<Itf> SubObject(IPattern* pattern, Getter getter)
{
    // The getter writes straight into the smart pointer, so the reference is released on each way
    // out, exceptions included. Two outcomes end the call: a failed HRESULT, raised with the
    // pattern as its source, and success with a null object, raised as OMBRA_E_EXCEPTION. Callers
    // can use the result without a test.
    CComPtr<Itf> object;
    ThrowIfFailed(getter(&object), pattern);
    Need(object.p, __LINE__);
    return object;
}

}  // namespace

// Like the other sub-object accessors below, this asks the pattern anew at each use and stores
// nothing in the proxy. After SetData the next call thus works on the new pattern, with nothing to
// invalidate here.
CComPtr<IRawData> CPatternProxy::RawData() const
{
    IPattern* pattern = Pattern();
    return SubObject<IRawData>(pattern, [&](IRawData** out) { return pattern->GetRawData(out); });
}

CComPtr<IComments> CPatternProxy::Comments() const
{
    IPattern* pattern = Pattern();
    return SubObject<IComments>(pattern, [&](IComments** out) { return pattern->GetComments(out); });
}

CComPtr<IColorInfo> CPatternProxy::ColorInfo() const
{
    IPattern* pattern = Pattern();
    return SubObject<IColorInfo>(pattern, [&](IColorInfo** out) { return pattern->GetColorInfo(out); });
}

CComPtr<IScreenInfo> CPatternProxy::ScreenInfo() const
{
    IPattern* pattern = Pattern();
    return SubObject<IScreenInfo>(pattern, [&](IScreenInfo** out) { return pattern->GetScreenInfo(out); });
}

// The proxy works on container 0 of the pattern throughout; both the screen models and the picture
// model come from it.
CComPtr<IImageModelContainer> CPatternProxy::Container() const
{
    IPattern* pattern = Pattern();
    return SubObject<IImageModelContainer>(
        pattern, [&](IImageModelContainer** out) { return pattern->GetImageModelContainer(0, out); });
}

// The count itself serves as the number of the last screen, so with 6 screens the last one is 6,
// not 5. An empty container gives 0.
USHORT CPatternProxy::LastScreenOf(IImageModelContainer* container)
{
    USHORT screens = 0;
    ThrowIfFailed(container->GetNrOfScreens(&screens, 0), container);
    return screens;
}

// Resolves the 16-bit "last screen" value: with 8 screens 0xFFFF becomes 8, while 3 stays 3. No
// range check is made on other numbers. The container is fetched in either case, so a pattern that
// yields none fails here even for an ordinary number.
USHORT CPatternProxy::Screen16(unsigned short screenNr) const
{
    const CComPtr<IImageModelContainer> container = Container();
    return screenNr == 0xFFFF ? LastScreenOf(container) : screenNr;
}

// The 32-bit form of the rule. Methods with an int parameter cast it first, so their -1 arrives as
// 0xFFFFFFFF and means the last screen. The value 0xFFFF has no special meaning here and passes
// through as 65535. Other values are cut to 16 bits.
USHORT CPatternProxy::Screen32(unsigned int screenNr) const
{
    const CComPtr<IImageModelContainer> container = Container();
    return screenNr == 0xFFFFFFFFu ? LastScreenOf(container) : static_cast<USHORT>(screenNr);
}

// Colourway -1 stands for the header the pattern itself returns; any other number is looked up
// through the colour info. Either way the header is non-null on return.
CComPtr<IColorwayHeader> CPatternProxy::Header(short colorwayNr) const
{
    CComPtr<IColorwayHeader> header;
    if (colorwayNr == -1) {
        IPattern* pattern = Pattern();
        ThrowIfFailed(pattern->GetColorwayHeader(&header), pattern);
    } else {
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->GetColorwayHeader(static_cast<USHORT>(colorwayNr), &header), colorInfo);
    }
    Need(header.p, __LINE__);
    return header;
}

// Finds the output parameters that belong to the screen's device. A screen whose device is not a
// plotter, engraver or exposer has no such set and gives null, which is not an error: callers have
// to test the result. Failed calls throw.
CComPtr<IOutputParam> CPatternProxy::OutputSetOf(IScreenInfo* screenInfo, USHORT screenNr)
{
    _OutputDevice device{};
    ThrowIfFailed(screenInfo->GetDevice(screenNr, &device), screenInfo);
    CComPtr<IOutputParam> set;
    // Switched as an int, so a device value outside the listed ones simply reaches the default and
    // leaves the set null.
    switch (static_cast<int>(device)) {
    case DevicePlotter: ThrowIfFailed(screenInfo->GetPlotter(screenNr, &set), screenInfo); break;
    case DeviceEngraver: ThrowIfFailed(screenInfo->GetEngraver(screenNr, &set), screenInfo); break;
    case DeviceExposer: ThrowIfFailed(screenInfo->GetExposer(screenNr, &set), screenInfo); break;
    default: break;
    }
    return set;
}

// Makes the given screen's model the current one for line access. Repeated calls for the same
// screen return at once, which matters because the line readers come through here on each call.
// The order is deliberate in effect: the position is looked up first, so a failure there leaves
// the former model selected, and only then is the old model dropped and the new one fetched.
void CPatternProxy::SelectScreenModel(unsigned short screenNr)
{
    // The key is the number as asked for, not the resolved one: 0xFFFF is kept as -1, so asking
    // for the last screen and asking for it by its number count as different selections. The key
    // -2 means no model, but 0xFFFE also turns into -2, so the pointer has to be tested as well.
    const short key = static_cast<short>(screenNr);
    if (key == m_shModelScreenNr && m_pScreenModel)
        return;
    const CComPtr<IScreenInfo> screenInfo = ScreenInfo();
    const CComPtr<IImageModelContainer> container = Container();
    const USHORT screen = screenNr == 0xFFFF ? LastScreenOf(container) : screenNr;
    short index = -1;
    ThrowIfFailed(screenInfo->GetImageModelPosition(screen, 0, &index), screenInfo);
    // A failed fetch leaves no model and no key, so the next call fetches again.
    m_pScreenModel.Release();
    m_shModelScreenNr = -2;
    // Fetched into a local and checked before it is stored; the key is set last, so a valid key is
    // never paired with a missing model.
    CComPtr<IImageModel> model;
    ThrowIfFailed(container->GetImageModel(&model, static_cast<USHORT>(index)), container);
    Need(model.p, __LINE__);
    m_pScreenModel = model;
    m_shModelScreenNr = key;
}

// Unlike SelectScreenModel, this fetches nothing. It fails with OMBRA_E_EXCEPTION when no screen
// has been selected since the last SetData.
IImageModel* CPatternProxy::ScreenModel() const
{
    Need(m_pScreenModel.p, __LINE__);
    return m_pScreenModel;
}

// The picture's counterpart: only ReadPictureLines fills the model, so this fails until that has
// succeeded for the current pattern.
IImageModel* CPatternProxy::PictureModel() const
{
    Need(m_pPictureModel.p, __LINE__);
    return m_pPictureModel;
}

// ---- the wrapped pattern

HRESULT CPatternProxy::SetData(UINT_PTR u_uiData)
{
    // Both cached models belong to the pattern being replaced. If they stayed, a read of the same
    // screen number would find its key unchanged and deliver lines of the old pattern. Passing 0
    // is accepted and clears the proxy; calls that need a pattern then fail in Pattern().
    m_shModelScreenNr = -2;
    m_pScreenModel.Release();
    m_pPictureModel.Release();
    // The new pattern is referenced before the old one goes, so that setting the same one is safe.
    m_pPattern = reinterpret_cast<IPattern*>(u_uiData);
    return S_OK;
}

// Returns the stored pointer without adding a reference, so the caller must not release it and has
// to add its own reference to keep it beyond the next SetData. It is null, with no error, when no
// pattern is set. The unsigned int type merely carries the address.
HRESULT CPatternProxy::GetData(unsigned int** u_ppuiData)
{
    return PROXY_BODY({
        NeedOut(u_ppuiData, __LINE__);
        *u_ppuiData = reinterpret_cast<unsigned int*>(m_pPattern.p);
    });
}

// ---- size, drop and resolution

HRESULT CPatternProxy::SetAllPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_doubleDrop,
                                   _EDropKind u_eDropKind, double u_dbResX, double u_dbResY)
{
    return PROXY_BODY({
        const CComPtr<IRawData> raw = RawData();
        ThrowIfFailed(raw->SetAllPixel(u_uiWidth, u_uiHeight, u_doubleDrop, u_eDropKind, u_dbResX, u_dbResY), raw);
    });
}

// Six separate reads in a fixed order; the first that fails ends the call. Outputs read before it
// are already filled, so on failure the caller should disregard the whole set.
HRESULT CPatternProxy::GetAllPixel(unsigned int* u_uiWidth, unsigned int* u_uiHeight, double* u_doubleDrop,
                                   _EDropKind* u_eDropKind, double* u_dbResX, double* u_dbResY)
{
    return PROXY_BODY({
        const CComPtr<IRawData> raw = RawData();
        ThrowIfFailed(raw->GetWidthPixel(u_uiWidth), raw);
        ThrowIfFailed(raw->GetHeightPixel(u_uiHeight), raw);
        ThrowIfFailed(raw->GetDropmm(u_doubleDrop), raw);
        ThrowIfFailed(raw->GetDropKind(u_eDropKind), raw);
        ThrowIfFailed(raw->GetResX(u_dbResX), raw);
        ThrowIfFailed(raw->GetResY(u_dbResY), raw);
    });
}

// The short form of SetAllPixel, with the kind of drop fixed to DropKind_Side. A design with
// another kind has to be set through SetAllPixel.
HRESULT CPatternProxy::SetPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbDrop, double u_dbResX,
                                double u_dbResY)
{
    return PROXY_BODY({
        const CComPtr<IRawData> raw = RawData();
        ThrowIfFailed(raw->SetAllPixel(u_uiWidth, u_uiHeight, u_dbDrop, DropKind_Side, u_dbResX, u_dbResY), raw);
    });
}

HRESULT CPatternProxy::GetProjectID(GUID* u_pguidID)
{
    return PROXY_BODY({
        const CComPtr<IRawData> raw = RawData();
        ThrowIfFailed(raw->GetProjectIdentification(u_pguidID), raw);
    });
}

HRESULT CPatternProxy::SetProjectID(GUID u_guidID)
{
    return PROXY_BODY({
        const CComPtr<IRawData> raw = RawData();
        ThrowIfFailed(raw->SetProjectIdentification(u_guidID), raw);
    });
}

// ---- the design texts: every comments call is checked like any other step, so that a text
// that was not stored or read is not reported as done.

#define PROXY_TEXT(Method, Type)                                          \
    HRESULT CPatternProxy::Method(Type text)                              \
    {                                                                     \
        return PROXY_BODY({                                               \
            const CComPtr<IComments> comments = Comments();               \
            ThrowIfFailed(comments->Method(text), comments);              \
        });                                                               \
    }

// One name serves for both sides: PROXY_TEXT(SetCustomer, BSTR) defines the proxy's SetCustomer,
// which calls SetCustomer of the comments with the same argument. A further text can be added here
// only if IComments has a method of that very name. The string pointers pass through unchanged.
PROXY_TEXT(GetRemarks, BSTR*)
PROXY_TEXT(SetRemarks, BSTR)
PROXY_TEXT(GetCustomer, BSTR*)
PROXY_TEXT(SetCustomer, BSTR)
PROXY_TEXT(GetDate, BSTR*)
PROXY_TEXT(SetDate, BSTR)
PROXY_TEXT(GetDesign, BSTR*)
PROXY_TEXT(SetDesign, BSTR)
PROXY_TEXT(GetChartRemarks, BSTR*)
PROXY_TEXT(SetChartRemarks, BSTR)
PROXY_TEXT(GetOrder, BSTR*)
PROXY_TEXT(SetOrder, BSTR)

// ---- fixed answers

HRESULT CPatternProxy::GetStartPixelValue(unsigned int, unsigned int* u_uipStartPixel)
{
    // Needs no pattern. The start pixel is 0 for any input, and a null output pointer is tolerated
    // here instead of being reported.
    if (u_uipStartPixel)
        *u_uipStartPixel = 0;
    return S_OK;
}

// Accepts any values and does nothing with them; success here says nothing about the pattern.
HRESULT CPatternProxy::DensityToPixelValue(unsigned int, unsigned short)
{
    return S_OK;
}

// Succeeds without touching the pattern, so the colourways keep their order.
HRESULT CPatternProxy::SortColorways()
{
    return S_OK;
}

// ---- screen info, by screen number

// A setter whose screen number follows the last-screen rule.
#define PROXY_SCREEN_SET(Method, Target, Type)                            \
    HRESULT CPatternProxy::Method(unsigned short screenNr, Type value)    \
    {                                                                     \
        return PROXY_BODY({                                               \
            const USHORT screen = Screen16(screenNr);                     \
            const CComPtr<IScreenInfo> info = ScreenInfo();               \
            ThrowIfFailed(info->Target(screen, value), info);             \
        });                                                               \
    }
// A call that takes the caller's screen number unchanged.
#define PROXY_SCREEN_PLAIN(Method, Target, Type)                          \
    HRESULT CPatternProxy::Method(unsigned short screenNr, Type value)    \
    {                                                                     \
        return PROXY_BODY({                                               \
            const CComPtr<IScreenInfo> info = ScreenInfo();               \
            ThrowIfFailed(info->Target(screenNr, value), info);           \
        });                                                               \
    }

// Which macro a line uses decides what 0xFFFF means. With 6 screens, SetOutputWidth(0xFFFF, v)
// sets screen 6, whereas GetOutputWidth(0xFFFF, p) hands 65535 on to the screen info. The form
// does not follow from Set or Get in the name: GetOutputDrop resolves the last screen, while
// SetOpenArea and the start position setters do not. The second argument is the screen info's own
// method name, which differs in places, as with GetRasterCorr and GetRasterCorrection.
PROXY_SCREEN_SET(SetDevice, SetDevice, _OutputDevice)
PROXY_SCREEN_SET(SetOutputRepeatsInCircumference, SetOutputRepeatsInCircumference, unsigned int)
PROXY_SCREEN_PLAIN(GetOutputRepeatsInCircumference, GetOutputRepeatsInCircumference, unsigned int*)
PROXY_SCREEN_SET(SetOutputCircumference, SetOutputCircumference, double)
PROXY_SCREEN_PLAIN(GetOutputCircumference, GetOutputCircumference, double*)
PROXY_SCREEN_SET(SetOutputRepeatWidth, SetOutputRepeatWidth, double)
PROXY_SCREEN_PLAIN(GetOutputRepeatWidth, GetOutputRepeatWidth, double*)
PROXY_SCREEN_SET(SetOutputRepeatHeight, SetOutputRepeatHeight, double)
PROXY_SCREEN_PLAIN(GetOutputRepeatHeight, GetOutputRepeatHeight, double*)
PROXY_SCREEN_SET(SetOutputDrop, SetOutputDrop, double)
PROXY_SCREEN_SET(GetOutputDrop, GetOutputDrop, double*)
PROXY_SCREEN_SET(SetOutputPulseLength, SetOutputPulsLength, double)
PROXY_SCREEN_PLAIN(GetOutputPulseLength, GetOutputPulsLength, double*)
PROXY_SCREEN_SET(SetOutputVRes, SetOutputVRes, double)
PROXY_SCREEN_PLAIN(GetOutputVRes, GetOutputVRes, double*)
PROXY_SCREEN_SET(SetOutputHRes, SetOutputHRes, double)
PROXY_SCREEN_PLAIN(GetOutputHRes, GetOutputHRes, double*)
PROXY_SCREEN_SET(SetOutputWidth, SetOutputWidth, double)
PROXY_SCREEN_PLAIN(GetOutputWidth, GetOutputWidth, double*)
PROXY_SCREEN_SET(SetOutputHeight, SetOutputHeight, double)
PROXY_SCREEN_PLAIN(GetOutputHeight, GetOutputHeight, double*)
PROXY_SCREEN_SET(SetOutputStart, SetOutputStart, double)
PROXY_SCREEN_PLAIN(GetOutputStart, GetOutputStart, double*)
PROXY_SCREEN_SET(SetOutputSpeed, SetOutputSpeed, double)
PROXY_SCREEN_PLAIN(GetOutputSpeed, GetOutputSpeed, double*)
PROXY_SCREEN_SET(SetOutputPower, SetOutputPower, double)
PROXY_SCREEN_PLAIN(GetOutputPower, GetOutputPower, double*)
PROXY_SCREEN_SET(SetOutputFocus, SetOutputFocus, double)
PROXY_SCREEN_PLAIN(GetOutputFocus, GetOutputFocus, double*)
PROXY_SCREEN_SET(SetEngraverOutputMode, SetEngraverOutputMode, _EngraverMode)
PROXY_SCREEN_PLAIN(GetEngraverOutputMode, GetEngraverOutputMode, _EngraverMode*)
PROXY_SCREEN_SET(SetPlotterOutputMode, SetPlotterOutputMode, _PlotterMode)
PROXY_SCREEN_PLAIN(GetPlotterOutputMode, GetPlotterOutputMode, _PlotterMode*)
PROXY_SCREEN_SET(SetOutputTime, SetOutputTime, unsigned int)
PROXY_SCREEN_PLAIN(GetOutputTime, GetOutputTime, unsigned int*)
PROXY_SCREEN_PLAIN(SetOutputStartPositionX, SetOutputStartPositionX, double)
PROXY_SCREEN_PLAIN(GetOutputStartPositionX, GetOutputStartPositionX, double*)
PROXY_SCREEN_PLAIN(SetOutputStartPositionY, SetOutputStartPositionY, double)
PROXY_SCREEN_PLAIN(GetOutputStartPositionY, GetOutputStartPositionY, double*)
PROXY_SCREEN_PLAIN(GetRasterMode, GetRasterMode, _RasterMode*)
PROXY_SCREEN_PLAIN(GetRasterCorr, GetRasterCorrection, _RasterCorr*)
PROXY_SCREEN_PLAIN(GetRasterLevel, GetRasterLevel, double*)
PROXY_SCREEN_PLAIN(GetRasterAngle, GetRasterAngle, double*)
PROXY_SCREEN_PLAIN(GetRasterSize, GetRasterSize, double*)
PROXY_SCREEN_PLAIN(GetOpenArea, GetOpenArea, double*)
PROXY_SCREEN_PLAIN(SetOpenArea, SetOpenArea, double)
PROXY_SCREEN_PLAIN(GetScreenType, GetScreenType, _ScreenType*)
PROXY_SCREEN_PLAIN(GetMesh, GetMesh, unsigned int*)
PROXY_SCREEN_PLAIN(GetScreenName, GetName, BSTR*)
PROXY_SCREEN_SET(SetScreenName, SetName, BSTR)

HRESULT CPatternProxy::SetOutputable(char u_boValue, int u_inScreenNr)
{
    // The int is cast so that -1 becomes 0xFFFFFFFF, the value Screen32 takes for the last screen.
    return PROXY_BODY({
        const USHORT screen = Screen32(static_cast<unsigned int>(u_inScreenNr));
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetOutputable(screen, u_boValue), info);
    });
}

// The number is only cut to 16 bits; the last-screen rule of SetOutputable does not apply, so a
// caller has to name the screen.
HRESULT CPatternProxy::GetOutputable(unsigned int u_inScreenNr, unsigned short* u_bopOutputable)
{
    return PROXY_BODY({
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->GetOutputable(static_cast<USHORT>(u_inScreenNr), u_bopOutputable), info);
    });
}

// The count is stored in the output set of the screen's current device, so the device should be
// set before it. For a device without such a set the call succeeds and stores nothing.
HRESULT CPatternProxy::SetNrOfOutputs(unsigned int u_uiNrOfOutputs, int u_inScreenNr)
{
    return PROXY_BODY({
        const USHORT screen = Screen32(static_cast<unsigned int>(u_inScreenNr));
        const CComPtr<IScreenInfo> info = ScreenInfo();
        const CComPtr<IOutputParam> set = OutputSetOf(info, screen);
        if (set)
            ThrowIfFailed(set->SetNrOfOutputs(u_uiNrOfOutputs), set);
    });
}

// The output is zeroed first, so a screen whose device has no output set reports 0 with success.
// The screen number is taken as given, without the last-screen rule of SetNrOfOutputs.
HRESULT CPatternProxy::GetNrOfOutputs(unsigned int u_inScreenNr, unsigned int* u_puiNrOfOutputs)
{
    return PROXY_BODY({
        NeedOut(u_puiNrOfOutputs, __LINE__);
        *u_puiNrOfOutputs = 0;
        const CComPtr<IScreenInfo> info = ScreenInfo();
        const CComPtr<IOutputParam> set = OutputSetOf(info, static_cast<USHORT>(u_inScreenNr));
        if (set)
            ThrowIfFailed(set->GetNrOfOutputs(u_puiNrOfOutputs), set);
    });
}

// Neither of the two shade calls resolves a last screen; their number goes to the screen info cut
// to 16 bits.
HRESULT CPatternProxy::GetNrOfShades(unsigned int u_uiScreenNr, unsigned short* u_uspNumberOfShades)
{
    return PROXY_BODY({
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->GetNrOfShades(static_cast<USHORT>(u_uiScreenNr), u_uspNumberOfShades), info);
    });
}

HRESULT CPatternProxy::SetNrOfShades(unsigned int u_uiScreenNr, unsigned short u_usNumberOfShades)
{
    return PROXY_BODY({
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetNrOfShades(static_cast<USHORT>(u_uiScreenNr), u_usNumberOfShades), info);
    });
}

// Takes the number as it stands: -1 reaches the screen info as 65535, whereas SetProductionProcess
// turns -1 into the last screen.
HRESULT CPatternProxy::GetProductionProcess(BSTR* Name, int ScreenNr)
{
    return PROXY_BODY({
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->GetProductionName(static_cast<USHORT>(ScreenNr), Name), info);
    });
}

HRESULT CPatternProxy::SetProductionProcess(BSTR Name, int ScreenNr)
{
    return PROXY_BODY({
        const USHORT screen = Screen32(static_cast<unsigned int>(ScreenNr));
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetProductionName(screen, Name), info);
    });
}

// Here the getter follows the last-screen rule as well, so -1 reads back the same screen that
// SetPPApproved(value, -1) has set.
HRESULT CPatternProxy::GetPPApproved(char* boYesNo, int inScreenNr)
{
    return PROXY_BODY({
        const USHORT screen = Screen32(static_cast<unsigned int>(inScreenNr));
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->GetPPApproved(screen, boYesNo), info);
    });
}

HRESULT CPatternProxy::SetPPApproved(char boYesNo, int inScreenNr)
{
    return PROXY_BODY({
        const USHORT screen = Screen32(static_cast<unsigned int>(inScreenNr));
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetPPApproved(screen, boYesNo), info);
    });
}

// Stores all five raster values of a screen in one call; the list above offers only getters for
// them. To change one value, read the other four first and pass them back.
HRESULT CPatternProxy::SetRasterParameter(unsigned short u_usScreenNr, double u_dbAngle, double u_dbSize,
                                          _RasterMode u_eMode, _RasterCorr u_eCorrMode, double u_dbLevel)
{
    return PROXY_BODY({
        const USHORT screen = Screen16(u_usScreenNr);
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetRasterParameter(screen, u_dbAngle, u_dbSize, u_eMode, u_eCorrMode, u_dbLevel), info);
    });
}

// The screen info takes the size before the graph, the reverse of this method's own order.
// SetRasterGraph swaps them in the same way; keep that in mind when editing either call.
HRESULT CPatternProxy::GetRasterGraph(unsigned short u_usScreenNr, unsigned short** u_ppusRasterGraph, int* u_pinSize)
{
    return PROXY_BODY({
        const USHORT screen = Screen16(u_usScreenNr);
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->GetRasterGraph(screen, u_pinSize, u_ppusRasterGraph), info);
    });
}

HRESULT CPatternProxy::SetRasterGraph(unsigned short u_usScreenNr, unsigned short* u_ppusRasterGraph, int u_pinSize)
{
    return PROXY_BODY({
        const USHORT screen = Screen16(u_usScreenNr);
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetRasterGraph(screen, u_pinSize, u_ppusRasterGraph), info);
    });
}

// Type and mesh are set together, and the screen number goes through unchanged, without the
// last-screen rule.
HRESULT CPatternProxy::SetScreen(unsigned short u_usScreenNr, _ScreenType u_eScreenType, unsigned int u_uiMesh)
{
    return PROXY_BODY({
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailed(info->SetScreen(u_usScreenNr, u_eScreenType, u_uiMesh), info);
    });
}

// A failure is raised through the form without an interface, so the screen info is not passed
// along as the source as it is in the neighbouring methods.
HRESULT CPatternProxy::GetDevice(unsigned short u_usScreenNr, _OutputDevice* u_pOutputDevice)
{
    return PROXY_BODY({
        const CComPtr<IScreenInfo> info = ScreenInfo();
        ThrowIfFailedNoItf(info->GetDevice(u_usScreenNr, u_pOutputDevice));
    });
}

// ---- colourways

HRESULT CPatternProxy::GetNameOfColorway(unsigned short u_usNr, BSTR* u_pbstrName)
{
    // Looks the header up by number in the colour info directly. The parameter is unsigned and
    // there is no special value for the pattern's own header, as there is in Header().
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        CComPtr<IColorwayHeader> header;
        ThrowIfFailed(colorInfo->GetColorwayHeader(u_usNr, &header), colorInfo);
        Need(header.p, __LINE__);
        ThrowIfFailed(header->GetName(u_pbstrName), header);
    });
}

HRESULT CPatternProxy::SetNameOfColorway(unsigned short u_usNr, BSTR u_bstrName)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        CComPtr<IColorwayHeader> header;
        ThrowIfFailed(colorInfo->GetColorwayHeader(u_usNr, &header), colorInfo);
        Need(header.p, __LINE__);
        ThrowIfFailed(header->SetName(u_bstrName), header);
    });
}

// Works on a numbered colourway and bypasses Header(), so the -1 case does not exist here. Screen
// number and new position are both cut to 16 bits.
HRESULT CPatternProxy::ChangeSequence(unsigned int u_uiScreenNr, unsigned int u_uiNewPos, short u_shColorwayNr)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        CComPtr<IColorwayHeader> header;
        ThrowIfFailed(colorInfo->GetColorwayHeader(static_cast<USHORT>(u_shColorwayNr), &header), colorInfo);
        Need(header.p, __LINE__);
        ThrowIfFailed(header->ChangeSequence(static_cast<USHORT>(u_uiScreenNr), static_cast<USHORT>(u_uiNewPos), 1),
                      header);
    });
}

// Writes to colourway 0 whatever colourway is current. The array goes to SetSequenceInverse, so
// its entries are read in that method's sense; it has to hold u_usNrOfScreens values.
HRESULT CPatternProxy::SetSequence(unsigned short u_usNrOfScreens, unsigned short* u_pusSequence)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        CComPtr<IColorwayHeader> header;
        ThrowIfFailed(colorInfo->GetColorwayHeader(0, &header), colorInfo);
        Need(header.p, __LINE__);
        ThrowIfFailed(header->SetSequenceInverse(u_usNrOfScreens, u_pusSequence), header);
    });
}

// Goes through Header(), so -1 addresses the pattern's own header and other values a numbered
// colourway. GetBlotch and SetColorwayProperty choose in the same way.
HRESULT CPatternProxy::SetBlotch(char u_boBlotch, short u_shColorwayNr)
{
    return PROXY_BODY({
        const CComPtr<IColorwayHeader> header = Header(u_shColorwayNr);
        ThrowIfFailed(header->SetBlotch(u_boBlotch, 0), header);
    });
}

HRESULT CPatternProxy::GetBlotch(char* u_boBlotch, short u_shColorwayNr)
{
    return PROXY_BODY({
        const CComPtr<IColorwayHeader> header = Header(u_shColorwayNr);
        ThrowIfFailed(header->GetBlotch(u_boBlotch), header);
    });
}

// The last parameter is unnamed and has no effect; the header always gets 0 in its place.
HRESULT CPatternProxy::SetColorwayProperty(_EColorwayProperty u_Property, short u_shColorwayNr, char)
{
    return PROXY_BODY({
        const CComPtr<IColorwayHeader> header = Header(u_shColorwayNr);
        ThrowIfFailed(header->SetProperty(u_Property, 0), header);
    });
}

// The colour info sets a colour only in its current colourway, so the wanted one is made current,
// the colour set, and the former one put back. The screen number is resolved and the former
// colourway read before the switch, so a failure up to there needs no restoring.
HRESULT CPatternProxy::SetColor(unsigned int u_uiScreenNr, IBaseColor* u_pColor, short u_shColorwayNr)
{
    return PROXY_BODY({
        const USHORT screen = Screen32(u_uiScreenNr);
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        USHORT saved = 0;
        ThrowIfFailed(colorInfo->GetCurrentColorway(&saved), colorInfo);
        // The colourway is current only for this call: it is restored after a failure too, and
        // the first failure's record is the one reported.
        std::exception_ptr first;
        try {
            // The second argument is the update flag that SetCurrentColorway passes on from its
            // caller; 0 is used for this switch and for the switch back.
            ThrowIfFailed(colorInfo->SetCurrentColorway(static_cast<USHORT>(u_shColorwayNr), 0), colorInfo);
            ThrowIfFailed(colorInfo->SetColor(screen, u_pColor), colorInfo);
        } catch (...) {
            // Keeps whatever was thrown, pointers included, so that the restoring call below runs
            // before the exception travels on. If both fail, the restore's failure is dropped in
            // favour of this one.
            first = std::current_exception();
        }
        const HRESULT restored = colorInfo->SetCurrentColorway(saved, 0);
        if (first)
            std::rethrow_exception(first);
        ThrowIfFailed(restored, colorInfo);
    });
}

// Uses the same switch and restore as SetColor, but only for a numbered colourway: -1 reads the
// colour from the colourway that is current and leaves the setting alone. The screen number is cut
// to 16 bits without the last-screen rule.
HRESULT CPatternProxy::GetColor(unsigned int u_uiScreenNr, IBaseColor** u_ppColor, short u_shColorwayNr)
{
    return PROXY_BODY({
        IPattern* pattern = Pattern();
        const bool switchColorway = u_shColorwayNr != -1;
        CComPtr<IColorInfo> colorInfo;
        USHORT saved = 0;
        if (switchColorway) {
            colorInfo = ColorInfo();
            ThrowIfFailed(colorInfo->GetCurrentColorway(&saved), colorInfo);
        }
        std::exception_ptr first;
        try {
            // The switch has to precede GetColorwayColor, which takes no colourway number: the
            // colours are asked from the pattern while the wanted colourway is current.
            if (switchColorway)
                ThrowIfFailed(colorInfo->SetCurrentColorway(static_cast<USHORT>(u_shColorwayNr), 0), colorInfo);
            CComPtr<IColorwayColor> colors;
            ThrowIfFailed(pattern->GetColorwayColor(&colors), pattern);
            Need(colors.p, __LINE__);
            ThrowIfFailed(colors->GetColor(static_cast<USHORT>(u_uiScreenNr), u_ppColor), colors);
        } catch (...) {
            // With -1 nothing was switched, so restored is S_OK further down and the null
            // colorInfo is never called.
            first = std::current_exception();
        }
        const HRESULT restored = switchColorway ? colorInfo->SetCurrentColorway(saved, 0) : S_OK;
        if (first)
            std::rethrow_exception(first);
        ThrowIfFailed(restored, colorInfo);
    });
}

HRESULT CPatternProxy::GetNrOfColorways(unsigned short* pusNrOfColorways)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->GetNumberOfColorways(pusNrOfColorways), colorInfo);
    });
}

HRESULT CPatternProxy::AddColorway(BSTR u_bstrName)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->AddColorway(u_bstrName), colorInfo);
    });
}

// This count comes from the colour info, whereas the last-screen rule counts the screens in the
// model container. Code that compares the two is comparing answers of different objects.
HRESULT CPatternProxy::GetNrOfScreens(unsigned short* u_pusNrOfScreens)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->GetNumberOfScreens(0, u_pusNrOfScreens), colorInfo);
    });
}

// The caller chooses the halftone mode, colour and compress mode; the seven values between the
// colour and the compress mode are fixed here.
HRESULT CPatternProxy::AddScreen(IBaseColor* u_pColor, _EHalftoneMode u_eHalftoneMode, _ECompressMode u_eCompressMode)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->AddScreenAndForceCompressMode(u_eHalftoneMode, u_pColor, 0, 0, 1, 0, -1, 1, 0,
                                                               u_eCompressMode),
                      colorInfo);
    });
}

HRESULT CPatternProxy::GetCurrentColorway(unsigned short* pusNr)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->GetCurrentColorway(pusNr), colorInfo);
    });
}

// A lasting change, unlike the temporary switch in SetColor and GetColor: those two put back
// whatever this call has made current.
HRESULT CPatternProxy::SetCurrentColorway(unsigned short u_usNr, char u_boUpdate)
{
    return PROXY_BODY({
        const CComPtr<IColorInfo> colorInfo = ColorInfo();
        ThrowIfFailed(colorInfo->SetCurrentColorway(u_usNr, u_boUpdate), colorInfo);
    });
}

// ---- line access

HRESULT CPatternProxy::ReadLines(int u_inStartX, int u_inWidth, unsigned short u_ScreenNr, ILineData** u_ppLineArray)
{
    // Besides reading, this selects the screen whose model the next WriteLines and DiscardLines
    // will use. Here 0xFFFF means the last screen.
    return PROXY_BODY({
        SelectScreenModel(u_ScreenNr);
        ThrowIfFailed(m_pScreenModel->ReadLines(u_inStartX, u_inWidth, u_ppLineArray), m_pScreenModel);
    });
}

// Takes no screen number: the lines go to the model selected last. ReadLineBuffer and
// GetLineLengths change that selection too, so a call to either for another screen between
// ReadLines and WriteLines redirects the write.
HRESULT CPatternProxy::WriteLines(int u_inStartX, int u_inWidth)
{
    return PROXY_BODY({
        IImageModel* model = ScreenModel();
        ThrowIfFailed(model->WriteLines(u_inStartX, u_inWidth), model);
    });
}

// Gives up lines on the currently selected model, so it must run before another screen is
// selected. Without a selection it fails instead of choosing a screen.
HRESULT CPatternProxy::DiscardLines(int u_inStartX, int u_inWidth)
{
    return PROXY_BODY({
        IImageModel* model = ScreenModel();
        ThrowIfFailed(model->DiscardLines(u_inStartX, u_inWidth), model);
    });
}

HRESULT CPatternProxy::ReadLineBuffer(unsigned int u_uiLineNr, void* u_pvLineBuffer, unsigned int* u_puiLineLength,
                                      char u_boForceUncompress, unsigned short u_usScreenNr)
{
    // Selects the screen first, with the same effect on later writes as ReadLines. For many lines
    // of one screen only the first call fetches the model.
    return PROXY_BODY({
        SelectScreenModel(u_usScreenNr);
        ThrowIfFailed(m_pScreenModel->ReadLineBuffer(u_uiLineNr, u_pvLineBuffer, u_puiLineLength, u_boForceUncompress),
                      m_pScreenModel);
    });
}

HRESULT CPatternProxy::GetLineLengths(unsigned int u_uiFirstLine, unsigned int u_uiNrOfLines,
                                      unsigned int* u_puiLineLengths, char u_boForceUncompress,
                                      unsigned short u_usScreenNr)
{
    // Also changes the selected screen. The output array is the caller's and needs room for
    // u_uiNrOfLines entries.
    return PROXY_BODY({
        SelectScreenModel(u_usScreenNr);
        ThrowIfFailed(
            m_pScreenModel->GetLineLengths(u_uiFirstLine, u_uiNrOfLines, u_puiLineLengths, u_boForceUncompress),
            m_pScreenModel);
    });
}

HRESULT CPatternProxy::ReadPictureLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray)
{
    return PROXY_BODY({
        if (!m_pPictureModel) {
            // Only the first read after SetData looks the picture up; later ones reuse the model.
            // Screen and picture models are held apart, so reading picture lines does not disturb
            // the selected screen.
            const CComPtr<IImageModelContainer> container = Container();
            USHORT position = 0xFFFF;
            ThrowIfFailed(container->GetPicturePosition(&position), container);
            // Held in a local until it has been checked, so that a failed fetch leaves the member
            // empty and the next read tries again.
            CComPtr<IImageModel> model;
            ThrowIfFailed(container->GetImageModel(&model, position), container);
            Need(model.p, __LINE__);
            m_pPictureModel = model;
        }
        ThrowIfFailed(m_pPictureModel->ReadLines(u_inStartX, u_inWidth, u_ppLineArray), m_pPictureModel);
    });
}

// Needs an earlier successful ReadPictureLines on this pattern; nothing is fetched here, and
// without the model the call fails with OMBRA_E_EXCEPTION. DiscardPictureLines has the same
// condition.
HRESULT CPatternProxy::WritePictureLines(int u_inStartX, int u_inWidth)
{
    return PROXY_BODY({
        IImageModel* model = PictureModel();
        ThrowIfFailed(model->WriteLines(u_inStartX, u_inWidth), model);
    });
}

HRESULT CPatternProxy::DiscardPictureLines(int u_inStartX, int u_inWidth)
{
    return PROXY_BODY({
        IImageModel* model = PictureModel();
        ThrowIfFailed(model->DiscardLines(u_inStartX, u_inWidth), model);
    });
}

// ---- models and the picture

HRESULT CPatternProxy::RemovePicture()
{
    // Counts first, so that a pattern without a picture is a success with nothing to do, and
    // RemovePicture is called only when there is one.
    return PROXY_BODY({
        const CComPtr<IImageModelContainer> container = Container();
        USHORT pictures = 0;
        ThrowIfFailed(container->GetNrOfPictures(&pictures, 0), container);
        if (pictures > 0)
            ThrowIfFailed(container->RemovePicture(), container);
    });
}

HRESULT CPatternProxy::IsModelDeleted(unsigned short u_usModelNr, char* u_pboYesNo)
{
    return PROXY_BODY({
        IPattern* pattern = Pattern();
        ThrowIfFailed(pattern->IsModelDeleted(0, u_usModelNr, u_pboYesNo), pattern);
    });
}

HRESULT CPatternProxy::IsModelSelected(unsigned short u_usModelNr, char* u_pboYesNo)
{
    // Reduces the pattern's select status to a flag: only SelectStatus_On gives 1, any other
    // status gives 0. The output is written after the query has succeeded, so a failure leaves it
    // as it was.
    return PROXY_BODY({
        NeedOut(u_pboYesNo, __LINE__);
        IPattern* pattern = Pattern();
        _ESelectStatus status{};
        ThrowIfFailed(pattern->IsModelSelected(0, u_usModelNr, &status), pattern);
        *u_pboYesNo = status == SelectStatus_On ? 1 : 0;
    });
}

HRESULT CPatternProxy::GetPixmapType(unsigned short u_usScreenNr, _EPixmapType* u_pePixmapType)
{
    // Here 0xFFFF means the picture, not the last screen as elsewhere in this class. Both branches
    // end in a model index, and a negative one means there is no model: the block is then left
    // without an error and the caller's output stays unwritten, so callers should initialise it.
    return PROXY_BODY({
        int index = -1;
        CComPtr<IImageModelContainer> container;
        if (u_usScreenNr == 0xFFFF) {
            container = Container();
            USHORT position = 0xFFFF;
            ThrowIfFailed(container->GetPicturePosition(&position), container);
            // 0xFFFF is the container's answer for a package without picture.
            index = position == 0xFFFF ? -1 : position;
        } else {
            const CComPtr<IScreenInfo> info = ScreenInfo();
            short position = -1;
            ThrowIfFailed(info->GetImageModelPosition(u_usScreenNr, 0, &position), info);
            // The index is an int so that it can hold both answers: the picture's unsigned
            // position, up to 65534, and the screen's signed one, where a negative value means
            // none.
            index = position;
            container = Container();
        }
        if (index < 0)
            return;
        CComPtr<IImageModel> model;
        ThrowIfFailed(container->GetImageModel(&model, static_cast<USHORT>(index)), container);
        Need(model.p, __LINE__);
        ThrowIfFailed(model->GetPixmapType(u_pePixmapType), model);
    });
}

// Takes a position in the container, not a screen number. Callers that know only the screen need
// its model position first, as GetPixmapType obtains it from the screen info.
HRESULT CPatternProxy::GetModelType(unsigned short u_usModelNr, _EModelType* u_peModelType)
{
    return PROXY_BODY({
        const CComPtr<IImageModelContainer> container = Container();
        CComPtr<IImageModel> model;
        ThrowIfFailed(container->GetImageModel(&model, u_usModelNr), container);
        Need(model.p, __LINE__);
        ThrowIfFailed(model->GetModelType(u_peModelType), model);
    });
}

HRESULT CPatternProxy::SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate)
{
    return PROXY_BODY({
        IPattern* pattern = Pattern();
        ThrowIfFailed(pattern->SetBlendOpacity(u_usOpacity, u_boUpdate), pattern);
    });
}

// ---- overviews

HRESULT CPatternProxy::GetOverviewTRC(unsigned int* u_puiSize, unsigned int** ppOverview)
{
    // The pattern's own overview object supplies both size and data; no buffer is made here, in
    // contrast to the two methods below.
    return PROXY_BODY({
        IPattern* pattern = Pattern();
        CComPtr<IOverview> overview;
        ThrowIfFailed(pattern->GetOverview(&overview), pattern);
        Need(overview.p, __LINE__);
        ThrowIfFailed(overview->GetOverviewTRC(u_puiSize, ppOverview), overview);
    });
}

HRESULT CPatternProxy::GetOverviewScreen(unsigned short u_usScreenNr, unsigned int* u_puiSize,
                                         unsigned char** ppOverview)
{
    // Draws one screen into a 150 x 150 byte square and inverts it. The buffer is allocated first
    // and owned by TaskBuffer, so a failure in any later step frees it; ppOverview is written only
    // at the very end, after which the caller has to free the memory with CoTaskMemFree.
    return PROXY_BODY({
        NeedOut(u_puiSize, __LINE__);
        NeedOut(ppOverview, __LINE__);
        TaskBuffer buffer;
        buffer.p = CoTaskMemAlloc(kOverviewBytes);
        if (!buffer.p)
            Fail(OMBRA_E_OUTOFMEMORY, __LINE__);
        auto* bytes = static_cast<unsigned char*>(buffer.p);

        const CComPtr<IRawData> raw = RawData();
        unsigned int widthPixel = 0;
        unsigned int heightPixel = 0;
        double widthMm = 0;
        double heightMm = 0;
        ThrowIfFailed(raw->GetWidthPixel(&widthPixel), raw);
        ThrowIfFailed(raw->GetHeightPixel(&heightPixel), raw);
        ThrowIfFailed(raw->GetWidthmm(&widthMm), raw);
        ThrowIfFailed(raw->GetHeightmm(&heightMm), raw);

        IPattern* pattern = Pattern();
        CComPtr<IRepeater> repeater;
        ThrowIfFailed(pattern->GetRepeater(&repeater), pattern);
        const CComPtr<IScreenInfo> info = ScreenInfo();
        short model = -1;
        ThrowIfFailed(info->GetImageModelPosition(u_usScreenNr, 0, &model), info);

        // A design whose size in mm is 0 or not finite would divide by it: it gets an empty
        // region, so the overview is all 0 and the repeater is not asked.
        int regionWidth = 0;
        int regionHeight = 0;
        if (std::isfinite(widthMm) && std::isfinite(heightMm) && widthMm > 0 && heightMm > 0) {
            // The longer side gets the full 150 pixels and the other keeps the proportion in mm:
            // 200 x 100 mm gives 150 x 75, and 100 x 300 mm gives 50 x 150. The cast cuts off the
            // fraction, so 1000 x 5 mm gives 150 x 0 and nothing is copied.
            if (widthMm > heightMm) {
                regionWidth = kOverviewSide;
                regionHeight = static_cast<int>(heightMm * kOverviewSide / widthMm);
            } else {
                regionWidth = static_cast<int>(widthMm * kOverviewSide / heightMm);
                regionHeight = kOverviewSide;
            }
        }
        std::memset(bytes, 255, kOverviewBytes);
        *u_puiSize = kOverviewBytes;
        if (regionWidth > 0 && regionHeight > 0 && widthPixel > 0 && heightPixel > 0) {
            // Tested only here, since a missing repeater does not matter when there is nothing to
            // copy.
            Need(repeater.p, __LINE__);
            // Region pixels per design pixel, separately for each axis because the resolutions may
            // differ: 3000 design pixels across a region of 150 give 0.05.
            const double zoomX = static_cast<double>(regionWidth) / widthPixel;
            const double zoomY = static_cast<double>(regionHeight) / heightPixel;
            // Only the region is requested, while the buffer is the full square. Bytes that stay
            // uncopied keep their 255 from the fill and become 0 in the inversion below; a copied
            // 55 becomes 200.
            ThrowIfFailed(repeater->CopyBlockToBuffer(0, static_cast<USHORT>(model), 0, 0, bytes, kOverviewSide,
                                                      kOverviewSide, 0, 0, regionWidth, regionHeight, zoomX, zoomY,
                                                      BufferMode_HorizLines_OrgLB),
                          repeater);
        }
        for (unsigned int i = 0; i < kOverviewBytes; ++i)
            bytes[i] = static_cast<unsigned char>(255 - bytes[i]);
        *ppOverview = static_cast<unsigned char*>(buffer.Release());
    });
}

HRESULT CPatternProxy::GetRenderedBlockAsTRC(int, int, int u_inWidth, int u_inHeight, unsigned int* u_puiSize,
                                             unsigned int** ppOverview)
{
    // Renders the whole design from its origin; the first two parameters are ignored. The outputs
    // are cleared before the work starts, so a failure leaves a null pointer and, where a size was
    // asked for, 0. A block of width or height 0 ends there as a success without a buffer.
    // Otherwise the buffer has 4 bytes per pixel, so 400 x 300 takes 480000 bytes, and the caller
    // frees it with CoTaskMemFree.
    return PROXY_BODY({
        NeedOut(ppOverview, __LINE__);
        *ppOverview = nullptr;
        if (u_inWidth < 0 || u_inHeight < 0)
            Fail(OMBRA_E_INVALIDVALUE, __LINE__);
        const size_t pixels = static_cast<size_t>(u_inWidth) * static_cast<size_t>(u_inHeight);
        if (u_puiSize)
            *u_puiSize = 0;
        if (pixels == 0)
            return;
        // The buffer is handed out only when the design was rendered into it; until then it is
        // zeroed and freed on any failure, so a caller never gets unrendered memory.
        TaskBuffer buffer;
        buffer.p = CoTaskMemAlloc(pixels * 4);
        if (!buffer.p)
            Fail(OMBRA_E_OUTOFMEMORY, __LINE__);
        std::memset(buffer.p, 0, pixels * 4);

        const CComPtr<IRawData> raw = RawData();
        unsigned int widthPixel = 0;
        unsigned int heightPixel = 0;
        double widthMm = 0;
        double heightMm = 0;
        ThrowIfFailed(raw->GetWidthPixel(&widthPixel), raw);
        ThrowIfFailed(raw->GetHeightPixel(&heightPixel), raw);
        ThrowIfFailed(raw->GetWidthmm(&widthMm), raw);
        ThrowIfFailed(raw->GetHeightmm(&heightMm), raw);

        // A size in mm of 0 or not finite leaves the buffer zero-filled, without a renderer.
        int renderedWidth = 0;
        int renderedHeight = 0;
        if (std::isfinite(widthMm) && std::isfinite(heightMm) && widthMm > 0 && heightMm > 0) {
            // Fits by the longer side in mm, as in GetOverviewScreen: for a block of 400 x 400, a
            // design of 200 x 100 mm is rendered 400 x 200 and one of 100 x 200 mm 200 x 400. A
            // square design takes the second branch.
            if (widthMm > heightMm) {
                renderedWidth = u_inWidth;
                renderedHeight = static_cast<int>(u_inWidth * heightMm / widthMm);
            } else {
                renderedWidth = static_cast<int>(u_inHeight * widthMm / heightMm);
                renderedHeight = u_inHeight;
            }
        }
        if (renderedWidth > 0 && renderedHeight > 0 && widthPixel > 0 && heightPixel > 0) {
            // Scale from design pixels to rendered pixels on each axis; the enclosing test has
            // already excluded a division by 0.
            const double zoomX = static_cast<double>(renderedWidth) / widthPixel;
            const double zoomY = static_cast<double>(renderedHeight) / heightPixel;
            // The overview renderer, an outside component, is made for this one drawing.
            CComPtr<IOverviewRenderer> renderer;
            ThrowIfFailedChecked(CoCreateInstance(CLSID_OverviewRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IOverviewRenderer, reinterpret_cast<void**>(&renderer)),
                                 renderer);
            Need(renderer.p, __LINE__);
            // The source has to be set before Render. It is the wrapped pattern itself, so the
            // drawing shows its present state.
            ThrowIfFailed(renderer->SetSource(Pattern(), 0xFFFF, 0, nullptr), renderer);
            // Gets both the size of the block, which is what the buffer was allocated for, and the
            // smaller or equal-sided fit inside it; keep the two pairs in this order.
            ThrowIfFailed(renderer->Render(0, 0, static_cast<unsigned int*>(buffer.p), 0,
                                           static_cast<unsigned int>(u_inWidth), static_cast<unsigned int>(u_inHeight),
                                           static_cast<unsigned int>(renderedWidth),
                                           static_cast<unsigned int>(renderedHeight), zoomX, zoomY),
                          renderer);
        }
        if (u_puiSize)
            *u_puiSize = static_cast<unsigned int>(pixels * 4);
        *ppOverview = static_cast<unsigned int*>(buffer.Release());
    });
}
