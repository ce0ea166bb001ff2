/*
 * Imports pattern files whose names end in .g08, .t32, .d08 or .d16 by loading them into a source
 * pattern object and copying from it to the host's pattern proxy. ReadImportHeader picks the kind,
 * reads the geometry and builds the source; PreImportLines then loads the pixel container, fills
 * the proxy and fetches the image model; ImportLine reads one line at a time from that model and
 * refuses to run before it is there. The .t32 and .g08 lines are handed over whole, while .d08 and
 * .d16 lines are turned into one 8-bit line per screen through cached tables. The source pattern,
 * its borrowed main archiver and the scratch files are shared by these steps and are taken down
 * together, on a failed header read or in the destructor.
 */
#include "PlugIns/Import/ImportKit/ImportFilter8000.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OutputParamItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/ServiceItf.h"
#include "Includes/SettingsItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace importkit {

namespace {

constexpr const char* kModule = "ImportFilter8000";
// Passed where a tag search takes a sub ID or version, when the caller accepts whichever one the
// file has and, where it matters, asks for the sub ID afterwards.
constexpr short kAny = -1;
constexpr int kOverviewSide = 150;
// 150 * 150 = 22500 pixels, the fixed size of the block that GetOverview hands out.
constexpr int kOverviewPixels = kOverviewSide * kOverviewSide;
constexpr int kQuestionManyScreens = 3;
constexpr UINT kButtonsYesNo = 4;
constexpr int kAnswerNo = 7;
constexpr int32_t kOffsetAfterNo = 65;
constexpr UINT kOpenRead = CFileArchiver::kModeRead | CFileArchiver::kShareDenyWrite;
constexpr UINT kOpenScratch =
    CFileArchiver::kModeReadWrite | CFileArchiver::kShareExclusive | CFileArchiver::kModeCreate;

// The size test comes first because text.size() - n is unsigned and would wrap for a text shorter
// than the ending. The comparison is case-sensitive, so ReadHeader depends on the file name being
// in lower case already.
bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Throws when the object has no ITagObject, so callers use the result without a null test. The
// returned pointer holds its own reference.
CComPtr<ITagObject> TagOf(IUnknown* object)
{
    CComPtr<ITagObject> tag;
    ThrowIfFailed(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), object);
    return tag;
}

template <class Itf>
CComPtr<Itf> CreateInProcess(REFCLSID clsid)
{
    CComPtr<Itf> made;
    ThrowIfFailedChecked(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com::IidOf<Itf>(),
                                          reinterpret_cast<void**>(&made)),
                         made);
    return made;
}

// Frees a block handed out by the COM task allocator when it goes out of scope.
template <class T>
struct TaskBlock {
    // Getters receive the address of p and store their block there. The destructor frees just one
    // block, so a TaskBlock serves a single getter call, and copying is deleted because two copies
    // would free the same block. A p that is still null is fine, as CoTaskMemFree ignores null.
    T* p = nullptr;
    TaskBlock() = default;
    TaskBlock(const TaskBlock&) = delete;
    TaskBlock& operator=(const TaskBlock&) = delete;
    ~TaskBlock() { CoTaskMemFree(p); }
};

// Takes 64 bits so that scaled values are clamped before they are narrowed. A halftone value of
// 255 scaled by 255 / 254 gives 256, which a plain cast would turn into 0; here it becomes 255.
uint8_t ToByte(int64_t value)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// The screen value table pass of one line. A function of its own, with the count a plain value:
// in the caller the count lives in a variable whose address a getter took, so the compiler would
// reload it for every pixel and not unroll the loop.
template <class Pixel>
void MapPixels(const Pixel* __restrict pixels, uint8_t* __restrict result, const uint8_t* __restrict map,
               size_t count)
{
    // Precondition: map covers every index the pixel type can form, 256 entries for 8-bit pixels
    // and 16384 for 16-bit ones. The mask drops the top two bits of a 16-bit pixel, so 0xC005
    // reads entry 5 and no pixel can index past entry 16383. The __restrict pointers require that
    // the three buffers do not overlap.
    for (size_t i = 0; i < count; ++i) {
        if constexpr (sizeof(Pixel) == 1)
            result[i] = map[pixels[i]];
        else
            result[i] = map[pixels[i] & 0x3FFF];
    }
}

}  // namespace

// Runs body inside FilterBody, but replaces any COmbraException from it by a new one that keeps
// just the error number and carries this module and the entry method's line. Other exception types
// pass through to FilterBody unchanged.
template <class Body>
HRESULT CImportFilter8000::NumberOnlyBody(int line, Body&& body) noexcept
{
    return FilterBody(line, [&] {
        try {
            body();
        } catch (COmbraException* e) {
            // The number has to be taken before Delete, because the exception is a heap object
            // that is gone afterwards.
            const int error = e->GetError();
            e->Delete();
            throw new COmbraException(error, kModule, line);
        }
    });
}

CImportFilter8000::CImportFilter8000(ImportOwner& owner, std::string lowerFileName)
    : CImportFilterBase(owner, std::move(lowerFileName), kModule)
{
}

CImportFilter8000::~CImportFilter8000()
{
    // The model comes out of the source's container, so it is let go before the source is
    // destroyed. The scratch files go last, since the source's archivers may hold them open until
    // TearDownSource has run.
    m_pModel.Release();
    TearDownSource();
    CoTaskMemFree(m_pOverview);
    m_pOverview = nullptr;
    m_pLut.Release();
    RemoveScratchFiles();
}

void CImportFilter8000::Raise(int error, int line) const
{
    // Exceptions are thrown by pointer: whoever catches one and does not pass it on has to call
    // Delete on it.
    throw new COmbraException(error, kModule, line);
}

// May be called repeatedly; without a source it does nothing. It runs from the destructor and from
// a catch block, so COmbraExceptions raised while closing or destroying are swallowed here instead
// of leaving a noexcept function or replacing the error being reported.
void CImportFilter8000::TearDownSource() noexcept
{
    if (!m_pSource)
        return;
    try {
        if (m_pMainArchiver && m_pMainArchiver->IsOpen())
            m_pMainArchiver->Close();
    } catch (COmbraException* e) {
        e->Delete();
    }
    // The archiver belongs to the source pattern, so the borrowed pointer is cleared before the
    // source is destroyed and would leave it dangling.
    m_pMainArchiver = nullptr;
    // Closed without saving; the source is only read.
    m_pSource->CloseFile(FALSE);
    try {
        DestroyAndFinalRelease(m_pSource);
    } catch (COmbraException* e) {
        e->Delete();
    }
    m_pSource.Release();
}

