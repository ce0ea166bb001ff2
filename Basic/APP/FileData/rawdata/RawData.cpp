/*
 * Keeps a design's extents, resolutions and drop consistent while callers change them, and stores
 * them as a tagged record. Most interface methods are thin: they check the out pointer, then run a
 * throwing helper inside RAWDATA_BODY, which supplies the HRESULT. Extents and resolutions live in
 * m_x and m_y, so OwnFinalConstruct has to succeed before they are used. The drop is a length in
 * mm along the height for DropKind_Side and along the width for DropKind_Head, and changing that
 * extent rescales or zeroes it. Setters that combine several values work on a clone and copy it
 * back, or restore the old values on failure. An attached pattern's observers are told when the
 * drop or its kind changes.
 */
#include "Basic/APP/FileData/rawdata/RawData.h"

#include <cmath>
#include <cstring>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/ImageModelItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SaturatingCast.h"
#include "Includes/ServiceItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/Activation.h"

namespace {

// These limits bind the setters and Check. Loading a record does not apply them, so an object can
// hold values outside them until Check is called.
constexpr double kMinRes = 0.1;
constexpr double kMaxRes = 100.0;
constexpr int kMaxExtent = 1000000;

// Outside [0.1, 100] (NaN included).
bool ResolutionOutside(double res)
{
    // The test is written as a negated "inside" because both comparisons are false for NaN; "res <
    // min || res > max" would let NaN pass.
    return !(res >= kMinRes && res <= kMaxRes);
}

// Outside [1, 1,000,000] pixels.
bool ExtentOutside(long long px)
{
    // The parameter is wider than int so that an unsigned pixel count keeps its value:
    // 4,000,000,000 arrives as a positive number and is refused instead of turning negative.
    return px < 1 || px > kMaxExtent;
}

// Exceptions are thrown as heap pointers. Code that catches one must either throw it on or call
// Delete() on it, as the cleanup handlers below do.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// The last four characters of a file name lower-cased (ASCII only).
bool HasImageSuffix(std::u16string_view name)
{
    // Without this check size() - 4 would wrap around for a shorter name and substr would throw. A
    // name of exactly four characters, such as ".g08", still counts.
    if (name.size() <= 3)
        return false;
    std::u16string_view tail = name.substr(name.size() - 4);
    // The fifth element stays zero and ends the string for strcmp.
    char lower[5] = {};
    for (int i = 0; i < 4; ++i) {
        char16_t c = tail[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        // Narrowing to char keeps only the low byte, so U+0164 would turn into 'd' and could
        // complete a suffix by accident.
        if (c > 0x7F)
            return false;
        lower[i] = static_cast<char>(c);
    }
    for (const char* suffix : {".g08", ".d08", ".d16", ".p08", ".p16", ".p32", ".t32"}) {
        if (std::strcmp(lower, suffix) == 0)
            return true;
    }
    return false;
}

// A BSTR of the ASCII flags, and back.
COmbraBSTR FlagsText(const std::string& flags)
{
    return COmbraBSTR(flags.c_str());
}

}  // namespace

CRawData::CRawData() : CTagFileObject(kMainID, 0, kVersion) {}

CRawData::~CRawData() = default;

HRESULT CRawData::OwnFinalConstruct()
{
    // If the second creation fails, m_x already holds the first coordinate; its smart pointer
    // releases it when the object goes.
    HRESULT hr = CoCreateInstance(CLSID_Coordinate, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordinate,
                                  reinterpret_cast<void**>(&m_x));
    if (FAILED(hr))
        return hr;
    return CoCreateInstance(CLSID_Coordinate, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordinate,
                            reinterpret_cast<void**>(&m_y));
}

// ---- coordinate reads --------------------------------------------------------------------------

namespace {

// One value of a coordinate, checked.
template <class V>
V ReadAxis(ICoordinate* axis, HRESULT (STDMETHODCALLTYPE ICoordinate::*get)(V*))
{
    // The getter is passed as a member pointer, so one function serves the double and the int
    // reads; V follows from the getter's signature.
    V value{};
    ThrowIfFailed((axis->*get)(&value), axis);
    return value;
}

}  // namespace

double CRawData::ResX() { return ReadAxis(m_x.p, &ICoordinate::GetRes); }
double CRawData::ResY() { return ReadAxis(m_y.p, &ICoordinate::GetRes); }
double CRawData::WidthMM() { return ReadAxis(m_x.p, &ICoordinate::GetMM); }
double CRawData::HeightMM() { return ReadAxis(m_y.p, &ICoordinate::GetMM); }
int CRawData::WidthFP() { return ReadAxis(m_x.p, &ICoordinate::GetFP); }
int CRawData::HeightFP() { return ReadAxis(m_y.p, &ICoordinate::GetFP); }

// ---- setters -----------------------------------------------------------------------------------

void CRawData::PutResX(double res)
{
    // The check comes before the coordinate is touched, so a refused resolution leaves the old one
    // in force. The same holds for y below.
    if (ResolutionOutside(res))
        Raise(RAWDATA_E_RESX, __LINE__);
    ThrowIfFailed(m_x->SetRes(res), m_x);
}

void CRawData::PutResY(double res)
{
    if (ResolutionOutside(res))
        Raise(RAWDATA_E_RESY, __LINE__);
    ThrowIfFailed(m_y->SetRes(res), m_y);
}

// Sets one extent in mm. If the drop runs along this axis it follows the extent: from 200 to 300
// mm with adapt, a drop of 50 becomes 300 * 50 / 200 = 75. Without adapt, or if the old extent was
// not positive, it becomes 0. A drop along the other axis is untouched. The member is written
// directly, so no observer hears of it from here.
void CRawData::PutExtentMM(ICoordinate* axis, double mm, bool adapt, int error, _EDropKind axisKind)
{
    double oldMM = 0;
    ThrowIfFailed(axis->GetMM(&oldMM), axis);
    ThrowIfFailed(axis->SetMM(mm), axis);
    // The limits are in pixels, and only the coordinate knows how many pixels the new length
    // gives. Hence it is set first, read back, and undone if the result is out of range.
    int px = 0;
    ThrowIfFailed(axis->GetFP(&px), axis);
    if (ExtentOutside(px)) {
        ThrowIfFailed(axis->SetMM(oldMM), axis);
        Raise(error, __LINE__);
    }
    if (m_eDropKind == axisKind)
        m_dbDrop = adapt && oldMM > 0 ? mm * m_dbDrop / oldMM : 0.0;
}

// The pixel counterpart of PutExtentMM. The limit can be tested on the argument itself, so a
// refused value needs no undoing.
void CRawData::PutExtentFP(ICoordinate* axis, unsigned int px, bool adapt, int error, _EDropKind axisKind)
{
    double oldMM = 0;
    ThrowIfFailed(axis->GetMM(&oldMM), axis);
    if (ExtentOutside(px))
        Raise(error, __LINE__);
    ThrowIfFailed(axis->SetFP(static_cast<int>(px)), axis);
    if (m_eDropKind == axisKind) {
        // The drop is kept in mm, so the new length is read back from the coordinate to form the
        // ratio new / old in mm.
        double newMM = 0;
        ThrowIfFailed(axis->GetMM(&newMM), axis);
        m_dbDrop = adapt && oldMM > 0 ? newMM * m_dbDrop / oldMM : 0.0;
    }
}

// Callers must have checked that m_pPattern is set; it is dereferenced here without a test.
void CRawData::InformPattern(_EObserverEvent reason)
{
    CComPtr<IObserving> observing;
    ThrowIfFailed(m_pPattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), m_pPattern);
    ThrowIfFailed(observing->InformObservers(reason, nullptr, 0), observing);
}