// The error_code overload of remove reports a failure without throwing, so one file that cannot be
// removed does not stop the others from being tried. Clearing the list makes a second call
// harmless.
void CImportFilter8000::RemoveScratchFiles() noexcept
{
    for (const std::string& name : m_scratchFiles) {
        std::error_code ec;
        std::filesystem::remove(win32::ToHostPath(name).path, ec);
    }
    m_scratchFiles.clear();
}

// ---- the kind table ---------------------------------------------------------------------------

int CImportFilter8000::FileKind() const
{
    return m_kind == kT32 ? 1000 : 1006;
}

// Index 0 is counted too: a .g08 file reports 2, so the loop in CopyScreens, which starts at 1,
// copies one screen. A .t32 file reports 0 because its pixels hold the colours themselves. For
// .d08 and .d16 the number is asked of the source on each call, which can throw, and is 0 as long
// as there is no source.
uint16_t CImportFilter8000::ColorCount() const
{
    switch (m_kind) {
    case kG08:
        return 2;
    case kD08:
    case kD16: {
        if (!m_pSource)
            return 0;
        USHORT screens = 0;
        CComPtr<IColorInfo> info = SourceColorInfo();
        ThrowIfFailed(info->GetNumberOfScreens(0, &screens), info);
        // Caps the count. With an offset of 1, a source of 40 screens reports 40 and one of 70
        // reports 1 + 63 = 64.
        if (screens >= m_screenOffset + 64)
            screens = static_cast<USHORT>(m_screenOffset + 63);
        return screens;
    }
    default:
        return 0;
    }
}

HRESULT CImportFilter8000::GetColorMode(_EColorMode* u_peColorMode)
{
    if (!u_peColorMode)
        return E_POINTER;
    // For .t32 the answer depends on m_boXYZ, which LoadSource sets from the colour record, so it
    // is settled once ReadImportHeader has succeeded.
    switch (m_kind) {
    case kT32:
        *u_peColorMode = m_boXYZ ? ColorMode_XYZColor : ColorMode_TrueColor;
        break;
    case kG08:
        *u_peColorMode = ColorMode_GreyShade;
        break;
    default:
        *u_peColorMode = ColorMode_DefinedColor;
        break;
    }
    return S_OK;
}

HRESULT CImportFilter8000::SupportCombineFiles(char* u_pboCombine)
{
    if (!u_pboCombine)
        return E_POINTER;
    *u_pboCombine = m_kind == kG08 ? 1 : 0;
    return S_OK;
}

HRESULT CImportFilter8000::GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                        _ECompressMode* u_peCompressMode)
{
    if (!u_peHalftoneMode || !u_peCompressMode)
        return E_POINTER;
    return FilterBody(__LINE__, [&] {
        // This check stands outside the try block so that an unknown kind keeps its own error
        // number; anything raised inside the block is reported as OMBRA_E_EXCEPTION.
        if (m_kind != kT32 && m_kind != kG08 && m_kind != kD08 && m_kind != kD16)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        try {
            *u_peHalftoneMode = m_kind == kT32 ? HalftoneMode_0 : HalftoneMode_256;
            *u_peCompressMode = CompressModeOfColor(0);
        } catch (COmbraException* e) {
            e->Delete();
            Raise(OMBRA_E_EXCEPTION, __LINE__);
        }
    });
}

// One container holds the lines of all colours, so the index is ignored and the answer comes from
// the container's sub ID that ReadHeader probed. Sub IDs not listed here give the default mode.
// PreImportLines also uses the result to pick the type of the grey lookup object.
_ECompressMode CImportFilter8000::CompressModeOfColor(int) const
{
    switch (m_containerSubId) {
    case 10:
    case 30:
    case 50:
        return CompressMode_Compressed;
    case 0:
    case 20:
    case 40:
        return CompressMode_Expanded;
    default:
        return CompressMode_Default;
    }
}

// ---- the source -------------------------------------------------------------------------------

CComPtr<IColorInfo> CImportFilter8000::SourceColorInfo() const
{
    // Every access to the source's colour data comes through here, so a call before
    // ReadImportHeader, or after the source was taken down, ends in an error and not in a null
    // dereference. A getter that succeeds but yields null is caught separately below.
    if (!m_pSource)
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    CComPtr<IColorInfo> info;
    ThrowIfFailed(m_pSource->GetColorInfo(&info), m_pSource);
    if (!info)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return info;
}

CComPtr<IScreenInfo> CImportFilter8000::SourceScreenInfo() const
{
    if (!m_pSource)
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    CComPtr<IScreenInfo> info;
    ThrowIfFailed(m_pSource->GetScreenInfo(&info), m_pSource);
    if (!info)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return info;
}

USHORT CImportFilter8000::SourceScreenCount() const
{
    USHORT screens = 0;
    CComPtr<IColorInfo> info = SourceColorInfo();
    ThrowIfFailed(info->GetNumberOfScreens(0, &screens), info);
    return screens;
}

// Translates a screen number of the import into one of the source. Number 0 stays 0 whatever the
// offset is, an offset of 1 leaves the others as they are (3 stays 3), and any other offset is
// added.
USHORT CImportFilter8000::SourceScreen(int i) const
{
    // Computed in 64 bits so that a large index cannot overflow before the range test below sees
    // it.
    const int64_t screen = i <= 0 ? 0 : (m_screenOffset == 1 ? i : int64_t{m_screenOffset} + i);
    // A screen the source does not hold would be read past its screen list.
    if (i < 0 || screen >= SourceScreenCount())
        Raise(OMBRA_E_INDEX, __LINE__);
    return static_cast<USHORT>(screen);
}

// Reduces the source's count to the two cases the import tells apart: 2 shades or fewer give 2,
// and anything above, 17 for example, gives 256.
int CImportFilter8000::ShadesOfColor(int index) const
{
    USHORT shades = 0;
    CComPtr<IScreenInfo> info = SourceScreenInfo();
    ThrowIfFailed(info->GetNrOfShades(SourceScreen(index), &shades), info);
    return shades > 2 ? 256 : 2;
}

void CImportFilter8000::FillBaseColor(int index, IBaseColor* color, int colorway)
{
    if (m_kind == kT32)
        return;
    CComPtr<IColorInfo> info = SourceColorInfo();
    USHORT way = static_cast<USHORT>(colorway);
    if (colorway == 0xFFFF)
        ThrowIfFailed(info->GetCurrentColorway(&way), info);
    CComPtr<IColorwayHeader> header;
    ThrowIfFailed(info->GetColorwayHeader(way, &header), info);
    if (!header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayColor> colours;
    ThrowIfFailed(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours)), header);
    CComPtr<IBaseColor> source;
    ThrowIfFailed(colours->GetColor(static_cast<USHORT>(index), &source), colours);
    if (!source)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    ThrowIfFailed(color->CopyFrom(source), color);
}

void CImportFilter8000::GetOverview(unsigned int** buffer, unsigned int* width, unsigned int* height)
{
    // The block passes to the caller, who has to free it with CoTaskMemFree. It has 22500 entries
    // whatever size the file's own picture had: missing pixels stay 0 and surplus ones are cut
    // off.
    auto* pixels = static_cast<unsigned int*>(CoTaskMemAlloc(kOverviewPixels * sizeof(unsigned int)));
    if (!pixels)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    std::fill(pixels, pixels + kOverviewPixels, 0u);
    // A file without an overview, or with a smaller one, gives 0 for what it lacks.
    if (m_pOverview)
        std::copy_n(m_pOverview, std::min<unsigned int>(m_overviewPixels, kOverviewPixels), pixels);
    *buffer = pixels;
    *width = kOverviewSide;
    *height = kOverviewSide;
}

// ---- ReadImportHeader -------------------------------------------------------------------------

HRESULT CImportFilter8000::ReadImportHeader()
{
    return FilterBody(__LINE__, [&] {
        try {
            ReadHeader();
        } catch (...) {
            // After a failure no half-loaded source may stay behind, because ReadHeader takes an
            // existing m_pSource to be complete and would skip loading on the next call. The bare
            // throw passes the original exception on to FilterBody.
            TearDownSource();
            RemoveScratchFiles();
            throw;
        }
    });
}

void CImportFilter8000::ReadHeader()
{
    // The kind comes from the end of the name alone; the content is not consulted. A name with
    // none of the four endings leaves m_kind as it was, and the methods that depend on a known
    // kind reject it later.
    const std::string& name = FileName();
    if (EndsWith(name, ".g08"))
        m_kind = kG08;
    else if (EndsWith(name, ".t32"))
        m_kind = kT32;
    else if (EndsWith(name, ".d08"))
        m_kind = kD08;
    else if (EndsWith(name, ".d16"))
        m_kind = kD16;
    m_eAccess = PatternAccess_Read;
    if (name.empty())
        return;

    // A separate, short-lived archiver serves for the raw data and the container probe. It is
    // closed before the source pattern opens the same file through an archiver of its own.
    CHeaderBinFileArchiver header;
    header.Open(name.c_str(), FileService_File64, kOpenRead);
    CComPtr<IRawData> raw = CreateInProcess<IRawData>(CLSID_RawData);
    CComPtr<ITagObject> rawTag = TagOf(raw);
    ThrowIfFailed(rawTag->LookForAndLoad_COM_NonThreadSafe(&header, 600, 0, kAny), rawTag);
    // The container record is only probed: its sub ID tells how the lines are stored.
    ThrowIfFailed(rawTag->SetMainID_COM(500), rawTag);
    // Sub ID and version are left open for the search, so that GetSubID_COM below returns the one
    // found in the file. CompressModeOfColor switches on that number.
    ThrowIfFailed(rawTag->SetSubID_COM(kAny), rawTag);
    ThrowIfFailed(rawTag->SetVersion_COM(kAny), rawTag);
    ThrowIfFailed(rawTag->LookFor_COM_NonThreadSafe(&header, TRUE), rawTag);
    short sub = -1;
    ThrowIfFailed(rawTag->GetSubID_COM(&sub), rawTag);
    m_containerSubId = sub;

    CComPtr<ITimeRegistration> registration;
    DllGetTimeReg(&registration);
    // The registration is optional; without one the project identification is simply not set here.
    if (registration) {
        GUID project{};
        registration->GetCurrentProjectIdentification(&project);
        raw->SetProjectIdentification(project);
    }
    ThrowIfFailed(raw->Check(m_eAccess), raw);
    unsigned int width = 0, height = 0;
    double drop = 0, resX = 0, resY = 0;
    raw->GetWidthPixel(&width);
    raw->GetHeightPixel(&height);
    raw->GetDropmm(&drop);
    raw->GetResX(&resX);
    raw->GetResY(&resY);
    SetGeometry(static_cast<int>(width), static_cast<int>(height), drop, resX, resY);
    header.Close();

    // A non-null source is a completely loaded one, since ReadImportHeader takes it down on any
    // failure. A repeated call therefore refreshes the kind, the container's sub ID and the
    // geometry, and keeps the source.
    if (!m_pSource) {
        m_pSource.Release();
        ThrowIfFailedChecked(CoCreateInstance(CLSID_PatternInAnySTA, nullptr,
                                              CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                              IID_IPattern, reinterpret_cast<void**>(&m_pSource)),
                             m_pSource);
        MakeSourcePattern();
        ThrowIfFailed(m_pSource->SetRawData(raw), m_pSource);
        LoadSource();
    }
}

void CImportFilter8000::MakeSourcePattern()
{
    COmbraBSTR name(FileName().c_str());
    ThrowIfFailed(m_pSource->SetName(name), m_pSource);
    ThrowIfFailed(m_pSource->SetNrOfPackages(1), m_pSource);
    void* archiver = nullptr;
    ThrowIfFailed(m_pSource->GetArchiver(&archiver), m_pSource);
    // Borrowed from the source pattern, not owned: it is valid as long as m_pSource lives, and
    // TearDownSource clears it first.
    m_pMainArchiver = static_cast<CFileArchiver*>(archiver);
    if (!m_pMainArchiver)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // The archiver may come back open already, and is then used as it is. Otherwise the file is
    // opened for reading, with writing by others denied.
    if (!m_pMainArchiver->IsOpen())
        m_pMainArchiver->Open(FileName().c_str(), FileService_File64, kOpenRead);
}