// Needs an attached pattern, and must run after both m_dbDrop and m_eDropKind have their new
// values, since the record is built from the members.
void CRawData::InformDropChanged()
{
    // {drop in mm, drop kind, 4 zero bytes}: 16 bytes whatever the platform's padding.
    unsigned char record[16] = {};
    // Copied to an int32_t first so that four bytes are written whatever type underlies the enum.
    const int32_t kind = m_eDropKind;
    std::memcpy(record, &m_dbDrop, 8);
    std::memcpy(record + 8, &kind, 4);
    CComPtr<IObserving> observing;
    ThrowIfFailed(m_pPattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), m_pPattern);
    ThrowIfFailed(observing->InformObservers(ObserverEvent_DropChanged, record, sizeof(record)), observing);
}

// Stores a drop in mm and, if it differs and a pattern is attached, encloses the change between
// BeforeDocChanged and DocChanged. The value is not range-checked here; Check refuses a negative
// drop, NaN, or one that reaches the extent it runs along.
void CRawData::ChangeDrop(double drop, bool updatePackages)
{
    const bool differs = drop != m_dbDrop;
    if (differs && m_pPattern)
        InformPattern(ObserverEvent_BeforeDocChanged);
    m_dbDrop = drop;
    if (!differs || !m_pPattern)
        return;
    if (updatePackages) {
        // Computed after m_dbDrop is stored, so the containers receive the new drop, already
        // reduced to less than one extent, for the first repeat.
        const int dropPx = DropPixel(1);
        USHORT packages = 0;
        ThrowIfFailed(m_pPattern->GetNrOfPackages(&packages), m_pPattern);
        for (USHORT package = 0; package < packages; ++package) {
            CComPtr<IImageModelContainer> container;
            ThrowIfFailed(m_pPattern->GetImageModelContainer(package, &container), m_pPattern);
            // A successful call can still hand back no container; this is reported as an error
            // instead of being dereferenced.
            if (!container)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            ThrowIfFailed(container->UpdateDropPixel(dropPx), container);
        }
    }
    InformDropChanged();
    InformPattern(ObserverEvent_DocChanged);
}

// Uses the same event order as ChangeDrop: announce, store, send the drop record, confirm. An
// equal kind sends nothing.
void CRawData::ChangeDropKind(_EDropKind kind)
{
    const bool differs = kind != m_eDropKind;
    if (differs && m_pPattern)
        InformPattern(ObserverEvent_BeforeDocChanged);
    m_eDropKind = kind;
    if (differs && m_pPattern) {
        InformDropChanged();
        InformPattern(ObserverEvent_DocChanged);
    }
}