void CImportFilter8000::LoadSource()
{
    CComPtr<IOverview> overview = CreateInProcess<IOverview>(CLSID_Overview);
    CComPtr<ITagObject> overviewTag = TagOf(overview);
    // A file without an overview (or with one that does not load) imports without one.
    try {
        ThrowIfFailed(overviewTag->LookForAndLoad_COM(m_pMainArchiver, 1400, 0, kAny), overviewTag);
        CoTaskMemFree(m_pOverview);
        // Pointer and count are reset together before the getter runs, so if it throws,
        // GetOverview finds no picture and not a freed block.
        m_pOverview = nullptr;
        m_overviewPixels = 0;
        ThrowIfFailed(overview->GetOverviewTRC(&m_overviewPixels, &m_pOverview), overview);
    } catch (COmbraException* e) {
        e->Delete();
    }

    CComPtr<IColorInfo> info;
    ColorInfoCreateInfo create{m_pSource};
    CreateTemplateComponent(info, CLSID_ColorInfo, &create);
    CComPtr<ITagObject> infoTag = TagOf(info);
    // Unlike the picture above, the colour record is required: if it does not load, the exception
    // leaves LoadSource and ReadImportHeader fails.
    ThrowIfFailed(infoTag->LookForAndLoad_COM(m_pMainArchiver, 200, kAny, kAny), infoTag);
    short sub = 0;
    ThrowIfFailed(infoTag->GetSubID_COM(&sub), infoTag);
    // Sub ID 30 marks XYZ colours. PreImportLines passes the same number on to the container
    // through SetColorInfoType.
    m_boXYZ = sub == 30;
    ThrowIfFailed(m_pSource->SetColorInfo(info), m_pSource);

    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    char check = 0;
    if (settings) {
        ThrowIfFailed(settings->GetCheckLine(&check), settings);
    } else {
        // Without a settings store the lines are taken as they are.
        DllLogMsg(4096, __FILE__, __LINE__, "Error: No settings store; the lines of the import are not checked.");
    }
    // Consulted by ImportLine for .g08 lines; the other kinds are not checked through this
    // setting.
    m_boCheckLines = check != 0;
}

// ---- PreImportLines ---------------------------------------------------------------------------

HRESULT CImportFilter8000::PreImportLines()
{
    return NumberOnlyBody(__LINE__, [&] {
        if (!m_pSource)
            Raise(OMBRA_E_EXCEPTION, __LINE__);
        IPatternProxy* proxy = NeedProxy();
        // Everything is loaded from the source before the target sees a call, so a source that
        // fails to load leaves the target untouched.
        CComPtr<IComments> comments;
        // The texts are loaded just for an import whose screens start at 0 in the target. The
        // pointer stays null otherwise, and the last block of this method tests it again.
        if (Owner().screenOffset == 0) {
            comments = CreateInProcess<IComments>(CLSID_Comments);
            CComPtr<ITagObject> tag = TagOf(comments);
            // Texts and raw data share the main ID 600; sub ID 20 selects the texts, where
            // ReadHeader used 0 for the raw data.
            ThrowIfFailed(tag->LookForAndLoad_COM(m_pMainArchiver, 600, 20, kAny), tag);
            ThrowIfFailed(m_pSource->SetComments(comments), m_pSource);
        }
        if (m_kind == kG08) {
            USHORT shades = 0;
            CComPtr<IScreenInfo> info = SourceScreenInfo();
            ThrowIfFailed(info->GetNrOfShades(SourceScreen(1), &shades), info);
            // Pixel values at or beyond the number of shades have no halftone value and keep 0.
            m_grey.fill(0);
            // One entry per 8-bit value: shades beyond them have no pixel value to map.
            for (USHORT j = 0; j < shades && j < m_grey.size(); ++j) {
                USHORT value = 0;
                ThrowIfFailed(info->GetHalftoneValue(1, j, &value), info);
                // Stretches the range 0 to 254 to 0 to 255, dropping the fraction: 254 gives 255,
                // 127 gives 127 (from 127.5), and 255 gives 256, which ToByte brings back to 255.
                m_grey[j] = ToByte(static_cast<int64_t>(value * 255.0 / 254.0));
            }
            // ImportLine swaps the source's line into the host's and applies the lookup to it in
            // place, so the lookup type has to match how the source stores its lines. Any mode
            // other than compressed is treated as expanded.
            int32_t type = CompressModeOfColor(0) == CompressMode_Compressed ? PixmapType_L08Compressed
                                                                             : PixmapType_L08Expanded;
            CreateTemplateComponent(m_pLut, CLSID_LutApplierLUT, &type);
        }
        OpenCompanions();

        CComPtr<IImageModelContainerHeader> header;
        ModelContainerHeaderCreateInfo create{m_pSource, static_cast<_ELoadModelMode>(1), -1, 0};
        CreateTemplateComponent(header, CLSID_ImageModelContainerHeader, &create);
        void* freeList = nullptr;
        ThrowIfFailed(header->GetFreeListInTmpFile(&freeList), header);
        ThrowIfFailed(m_pSource->SetImageModelContainerHeader(header), m_pSource);
        CComPtr<IImageModelContainer> container;
        ThrowIfFailed(header->GetImageModelContainer(0, &container), header);
        if (!container)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The colour type is set before the container's record is loaded below.
        if (m_boXYZ)
            ThrowIfFailed(container->SetColorInfoType(30), container);
        ThrowIfFailed(container->SetFreeListInTmpFile(freeList), container);
        CComPtr<ITagObject> containerTag = TagOf(container);
        ThrowIfFailed(containerTag->SetMainID_COM(500), containerTag);
        ThrowIfFailed(containerTag->LookForAndLoad_COM(m_pMainArchiver, 500, kAny, kAny), containerTag);
        // The extra white screen is added to the source alone: ColorCount stays 0 for .t32 and
        // CopyScreens is not run for it.
        if (m_kind == kT32) {
            CComPtr<IBaseColor> white = CreateInProcess<IBaseColor>(CLSID_BaseColor);
            ThrowIfFailed(white->SetRGBColor(0xFFFFFF), white);
            ThrowIfFailed(m_pSource->OverlayInitialize(TRUE), m_pSource);
            CComPtr<IColorInfo> info = SourceColorInfo();
            ThrowIfFailed(info->AddScreen(HalftoneMode_2, white, 0, 0, TRUE, 0, -1, FALSE, TRUE), info);
        }
        // Taking the address of a CComPtr that still holds a pointer would overwrite it and leak
        // the reference (ATL asserts on this), so the model of an earlier call is released first.
        m_pModel.Release();
        ThrowIfFailed(container->GetImageModel(&m_pModel, 0), container);
        if (!m_pModel)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The cached tables were derived from the source's screens, so a repeated call has to drop
        // them. m_boLoaded is set once the model is held; ImportLine tests both.
        m_screenTables.clear();
        m_boLoaded = true;

        const bool lined = m_kind != kT32;
        ThrowIfFailed(proxy->SetPatternOpacity(lined ? 10 : 0, FALSE), proxy);
        ScreensAndColours();
        if (ColorCount() > 64) {
            CComPtr<ITextManager> texts;
            DllGetTextHub(&texts);
            if (texts) {
                ThrowIfFailed(texts->SetQuestionDialog(kQuestionManyScreens, kButtonsYesNo), texts);
                int answer = 0;
                ThrowIfFailed(texts->GetResult(&answer), texts);
                if (answer == kAnswerNo)
                    m_screenOffset = kOffsetAfterNo;
            }
        }
        if (lined)
            CopyScreens();
        // In a combined import the colourways are left alone; just the screens are copied.
        if (!Owner().combine)
            CopyColourways();
        if (comments) {
            const std::pair<HRESULT (STDMETHODCALLTYPE IComments::*)(BSTR*),
                            HRESULT (STDMETHODCALLTYPE IPatternProxy::*)(BSTR)>
                texts[] = {{&IComments::GetRemarks, &IPatternProxy::SetRemarks},
                           {&IComments::GetCustomer, &IPatternProxy::SetCustomer},
                           {&IComments::GetDate, &IPatternProxy::SetDate},
                           {&IComments::GetDesign, &IPatternProxy::SetDesign},
                           {&IComments::GetChartRemarks, &IPatternProxy::SetChartRemarks},
                           {&IComments::GetOrder, &IPatternProxy::SetOrder}};
            for (const auto& [get, set] : texts) {
                // Declared inside the loop so that each getter starts with an empty string and the
                // text is freed after each turn.
                COmbraBSTR text;
                ThrowIfFailed(((*comments).*get)(&text), comments);
                ThrowIfFailed(((*proxy).*set)(text), proxy);
            }
            // Raises the opacity from the 10 set at the start to 100, as the last call on the
            // proxy and just when the texts were copied. For .t32 it is 0 both times.
            ThrowIfFailed(proxy->SetPatternOpacity(lined ? 100 : 0, FALSE), proxy);
        }
    });
}