// Gives the offset in pixels of the given repeat, wrapped to the extent the drop runs along. Side
// uses the y values and Head the x values, matching the axis pairing of the extent setters.
// Another kind gives 0.
int CRawData::DropPixel(int repeat)
{
    const double resX = ResX();
    const double resY = ResY();
    double res = 0;
    long long extent = 0;
    if (m_eDropKind == DropKind_Side) {
        res = resY;
        extent = HeightFP();
    } else if (m_eDropKind == DropKind_Head) {
        res = resX;
        extent = WidthFP();
    } else {
        return 0;
    }
    // The repeat is multiplied in before rounding, so rounding errors do not add up over repeats.
    // With a drop of 25 mm, resolution 10 and repeat 3 this is 750; on a height of 600 pixels the
    // result is 750 % 600 = 150. A negative product keeps its sign through the remainder.
    const long long p = RoundTo<int32_t>(repeat * m_dbDrop * res);
    // A design without extent (a new object) has no drop in pixels; the division would fault.
    if (extent == 0)
        return 0;
    return static_cast<int>(p % extent);
}

// ---- IRawData ----------------------------------------------------------------------------------

#define RAWDATA_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] { __VA_ARGS__ })
// RAWDATA_OUT returns from the method itself, so it has to stand before RAWDATA_BODY. Inside the
// body the code is a lambda, where a plain return only ends the lambda early and without an error,
// as SetPattern and Check use it.
#define RAWDATA_OUT(out) \
    if (!(out))          \
        return E_POINTER;

HRESULT CRawData::GetResX(double* u_pdbResX)
{
    RAWDATA_OUT(u_pdbResX)
    return RAWDATA_BODY(*u_pdbResX = ResX(););
}
HRESULT CRawData::SetResX(double u_dbResX)
{
    return RAWDATA_BODY(PutResX(u_dbResX););
}
HRESULT CRawData::GetResY(double* u_pdbResY)
{
    RAWDATA_OUT(u_pdbResY)
    return RAWDATA_BODY(*u_pdbResY = ResY(););
}
HRESULT CRawData::SetResY(double u_dbResY)
{
    return RAWDATA_BODY(PutResY(u_dbResY););
}
HRESULT CRawData::GetWidthmm(double* u_pdbWidth)
{
    RAWDATA_OUT(u_pdbWidth)
    return RAWDATA_BODY(*u_pdbWidth = WidthMM(););
}
HRESULT CRawData::SetWidthmm(double u_dbWidth, char u_boAdaptDrop)
{
    // Width goes with DropKind_Head: only a drop of that kind is rescaled or zeroed by a new
    // width. The height setters pair m_y with DropKind_Side in the same way.
    return RAWDATA_BODY(PutExtentMM(m_x, u_dbWidth, u_boAdaptDrop != 0, RAWDATA_E_WIDTH, DropKind_Head););
}
HRESULT CRawData::GetHeightmm(double* u_pdbHeight)
{
    RAWDATA_OUT(u_pdbHeight)
    return RAWDATA_BODY(*u_pdbHeight = HeightMM(););
}
HRESULT CRawData::SetHeightmm(double u_dbHeight, char u_boAdaptDrop)
{
    return RAWDATA_BODY(PutExtentMM(m_y, u_dbHeight, u_boAdaptDrop != 0, RAWDATA_E_HEIGHT, DropKind_Side););
}
HRESULT CRawData::GetDropmm(double* u_pdbDrop)
{
    RAWDATA_OUT(u_pdbDrop)
    *u_pdbDrop = m_dbDrop;
    return S_OK;
}
HRESULT CRawData::SetDropmm(double u_dbDrop)
{
    // Passing true also hands the new pixel drop to the image model containers of the pattern's
    // packages.
    return RAWDATA_BODY(ChangeDrop(u_dbDrop, true););
}
HRESULT CRawData::GetDropKind(_EDropKind* u_peDropKind)
{
    RAWDATA_OUT(u_peDropKind)
    *u_peDropKind = m_eDropKind;
    return S_OK;
}
HRESULT CRawData::SetDropKind(_EDropKind eDropKind)
{
    return RAWDATA_BODY(ChangeDropKind(eDropKind););
}
HRESULT CRawData::GetWidthPixel(unsigned int* u_puiWidth)
{
    RAWDATA_OUT(u_puiWidth)
    return RAWDATA_BODY(*u_puiWidth = static_cast<unsigned int>(WidthFP()););
}
HRESULT CRawData::SetWidthPixel(unsigned int u_uiWidth, char u_boAdaptDrop)
{
    return RAWDATA_BODY(PutExtentFP(m_x, u_uiWidth, u_boAdaptDrop != 0, RAWDATA_E_WIDTH, DropKind_Head););
}
HRESULT CRawData::GetHeightPixel(unsigned int* u_puiHeight)
{
    RAWDATA_OUT(u_puiHeight)
    return RAWDATA_BODY(*u_puiHeight = static_cast<unsigned int>(HeightFP()););
}
HRESULT CRawData::SetHeightPixel(unsigned int u_uiHeight, char u_boAdaptDrop)
{
    return RAWDATA_BODY(PutExtentFP(m_y, u_uiHeight, u_boAdaptDrop != 0, RAWDATA_E_HEIGHT, DropKind_Side););
}
HRESULT CRawData::GetDropPixel(int u_inRapportNr, int* u_pinDropPixel)
{
    RAWDATA_OUT(u_pinDropPixel)
    return RAWDATA_BODY(*u_pinDropPixel = DropPixel(u_inRapportNr););
}

// Gives the width of the largest rectangle with the design's proportions, in mm, that fits the
// box. For a 200 x 100 design, a 400 x 100 box is limited by its height and gives 100 * 200 / 100
// = 200; a 300 x 300 box is limited by its width and gives 300. A y size of 0 stands for a square
// box of side x, so a 100 x 200 design with x = 300 gives 150. Fractions are cut off.
HRESULT CRawData::GetAspectRatioX(unsigned int u_uiSizeX, unsigned int u_uiSizeY, unsigned int* u_puiAspectX)
{
    RAWDATA_OUT(u_puiAspectX)
    return RAWDATA_BODY({
        const double w = WidthMM();
        const double h = HeightMM();
        const double x = u_uiSizeX;
        const double y = u_uiSizeY;
        double result = 0;
        // Without both extents the box has no proportions to follow: it comes back as given.
        if (w == 0 || h == 0)
            result = x;
        else if (u_uiSizeY == 0)
            result = w > h ? x : x * w / h;
        else
            result = x / w >= y / h ? y * w / h : x;
        *u_puiAspectX = TruncateTo<uint32_t>(result);
    });
}

// The height belonging to GetAspectRatioX. Both use the same comparisons and must be changed
// together, or the two results no longer describe one rectangle. A 200 x 100 design in a 300 x 300
// box gives 300 * 100 / 200 = 150 here and 300 there.
HRESULT CRawData::GetAspectRatioY(unsigned int u_uiSizeX, unsigned int u_uiSizeY, unsigned int* u_puiAspectY)
{
    RAWDATA_OUT(u_puiAspectY)
    return RAWDATA_BODY({
        const double w = WidthMM();
        const double h = HeightMM();
        const double x = u_uiSizeX;
        const double y = u_uiSizeY;
        double result = 0;
        // Without both extents the box comes back as given (x for both when y is 0).
        if (w == 0 || h == 0)
            result = u_uiSizeY == 0 ? x : y;
        else if (u_uiSizeY == 0)
            result = w > h ? x : x * h / w;
        else
            result = x / w >= y / h ? y : x * h / w;
        *u_puiAspectY = TruncateTo<uint32_t>(result);
    });
}

HRESULT CRawData::HasFixedShading(char* u_pboFixShading)
{
    RAWDATA_OUT(u_pboFixShading)
    *u_pboFixShading = m_flags.find("FxS") != std::string::npos ? 1 : 0;
    return S_OK;
}

HRESULT CRawData::SetFixedShading(char u_boFixShading)
{
    return RAWDATA_BODY({
        if (u_boFixShading) {
            // The mark is added only once; the older record has room for just three flag
            // characters.
            if (m_flags.find("FxS") == std::string::npos)
                m_flags += "FxS";
        } else {
            // Each search starts again from the front, so a mark formed by an erasure goes too:
            // "FxFxSS" becomes "FxS" and then empty.
            for (size_t at = m_flags.find("FxS"); at != std::string::npos; at = m_flags.find("FxS"))
                m_flags.erase(at, 3);
        }
    });
}

HRESULT CRawData::GetDescription(BSTR* u_pbstrDescription)
{
    RAWDATA_OUT(u_pbstrDescription)
    return RAWDATA_BODY({
        BSTR copy = m_bstrDescription.Copy();
        if (!copy) {
            // A caller gets an allocated empty string where there is no description, so a null
            // here can only mean that memory ran out. GetIdentification passes on whatever Copy
            // returns.
            copy = SysAllocString(u"");
            if (!copy)
                Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        }
        *u_pbstrDescription = copy;
    });
}
HRESULT CRawData::SetDescription(BSTR u_bstrDescription)
{
    // SysStringLen gives 0 for a null BSTR and otherwise the stored length, so text is not cut at
    // an embedded zero character.
    return RAWDATA_BODY(m_bstrDescription = COmbraBSTR(static_cast<int>(SysStringLen(u_bstrDescription)),
                                                       u_bstrDescription););
}
HRESULT CRawData::GetIdentification(BSTR* u_pbstrIdentification)
{
    RAWDATA_OUT(u_pbstrIdentification)
    return RAWDATA_BODY(*u_pbstrIdentification = m_bstrIdentification.Copy(););
}
HRESULT CRawData::SetIdentification(BSTR u_bstrIdentification)
{
    return RAWDATA_BODY(m_bstrIdentification = COmbraBSTR(static_cast<int>(SysStringLen(u_bstrIdentification)),
                                                          u_bstrIdentification););
}