void CImportFilter8000::OpenScratch(CFileArchiver* archiver, const char* prefix)
{
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    // With 0 as the unique number, GetTempFileName picks a free name and also creates the empty
    // file, so the name cannot be taken by someone else before it is opened.
    if (GetTempPath(MAX_PATH, folder) == 0 || GetTempFileName(folder, prefix, 0, name) == 0)
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    // Recorded before Open, because the file exists already and has to be removed even if opening
    // it throws.
    m_scratchFiles.emplace_back(name);
    archiver->Open(name, FileService_File64, kOpenScratch);
}

// Makes sure that the source's working archiver and tag archiver are open before the container is
// built on the source. Both belong to the source; an archiver that is already open is not
// reopened.
void CImportFilter8000::OpenCompanions()
{
    void* tmp = nullptr;
    void* tag = nullptr;
    ThrowIfFailed(m_pSource->GetTmpArchiver(&tmp), m_pSource);
    ThrowIfFailed(m_pSource->GetTagArchiver(&tag), m_pSource);
    auto* tmpArchiver = static_cast<CFileArchiver*>(tmp);
    auto* tagArchiver = static_cast<CFileArchiver*>(tag);
    if (!tmpArchiver || !tagArchiver)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    ThrowIfFailed(m_pSource->SetPatternAccess(PatternAccess_Read), m_pSource);
    // Importing never writes beside the customer's file (which may lie on read-only media): the
    // working file is a scratch file, and an existing tag file is only read.
    if (!tmpArchiver->IsOpen())
        OpenScratch(tmpArchiver, "i8t");
    // Applied to the working file in both cases, freshly opened or found open.
    tmpArchiver->SetIntel(false);
    if (!tagArchiver->IsOpen()) {
        COmbraBSTR tagName;
        ThrowIfFailed(m_pSource->GetTagFileName(&tagName), m_pSource);
        const std::string tagPath = com::BstrToUtf8(tagName);
        if (!tagPath.empty() && CFileArchiver::FileExists(tagPath.c_str()))
            tagArchiver->Open(tagPath.c_str(), FileService_File64, kOpenRead);
        else
            OpenScratch(tagArchiver, "i8g");
    }
}