// Marks the pattern as modified on each call, even when the identification is the same; no
// observer event is sent from here.
HRESULT CRawData::SetProjectIdentification(GUID u_guidProject)
{
    return RAWDATA_BODY({
        m_guidProject = u_guidProject;
        if (m_pPattern)
            ThrowIfFailed(m_pPattern->SetModifiedFlag(1), m_pPattern);
    });
}
HRESULT CRawData::GetProjectIdentification(GUID* u_pguidProject)
{
    RAWDATA_OUT(u_pguidProject)
    *u_pguidProject = m_guidProject;
    return S_OK;
}

// Copies through the target's own interface, so its limits and events apply. The pattern link and
// the legacy block are not passed on, and of the flags only fixed shading is. The first failing
// call throws and leaves the target with what was set before it.
void CRawData::CopyInto(IRawData* target)
{
    if (!target)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // One combined call, so the target checks the geometry as a whole and takes it back itself if
    // part of it is refused.
    ThrowIfFailed(target->SetAllmm(WidthMM(), HeightMM(), m_dbDrop, m_eDropKind, ResX(), ResY()), target);
    char fixed = 0;
    HasFixedShading(&fixed);
    ThrowIfFailed(target->SetFixedShading(fixed), target);
    ThrowIfFailed(target->SetDescription(m_bstrDescription), target);
    ThrowIfFailed(target->SetIdentification(m_bstrIdentification), target);
    ThrowIfFailed(target->SetProjectIdentification(m_guidProject), target);
}

HRESULT CRawData::CopyTo(IRawData* u_ppRawData)
{
    return RAWDATA_BODY(CopyInto(u_ppRawData););
}

// Replaces what out holds with a new object that has this one's values but no pattern, so changes
// made to the clone reach no pattern's observers.
void CRawData::CloneInto(CComPtr<IRawData>& out)
{
    out.Release();
    if (FAILED(CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData,
                                reinterpret_cast<void**>(&out))) ||
        !out)
        Raise(RAWDATA_E_CLONE, __LINE__);
    try {
        CopyInto(out);
    } catch (...) {
        // A copy that failed half-way is ended, not leaked.
        try {
            // The clean-up may itself throw. That second exception is deleted, so the final throw
            // passes on the reason the copy failed.
            DestroyAndFinalRelease(out);
        } catch (COmbraException* e) {
            e->Delete();
        }
        throw;
    }
}

// The caller receives the reference through Detach. On failure the out pointer is not written.
HRESULT CRawData::Clone(IRawData** u_ppRawData)
{
    RAWDATA_OUT(u_ppRawData)
    return RAWDATA_BODY({
        CComPtr<IRawData> made;
        CloneInto(made);
        *u_ppRawData = made.Detach();
    });
}

// Runs apply on a clone and copies the result back only if it succeeded. A refused second value,
// such as the height after a valid width, therefore leaves this object as it was. The copy back
// goes through SetAllmm on this object, so a changed drop is announced there once, not for each
// intermediate step.
template <class Apply>
void CRawData::OnCopy(Apply&& apply)
{
    CComPtr<IRawData> copy;
    CloneInto(copy);
    try {
        apply(copy.p);
        ThrowIfFailed(copy->CopyTo(this), copy);
    } catch (...) {
        try {
            DestroyAndFinalRelease(copy);
        } catch (COmbraException* e) {
            e->Delete();
        }
        throw;
    }
    // Stands outside the try block, so a failure here does not lead to a second destruction of the
    // same clone.
    DestroyAndFinalRelease(copy);
}

// With adapt set, only the extent the drop runs along scales it; without it, that extent sets the
// drop to 0.
HRESULT CRawData::SetSizePixelCalcDrop(unsigned int u_uiWidth, unsigned int u_uiHeight, char u_boAdaptDrop)
{
    return RAWDATA_BODY(OnCopy([&](IRawData* copy) {
        ThrowIfFailed(copy->SetWidthPixel(u_uiWidth, u_boAdaptDrop), copy);
        ThrowIfFailed(copy->SetHeightPixel(u_uiHeight, u_boAdaptDrop), copy);
    }););
}

HRESULT CRawData::SetSizemmCalcDrop(double u_dbWidth, double u_dbHeight, char u_boAdaptDrop)
{
    return RAWDATA_BODY(OnCopy([&](IRawData* copy) {
        ThrowIfFailed(copy->SetWidthmm(u_dbWidth, u_boAdaptDrop), copy);
        ThrowIfFailed(copy->SetHeightmm(u_dbHeight, u_boAdaptDrop), copy);
    }););
}

HRESULT CRawData::SetPixelCalcDrop(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbResX,
                                   double u_dbResY, char u_boAdaptDrop)
{
    return RAWDATA_BODY(OnCopy([&](IRawData* copy) {
        // The resolutions go first because PutExtentFP reads the extent in mm before and after its
        // change; both readings are then taken at the new resolution.
        ThrowIfFailed(copy->SetResX(u_dbResX), copy);
        ThrowIfFailed(copy->SetResY(u_dbResY), copy);
        ThrowIfFailed(copy->SetWidthPixel(u_uiWidth, u_boAdaptDrop), copy);
        ThrowIfFailed(copy->SetHeightPixel(u_uiHeight, u_boAdaptDrop), copy);
    }););
}