// Copies each screen's name, production process and output parameters. The parameters exist once
// per output device, so they are copied in a loop that switches source and target to the same
// device before reading and writing. Screen 0 is skipped.
void CImportFilter8000::CopyScreens()
{
    IPatternProxy* proxy = NeedProxy();
    for (int i = 1; i < ColorCount(); ++i) {
        // In a combined import the target number is -1 cast to unsigned short, 65535, and not a
        // position in the pattern; otherwise the target uses the same number as the loop.
        const auto t = static_cast<unsigned short>(Owner().combine ? -1 : i);
        const USHORT s = SourceScreen(i);
        CComPtr<IScreenInfo> info = SourceScreenInfo();
        {
            COmbraBSTR name;
            ThrowIfFailed(info->GetName(s, &name), info);
            ThrowIfFailed(proxy->SetScreenName(t, name), proxy);
        }
        {
            COmbraBSTR production;
            ThrowIfFailed(info->GetProductionName(s, &production), info);
            ThrowIfFailed(proxy->SetProductionProcess(production, t), proxy);
            if (production.Length() != 0)
                ThrowIfFailed(proxy->SetPPApproved(TRUE, t), proxy);
        }
        // The screen's device has to be read before the loop below, which changes it in source and
        // target; both are set back to it at the end.
        _OutputDevice device = DevicePlotter;
        ThrowIfFailed(info->GetDevice(s, &device), info);
        ThrowIfFailed(proxy->SetDevice(t, device), proxy);
        for (int k = 0; k < 3; ++k) {
            const auto d = static_cast<_OutputDevice>(k);
            ThrowIfFailed(proxy->SetDevice(t, d), proxy);
            // The getters that follow take a screen but no device, so they depend on this switch
            // having been made first.
            ThrowIfFailed(info->SetDevice(s, d), info);
            USHORT outputable = 0;
            ThrowIfFailed(info->GetOutputable(s, &outputable), info);
            ThrowIfFailed(proxy->SetOutputable(outputable != 0 ? 1 : 0, t), proxy);
            USHORT shades = 0;
            ThrowIfFailed(info->GetNrOfShades(s, &shades), info);
            {
                TaskBlock<USHORT> graph;
                int size = 0;
                ThrowIfFailed(info->GetRasterGraph(s, &size, &graph.p), info);
                if (shades == 2) {
                    // A bilevel screen sends two points, whatever the source's graph held.
                    USHORT two[2] = {0, 0};
                    // The first point is always 0 and the second is taken from the source's graph,
                    // or is 0 if the graph has fewer than two points. A screen that is not
                    // outputable gets 0x0FFF instead: a graph of {5, 300} is sent as {0, 300} when
                    // outputable and as {0, 4095} when not.
                    if (graph.p && size > 1)
                        two[1] = graph.p[1];
                    if (outputable == 0)
                        two[1] = 0x0FFF;
                    ThrowIfFailed(proxy->SetRasterGraph(t, two, 2), proxy);
                } else {
                    // A missing graph is sent with size 0, whatever size the getter reported, so
                    // the size never promises points behind a null pointer.
                    ThrowIfFailed(proxy->SetRasterGraph(t, graph.p, graph.p ? size : 0), proxy);
                }
            }
            double angle = 0, rasterSize = 0, level = 0;
            _RasterMode mode{};
            _RasterCorr correction{};
            ThrowIfFailed(info->GetRasterAngle(s, &angle), info);
            ThrowIfFailed(info->GetRasterSize(s, &rasterSize), info);
            ThrowIfFailed(info->GetRasterMode(s, &mode), info);
            ThrowIfFailed(info->GetRasterCorrection(s, &correction), info);
            ThrowIfFailed(info->GetRasterLevel(s, &level), info);
            ThrowIfFailed(proxy->SetRasterParameter(t, angle, rasterSize, mode, correction, level), proxy);

            // A device's parameter set has only its own values (an engraver's mode is no
            // plotter's): a value the set does not have is not copied.
            const auto ifKnown = [](auto&& copy) {
                // Getter and setter run in one call of copy, so a value the source does not have
                // is not written to the target either. Just OUTPUTPARAM_E_KIND is skipped; any
                // other error is thrown on and ends the import.
                try {
                    copy();
                } catch (COmbraException* e) {
                    if (e->GetError() != OUTPUTPARAM_E_KIND)
                        throw;
                    e->Delete();
                }
            };
            ifKnown([&] {
                unsigned int count = 0;
                ThrowIfFailed(info->GetOutputRepeatsInCircumference(s, &count), info);
                ThrowIfFailed(proxy->SetOutputRepeatsInCircumference(t, count), proxy);
            });
            using Getter = HRESULT (STDMETHODCALLTYPE IScreenInfo::*)(USHORT, double*);
            using Setter = HRESULT (STDMETHODCALLTYPE IPatternProxy::*)(unsigned short, double);
            // Each pair goes through ifKnown separately, so one value that the device lacks does
            // not keep the following ones from being copied.
            const auto copy = [&](Getter get, Setter set) {
                ifKnown([&] {
                    double value = 0;
                    ThrowIfFailed(((*info).*get)(s, &value), info);
                    ThrowIfFailed(((*proxy).*set)(t, value), proxy);
                });
            };
            copy(&IScreenInfo::GetOutputCircumference, &IPatternProxy::SetOutputCircumference);
            copy(&IScreenInfo::GetOutputRepeatWidth, &IPatternProxy::SetOutputRepeatWidth);
            copy(&IScreenInfo::GetOutputRepeatHeight, &IPatternProxy::SetOutputRepeatHeight);
            copy(&IScreenInfo::GetOutputDrop, &IPatternProxy::SetOutputDrop);
            copy(&IScreenInfo::GetOutputPulsLength, &IPatternProxy::SetOutputPulseLength);
            copy(&IScreenInfo::GetOutputHRes, &IPatternProxy::SetOutputHRes);
            copy(&IScreenInfo::GetOutputVRes, &IPatternProxy::SetOutputVRes);
            copy(&IScreenInfo::GetOutputWidth, &IPatternProxy::SetOutputWidth);
            copy(&IScreenInfo::GetOutputHeight, &IPatternProxy::SetOutputHeight);
            copy(&IScreenInfo::GetOutputStart, &IPatternProxy::SetOutputStart);
            copy(&IScreenInfo::GetOutputSpeed, &IPatternProxy::SetOutputSpeed);
            copy(&IScreenInfo::GetOutputPower, &IPatternProxy::SetOutputPower);
            copy(&IScreenInfo::GetOutputFocus, &IPatternProxy::SetOutputFocus);
            ifKnown([&] {
                _EngraverMode engraver{};
                ThrowIfFailed(info->GetEngraverOutputMode(s, &engraver), info);
                ThrowIfFailed(proxy->SetEngraverOutputMode(t, engraver), proxy);
            });
            ifKnown([&] {
                _PlotterMode plotter{};
                ThrowIfFailed(info->GetPlotterOutputMode(s, &plotter), info);
                ThrowIfFailed(proxy->SetPlotterOutputMode(t, plotter), proxy);
            });
            ifKnown([&] {
                unsigned int time = 0;
                ThrowIfFailed(info->GetOutputTime(s, &time), info);
                ThrowIfFailed(proxy->SetOutputTime(t, time), proxy);
            });
        }
        ThrowIfFailed(proxy->SetDevice(t, device), proxy);
        ThrowIfFailed(info->SetDevice(s, device), info);
    }
}

// Colourway 0 is just renamed, as the proxy has it already; each further one is added and then
// given its colours and its blotch. For .d08 and .d16 the screen sequence is passed on as well.
void CImportFilter8000::CopyColourways()
{
    IPatternProxy* proxy = NeedProxy();
    CComPtr<IColorInfo> info = SourceColorInfo();
    USHORT n = 0, current = 0;
    ThrowIfFailed(info->GetNumberOfColorways(&n), info);
    // Read before the loop, which changes the source's current colourway on every turn; the proxy
    // is set to this one at the end.
    ThrowIfFailed(info->GetCurrentColorway(&current), info);
    CComPtr<IBaseColor> blotch = CreateInProcess<IBaseColor>(CLSID_BaseColor);
    for (USHORT w = 0; w < n; ++w) {
        ThrowIfFailed(info->SetCurrentColorway(w, FALSE), info);
        CComPtr<IColorwayHeader> header;
        ThrowIfFailed(info->GetColorwayHeader(w, &header), info);
        if (!header)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        COmbraBSTR name;
        ThrowIfFailed(header->GetName(&name), header);
        if (w == 0) {
            ThrowIfFailed(proxy->SetNameOfColorway(0, name), proxy);
        } else {
            ThrowIfFailed(proxy->AddColorway(name), proxy);
            CComPtr<IColorwayColor> colours;
            ThrowIfFailed(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours)), header);
            const uint16_t count = ColorCount();
            for (int i = 0; i < count; ++i) {
                CComPtr<IBaseColor> colour;
                ThrowIfFailed(colours->GetColor(SourceScreen(i), &colour), colours);
                // Source and target count differently: the source index goes through SourceScreen,
                // while the target index is moved by the owner's screen offset.
                ThrowIfFailed(proxy->SetColor(static_cast<unsigned int>(Owner().screenOffset + i), colour,
                                              static_cast<short>(w)),
                              proxy);
            }
            char isBlotch = 0;
            ThrowIfFailed(header->GetBlotch(&isBlotch), header);
            ThrowIfFailed(proxy->SetBlotch(isBlotch, static_cast<short>(w)), proxy);
            if (isBlotch) {
                // In the source the blotch colour is asked for at the index following the last
                // colour; in the proxy it is stored at the index equal to its number of screens.
                // The one blotch object is reused for all colourways, since CopyFrom overwrites
                // it.
                FillBaseColor(count, blotch, w);
                unsigned short screens = 0;
                ThrowIfFailed(proxy->GetNrOfScreens(&screens), proxy);
                // The blotch belongs to the colourway being copied, not to colourway 0.
                ThrowIfFailed(proxy->SetColor(screens, blotch, static_cast<short>(w)), proxy);
            }
        }
        if (m_kind == kD08 || m_kind == kD16) {
            CComPtr<IColorwayHeader> shown;
            ThrowIfFailed(m_pSource->GetColorwayHeader(&shown), m_pSource);
            if (!shown)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            TaskBlock<USHORT> sequence;
            USHORT entries = 0;
            ThrowIfFailed(shown->GetSequenceInverse(0, &entries, &sequence.p, TRUE), shown);
            USHORT* first = sequence.p;
            if (m_screenOffset != 1) {
                // The minimum keeps the pointer inside the block and the count from wrapping: of
                // 100 entries the last 36 are sent, of 40 none.
                const USHORT skipped = std::min<USHORT>(entries, 64);
                first += skipped;
                entries = static_cast<USHORT>(entries - skipped);
            }
            ThrowIfFailed(proxy->SetSequence(entries, first), proxy);
        }
    }
    if (n > 1) {
        // Going to the next colourway first makes the second call a real change even if the proxy
        // stood on the wanted one already. With 3 colourways and 2 as the current one the steps
        // are 0, then 2. With a single colourway there is nothing to switch.
        ThrowIfFailed(proxy->SetCurrentColorway(static_cast<unsigned short>((current + 1) % n), FALSE), proxy);
        ThrowIfFailed(proxy->SetCurrentColorway(current, TRUE), proxy);
    }
}

// ---- ImportLine -------------------------------------------------------------------------------

void CImportFilter8000::CheckLine(ILineData* line, short bytes) const
{
    if (!line)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // A line runs along the pattern's height, and the width counts the lines. So the pixel count
    // is compared with Height(), whereas ImportLine checks the line number against Width().
    unsigned int pixels = 0;
    short width = 0;
    ThrowIfFailed(line->GetUncompressedSize(&pixels), line);
    ThrowIfFailed(line->GetBytesPerPixel(&width), line);
    // A line of another size or pixel width would be written past its end or left half stale.
    if (pixels != static_cast<unsigned int>(Height()) || width != bytes)
        Raise(OMBRA_E_INVALIDVALUE, __LINE__);
}