HRESULT CRawData::SetmmCalcDrop(double u_dbWidth, double u_dbHeight, double u_dbResX, double u_dbResY,
                                char u_boAdaptDrop)
{
    return RAWDATA_BODY(OnCopy([&](IRawData* copy) {
        // The resolutions go first because PutExtentMM checks the resulting pixel count, which has
        // to be judged at the new resolution and not at the old one.
        ThrowIfFailed(copy->SetResX(u_dbResX), copy);
        ThrowIfFailed(copy->SetResY(u_dbResY), copy);
        ThrowIfFailed(copy->SetWidthmm(u_dbWidth, u_boAdaptDrop), copy);
        ThrowIfFailed(copy->SetHeightmm(u_dbHeight, u_boAdaptDrop), copy);
    }););
}

// Prepares the whole set on a clone, so a refused value leaves this object unchanged.
HRESULT CRawData::SetAllPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbDrop,
                              _EDropKind u_eDropKind, double u_dbResX, double u_dbResY)
{
    return RAWDATA_BODY({
        CComPtr<IRawData> copy;
        CloneInto(copy);
        bool changed = false;
        try {
            ThrowIfFailed(copy->SetResX(u_dbResX), copy);
            ThrowIfFailed(copy->SetResY(u_dbResY), copy);
            ThrowIfFailed(copy->SetWidthPixel(u_uiWidth, 0), copy);
            ThrowIfFailed(copy->SetHeightPixel(u_uiHeight, 0), copy);
            // The drop has to follow the extents: setting them with adapt 0 clears a drop that
            // runs along the changed axis.
            ThrowIfFailed(copy->SetDropmm(u_dbDrop), copy);
            ThrowIfFailed(copy->SetDropKind(u_eDropKind), copy);
            double drop = 0;
            _EDropKind kind = DropKind_None;
            ThrowIfFailed(copy->GetDropmm(&drop), copy);
            ThrowIfFailed(copy->GetDropKind(&kind), copy);
            // Decided before the copy back; afterwards the members equal the clone's values and no
            // difference could be seen.
            changed = drop != m_dbDrop || kind != m_eDropKind;
            if (changed && m_pPattern)
                InformPattern(ObserverEvent_BeforeDocChanged);
            ThrowIfFailed(copy->CopyTo(this), copy);
        } catch (...) {
            try {
                DestroyAndFinalRelease(copy);
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        if (changed && m_pPattern) {
            InformDropChanged();
            InformPattern(ObserverEvent_DocChanged);
        }
        DestroyAndFinalRelease(copy);
    });
}

// Sets the whole geometry in place and puts the old state back if a value is refused. CopyInto
// relies on this method, so it also carries the results of the clone-based setters into this
// object.
HRESULT CRawData::SetAllmm(double u_dbWidth, double u_dbHeight, double u_dbDrop, _EDropKind u_eDropKind,
                           double u_dbResX, double u_dbResY)
{
    return RAWDATA_BODY({
        const double oldResX = ResX();
        const double oldResY = ResY();
        const int oldWidth = WidthFP();
        const int oldHeight = HeightFP();
        const double oldDrop = m_dbDrop;
        const _EDropKind oldKind = m_eDropKind;
        const bool changed = u_dbDrop != m_dbDrop || u_eDropKind != m_eDropKind;
        if (changed && m_pPattern)
            InformPattern(ObserverEvent_BeforeDocChanged);
        m_eDropKind = u_eDropKind;
        try {
            PutResX(u_dbResX);
            PutResY(u_dbResY);
            // With adapt false these calls can zero m_dbDrop, which is why the requested drop is
            // stored only after both of them.
            PutExtentMM(m_x, u_dbWidth, false, RAWDATA_E_WIDTH, DropKind_Head);
            PutExtentMM(m_y, u_dbHeight, false, RAWDATA_E_HEIGHT, DropKind_Side);
        } catch (COmbraException* failure) {
            // The kept values go back straight onto the coordinates, so that values that were
            // loaded outside the limits come back too.
            m_x->SetRes(oldResX);
            // The extent is restored in pixels, after its resolution, so the count returns exactly
            // as it was read.
            m_x->SetFP(oldWidth);
            m_y->SetRes(oldResY);
            m_y->SetFP(oldHeight);
            m_dbDrop = oldDrop;
            m_eDropKind = oldKind;
            if (changed && m_pPattern) {
                try {
                    // BeforeDocChanged was already sent, so the closing event follows even though
                    // the values are the old ones again. No drop record is sent, as the drop has
                    // not changed in the end.
                    InformPattern(ObserverEvent_DocChanged);
                } catch (COmbraException* e) {
                    e->Delete();
                }
            }
            // Exceptions travel as pointers, so this throws the same object on; it must not be
            // deleted here.
            throw failure;
        }
        m_dbDrop = u_dbDrop;
        if (changed && m_pPattern) {
            InformDropChanged();
            InformPattern(ObserverEvent_DocChanged);
        }
    });
}

// Checks the held values, then registers the project if it is not yet registered. The drop must be
// at least 0 and strictly below the extent it runs along: on a height of 100 mm, 99.9 passes and
// 100 fails. The negated comparisons also catch NaN. The access argument has no influence.
HRESULT CRawData::Check(_EPatternAccess)
{
    return RAWDATA_BODY({
        const double resX = ResX();
        const double resY = ResY();
        const int width = WidthFP();
        const int height = HeightFP();
        bool invalid = ResolutionOutside(resX) || ResolutionOutside(resY) || ExtentOutside(width) ||
                       ExtentOutside(height) || !(m_dbDrop >= 0);
        if (m_eDropKind == DropKind_Side && !(m_dbDrop < HeightMM()))
            invalid = true;
        if (m_eDropKind == DropKind_Head && !(m_dbDrop < WidthMM()))
            invalid = true;
        if (invalid)
            Raise(RAWDATA_E_CHECK, __LINE__);
        if (m_pPattern) {
            COmbraBSTR name;
            ThrowIfFailed(m_pPattern->GetName(&name), m_pPattern);
            // A pattern whose name ends in one of the image suffixes passes here, without its
            // project being registered.
            if (HasImageSuffix(name.View()))
                return;
        }
        CComPtr<ITimeRegistration> registration;
        DllGetTimeReg(&registration);
        if (!registration)
            return;
        char registered = 0;
        ThrowIfFailed(registration->IsRegistered(m_guidProject, &registered), registration);
        if (!registered) {
            // Register gets the address of the member, not a copy as IsRegistered does, so it can
            // write the identification; the pattern is marked modified afterwards.
            ThrowIfFailed(registration->Register(&m_guidProject), registration);
            if (m_pPattern)
                ThrowIfFailed(m_pPattern->SetModifiedFlag(1), m_pPattern);
        }
    });
}

// The new pattern is observed before the old one is let go, and the member changes last.
HRESULT CRawData::SetPattern(IPattern* u_pIPattern)
{
    return RAWDATA_BODY({
        // The held pattern again changes nothing; another one replaces it, and the old one is
        // let go of, so that its observer never calls a raw data object that has died.
        if (u_pIPattern == m_pPattern.p)
            return;
        ObserveObject(u_pIPattern, false);
        if (m_pPattern)
            UnobserveObject(m_pPattern, true);
        m_pPattern = u_pIPattern;
    });
}

HRESULT CRawData::GetFinalDestroyUnMshld(int*)
{
    return E_NOTIMPL;
}

HRESULT CRawData::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return GetFinalDestroyImpl(u_ppIFinalDestroy);
}

// Lets go of the pattern and stops observing it. A second call finds no pattern and does nothing.
// The coordinates stay, and later setters work without sending events.
HRESULT CRawData::Destroy()
{
    return RAWDATA_BODY({
        if (m_pPattern) {
            UnobserveObject(m_pPattern, false);
            m_pPattern.Release();
        }
    });
}

HRESULT CRawData::CheckProjectIdentification()
{
    return S_OK;
}

// Only the Destroy event has an effect: m_pPattern is handed over for release if the source is the
// held pattern. Other events are accepted and ignored.
HRESULT CRawData::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    InformedActionScope busy(*this);
    bool found = false;
    if (u_eReason == ObserverEvent_Destroy && !ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, &found))
        return E_FAIL;
    return S_OK;
}

// ---- the record --------------------------------------------------------------------------------

void CRawData::WarnTextField()
{
    // Falls back to the log when there is no text manager. The dialog's result is not examined, so
    // a warning does not turn a finished save or load into a failure.
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts)
        texts->SetWarningDialog(3);
    else
        DllLogMsg(4096, __FILE__, __LINE__, "Warning: a text field of the raw data could not be converted");
}

// The result must match the bytes SaveAsTagObj writes for the same ID and version; a field added
// there has to be counted here. It is also stored as the record's length.
uint64_t CRawData::GetSavedBytes()
{
    uint64_t bytes = kCurrentBytes;
    if (!(GetMainID() & kLengthFlag))
        bytes = GetVersion() >= 101 ? kOlderBytes + kLegacyBytes : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

void CRawData::SaveAsTagObj(CBinFileArchiver* archive)
{
    // This layout carries pixels, resolutions, drop and project identification only. The texts,
    // the flags and the legacy block are not written.
    if (GetMainID() & kLengthFlag) {
        archive->SaveValue(static_cast<int32_t>(WidthFP()));
        archive->SaveValue(static_cast<int32_t>(HeightFP()));
        archive->SaveValue(ResX());
        archive->SaveValue(ResY());
        archive->SaveValue(static_cast<int16_t>(m_eDropKind));
        archive->SaveValue(m_dbDrop);
        // The numeric parts of the GUID are written one by one so that each gets the archive's
        // byte order; the last eight bytes are a plain sequence and go out raw.
        archive->SaveValue(static_cast<uint32_t>(m_guidProject.Data1));
        archive->SaveValue(static_cast<uint16_t>(m_guidProject.Data2));
        archive->SaveValue(static_cast<uint16_t>(m_guidProject.Data3));
        archive->SaveBuffer(reinterpret_cast<const char*>(m_guidProject.Data4), 8);
        return;
    }
    // One flag is shared by the three texts, so the user is warned at the end of the record and
    // not once per field.
    bool warned = false;
    SaveBSTR(archive, m_bstrIdentification, 10, &warned);
    SaveBSTR(archive, FlagsText(m_flags), 3, &warned);
    SaveBSTR(archive, m_bstrDescription, 57, &warned);
    // Resolution y comes before x here, the reverse of the current layout; the indexes in
    // LoadAsTagObj depend on this order.
    const double values[5] = {WidthMM(), HeightMM(), m_dbDrop, ResY(), ResX()};
    archive->SaveValueA(values, 5);
    // The reported length of version 101 and later counts the legacy block, and the reader
    // expects it there: it is written as held, so the next record stays where it is looked for.
    if (GetVersion() >= 101) {
        // Written field by field because the struct in memory has padding after its 16-bit
        // members: usually 24 bytes, against the 20 that are counted for the record.
        archive->SaveValue(m_legacy.a);
        archive->SaveValue(m_legacy.b);
        archive->SaveValue(m_legacy.c);
        archive->SaveValue(m_legacy.d);
        archive->SaveValue(m_legacy.e);
        archive->SaveValue(m_legacy.f);
    }
    if (warned)
        WarnTextField();
}

void CRawData::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (GetMainID() & kLengthFlag) {
        // A body shorter than its layout would read into the next record.
        if (GetLength() < kCurrentBytes)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        // The record is read into locals first, so a read that throws leaves the object's values
        // as they were.
        int32_t width = 0, height = 0;
        double resX = 0, resY = 0, drop = 0;
        int16_t kind = 0;
        GUID project{};
        archive->LoadValue(width);
        archive->LoadValue(height);
        archive->LoadValue(resX);
        archive->LoadValue(resY);
        archive->LoadValue(kind);
        archive->LoadValue(drop);
        uint32_t data1 = 0;
        uint16_t data2 = 0, data3 = 0;
        archive->LoadValue(data1);
        archive->LoadValue(data2);
        archive->LoadValue(data3);
        archive->LoadBuffer(reinterpret_cast<char*>(project.Data4), 8);
        project.Data1 = data1;
        project.Data2 = data2;
        project.Data3 = data3;
        // Has to be compared before the members are overwritten below.
        const bool dropChanged = drop != m_dbDrop || kind != m_eDropKind;
        // Loaded values go straight to the coordinates, past the limits of the setters, and
        // without the drop being rescaled. Check is where values out of range are refused.
        ThrowIfFailed(m_x->SetRes(resX), m_x);
        ThrowIfFailed(m_x->SetFP(width), m_x);
        ThrowIfFailed(m_y->SetRes(resY), m_y);
        ThrowIfFailed(m_y->SetFP(height), m_y);
        m_eDropKind = static_cast<_EDropKind>(static_cast<int32_t>(kind));
        m_dbDrop = drop;
        m_guidProject = project;
        // After loading the current layout the object carries this class's version, whatever
        // number the record had.
        SetVersion(kVersion);
        if (dropChanged && m_pPattern) {
            _ECreationMode mode = CreationMode_None;
            // The drop record is sent only if the pattern reports a creation mode other than None.
            ThrowIfFailed(m_pPattern->GetCreationMode(&mode), m_pPattern);
            if (mode != CreationMode_None)
                InformDropChanged();
        }
        return;
    }
    // The length is tested before the first read, using the same version rule as GetSavedBytes.
    const uint64_t needed = GetVersion() >= 101 ? kOlderBytes + kLegacyBytes : kOlderBytes;
    if (GetLength() < needed)
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    bool warned = false;
    COmbraBSTR identification, flags, description;
    LoadBSTR(archive, &identification, 10, &warned);
    LoadBSTR(archive, &flags, 3, &warned);
    LoadBSTR(archive, &description, 57, &warned);
    double values[5] = {};
    archive->LoadValueA(values, 5);
    // Starts from the held block, so a record before version 101, which has none, leaves it
    // unchanged.
    LegacyBlock legacy = m_legacy;
    if (GetVersion() >= 101) {
        archive->LoadValue(legacy.a);
        archive->LoadValue(legacy.b);
        archive->LoadValue(legacy.c);
        archive->LoadValue(legacy.d);
        archive->LoadValue(legacy.e);
        archive->LoadValue(legacy.f);
    }
    // The array order is width, height, drop, resolution y, resolution x. Each resolution is set
    // before its extent, as in the other layout.
    ThrowIfFailed(m_x->SetRes(values[4]), m_x);
    ThrowIfFailed(m_x->SetMM(values[0]), m_x);
    ThrowIfFailed(m_y->SetRes(values[3]), m_y);
    ThrowIfFailed(m_y->SetMM(values[1]), m_y);
    // Reached only once the four coordinate calls have succeeded. This layout holds neither a drop
    // kind nor a project identification, so those two members keep their values.
    m_dbDrop = values[2];
    m_bstrIdentification = std::move(identification);
    m_flags = com::BstrToUtf8(flags);
    m_bstrDescription = std::move(description);
    m_legacy = legacy;
    if (warned)
        WarnTextField();
}