// Builds the map from pixel value to the 8-bit shade of one screen. Each screen of n shades owns n
// - 1 consecutive values, then follows one full-tone value per screen, then the overlays' own
// values. With 2, 2 and 4 shades the total is 5: screen 2 starts at 2, fills 2 to 4 from halftone
// values 1 to 3, and has its full tone at 5 + 2 = 7. The table is stored last, so a failure leaves
// no partial one in the cache.
const std::vector<uint8_t>& CImportFilter8000::ScreenTable(short screen)
{
    auto found = m_screenTables.find(screen);
    if (found != m_screenTables.end())
        return found->second;
    std::vector<uint8_t> table(kScreenTableEntries, 0);
    bool outside = false;
    // Positions outside the table are dropped and just noted in the flag, so that a damaged file
    // costs one log message per table and not one per value.
    const auto put = [&](int64_t at, int64_t value) {
        // Positions beyond the table come from a file whose shades overrun the 14-bit values.
        if (at < 0 || at >= static_cast<int64_t>(kScreenTableEntries)) {
            outside = true;
            return;
        }
        table[static_cast<size_t>(at)] = ToByte(value);
    };
    CComPtr<IScreenInfo> info = SourceScreenInfo();
    CComPtr<IScreenInfoHeader> header;
    ThrowIfFailed(m_pSource->GetScreenInfoHeader(&header), m_pSource);
    if (!header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT m = 0;
    ThrowIfFailed(header->GetNrOfScreens(0, &m), header);
    const USHORT source = SourceScreen(screen);
    int64_t total = 0, base = 0;
    USHORT shades = 0;
    for (int j = 0; j < m; ++j) {
        USHORT n = 0;
        ThrowIfFailed(info->GetNrOfShades(SourceScreen(j), &n), info);
        total += int64_t{n} - 1;
        if (j < screen)
            base += int64_t{n} - 1;
        if (j == screen)
            shades = n;
    }
    // The loop did not meet this screen, so its shades are fetched separately. Its base then
    // equals the total, as all screens counted came before it.
    if (screen >= m)
        ThrowIfFailed(info->GetNrOfShades(source, &shades), info);
    if (shades == 2) {
        // A bilevel screen owns a single value, which means full tone.
        put(base, 255);
    } else {
        // Writes shades - 1 entries, starting at halftone value 1; a screen of 0 or 1 shades
        // writes none. The integer division rounds down: 254 gives 255 and 127 gives 127.
        for (int k = 0; k + 2 <= shades; ++k) {
            USHORT value = 0;
            ThrowIfFailed(info->GetHalftoneValue(source, static_cast<USHORT>(k + 1), &value), info);
            put(base + k, int64_t{value} * 255 / 254);
        }
    }
    put(total + screen, 255);
    USHORT overlays = 0;
    ThrowIfFailed(header->GetNrOfOverlays(&overlays), header);
    for (USHORT o = 0; o < overlays; ++o) {
        TaskBlock<USHORT> screens, values, densities;
        USHORT a = 0, b = 0, nd = 0;
        ThrowIfFailed(info->GetScreens(o, &a, &screens.p), info);
        const USHORT* end = screens.p ? screens.p + a : nullptr;
        const USHORT* at = screens.p ? std::find(screens.p, screens.p + a, static_cast<USHORT>(screen)) : nullptr;
        if (!at || at == end)
            continue;
        // The column of this screen within the overlay. The densities form one row per pixel value
        // with one column for each of the overlay's a screens: with 3 screens, column 1 and the
        // third pixel value (k = 2), the entry read is 2 * 3 + 1 = 7. Overlays are written last,
        // so they win where a position was filled before.
        const size_t p = static_cast<size_t>(at - screens.p);
        ThrowIfFailed(info->GetPixelValues(o, &b, &values.p), info);
        ThrowIfFailed(info->GetDensities(o, &nd, &densities.p), info);
        if (!values.p || !densities.p)
            continue;
        for (size_t k = 0; k < b; ++k)
            put(values.p[k], densities.p[k * a + p]);
    }
    if (outside)
        DllLogMsg(4096, __FILE__, __LINE__, "Error: Screen values beyond the 14-bit pixel range were not mapped.");
    // Counts the tables really built; a screen found in the cache returns before this.
    ++m_tableBuilds;
    return m_screenTables.emplace(screen, std::move(table)).first->second;
}

// Delivers line u_uiLineNr of the pattern, for .d08 and .d16 as the shades of one screen. The
// kind, the loaded model and the line number are checked before the host's line is touched.
HRESULT CImportFilter8000::ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine, unsigned int,
                                      unsigned int, short u_shScreenNr)
{
    return NumberOnlyBody(__LINE__, [&] {
        if (m_kind != kT32 && m_kind != kG08 && m_kind != kD08 && m_kind != kD16)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!m_boLoaded || !m_pModel)
            Raise(OMBRA_E_EXCEPTION, __LINE__);
        if (u_uiLineNr >= static_cast<unsigned int>(Width()))
            Raise(OMBRA_E_INDEX, __LINE__);
        const int x = static_cast<int>(u_uiLineNr);
        // For these kinds -1 names no screen to map, so the call succeeds and leaves the host's
        // line as it is.
        if ((m_kind == kD08 || m_kind == kD16) && u_shScreenNr == -1)
            return;
        CheckLine(u_pIResultingLine, m_kind == kT32 ? 4 : 1);
        CComPtr<ILineData> source;
        ThrowIfFailed(m_pModel->ReadLines(x, 1, &source), m_pModel);
        if (!source)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (m_kind == kT32 || m_kind == kG08) {
            // Exchanges the contents of the two lines instead of copying pixels. From here on the
            // host's line holds the source's data, and the grey lookup below works on it in place.
            u_pIResultingLine->Swap(source);
            if (m_kind == kG08) {
                if (m_boCheckLines) {
                    unsigned int memory = 0, size = 0, runs = 0;
                    LONG illegal = 0;
                    // The check runs before the lookup walks through the line data. Just a failing
                    // result stops the import; the counts returned are not used.
                    ThrowIfFailed(u_pIResultingLine->Check(FALSE, FALSE, &memory, &size, &runs, &illegal, nullptr),
                                  u_pIResultingLine);
                }
                if (!m_pLut)
                    Raise(OMBRA_E_EXCEPTION, __LINE__);
                ThrowIfFailed(m_pLut->Do(u_pIResultingLine, 0, Height(), m_grey.data(), OptimizeMode_Complete), m_pLut);
            }
            // Pairs with ReadLines above, and comes when the source line is no longer needed; the
            // mapping path below ends with the same call.
            ThrowIfFailed(m_pModel->DiscardLines(x, 1), m_pModel);
            return;
        }
        const std::vector<uint8_t>& table = ScreenTable(u_shScreenNr);
        // Both lines have to be expanded, because MapPixels works on plain arrays with one element
        // per pixel. Their buffers are fetched after this step, so the pointers refer to the
        // expanded data.
        ThrowIfFailed(source->Uncompress(), source);
        ThrowIfFailed(u_pIResultingLine->Uncompress(), u_pIResultingLine);
        unsigned int n = 0;
        short bytes = 0;
        ThrowIfFailed(source->GetUncompressedSize(&n), source);
        ThrowIfFailed(source->GetBytesPerPixel(&bytes), source);
        // The model's pixels must have the file's width, or they would be read past their end.
        if (bytes != (m_kind == kD16 ? 2 : 1))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        void* in = nullptr;
        void* out = nullptr;
        ThrowIfFailed(source->GetLine(&in), source);
        ThrowIfFailed(u_pIResultingLine->GetLine(&out), u_pIResultingLine);
        if (!in || !out)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // Source pixels beyond the host's line are not written.
        n = std::min(n, static_cast<unsigned int>(Height()));
        auto* result = static_cast<uint8_t*>(out);
        if (m_kind == kD08) {
            MapPixels(static_cast<const uint8_t*>(in), result, table.data(), n);
        } else {
            // The 16-bit pixels are masked to 14 bits inside MapPixels, which keeps the index
            // within the table whatever the file holds.
            MapPixels(static_cast<const uint16_t*>(in), result, table.data(), n);
        }
        ThrowIfFailed(m_pModel->DiscardLines(x, 1), m_pModel);
    });
}

}  // namespace importkit
