// The pattern's file set: its names, its archivers, creating a new pattern and opening one.
#include <string>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetModes.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetNames.h"
#include "Basic/APP/FileData/Pattern/detail/PatternHelpers.h"
#include "Basic/APP/FileData/Pattern/detail/SaveCommit.h"
#include "Basic/APP/FileData/Pattern/detail/SubObjects.h"
#include "Basic/APP/FileData/model/FreeListInTmpFile.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Includes/ColorwayItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/ErrorCodes.h"

// Keeps a design in a main file with two companions, a temporary file and a tag file, each reached
// through its own archiver member. The main name and the access mode together decide the
// companions' names, so a name has to be set before a pattern is created or opened. Opening closes
// what is still open, finishes an interrupted save if access allows, opens the three files, loads
// the sub-objects' records and saves leftover changes at once. Creating sets up the sub-objects
// from the caller's measurements and needs no main file unless image data is written directly.
// Errors travel as exceptions inside the bodies and leave the interface methods as HRESULTs.
#define PATTERN_BODY(...) OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] __VA_ARGS__)
// The body is passed as variadic arguments because a comma between its braces but outside
// parentheses would otherwise split it. It becomes a lambda, so a return inside leaves only the
// lambda, with an HRESULT or with nothing. This macro asks for the OmbraCatch::All handler, the
// one above for OmbraCatch::NoMemory.
#define PATTERN_BODY_MEMORY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

namespace {

// A new copy of the text into the caller's BSTR (a null text gives null).
void CopyOut(const COmbraBSTR& text, BSTR* out)
{
    // The caller's pointer is checked before the copy is made, and written last, so a failure
    // leaves the caller's variable untouched and no copy without an owner. On success the caller
    // owns the BSTR.
    if (!out)
        throw new COmbraException(OMBRA_E_NULLPOINTER, CPattern::kSource, __LINE__);
    BSTR copy = text.Copy();
    // A null copy counts as out of memory only when there was text to copy; a null or empty name
    // may give null without an error.
    if (text.Length() != 0 && !copy)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, CPattern::kSource, __LINE__);
    *out = copy;
}

// A copy of the caller's text (null stays null).
COmbraBSTR CopyIn(BSTR text)
{
    COmbraBSTR copy(text ? designdoc::MakeBstr(com::BstrView(text)) : COmbraBSTR());
    // A null result is an error only for a non-null argument, which keeps "no text given" apart
    // from a failed allocation.
    if (text && !copy)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, CPattern::kSource, __LINE__);
    return copy;
}

// The class of the embedded object that keeps the blend opacity of a multi-screen design at 0.
DEFINE_GUID_TEXT(kClsidBlendKeeper, "008784B8-9532-4D20-969B-372F7DA88F6A");

// A sub-object's tagged-record face.
CComPtr<ITagObject> TagOf(IUnknown* object)
{
    // A null object raises a COmbraException here rather than crashing on the call below. The
    // optional loads in LoadRecords depend on this: an object that does not exist is treated there
    // like a record that could not be loaded.
    if (!object)
        throw new COmbraException(OMBRA_E_NULLPOINTER, CPattern::kSource, __LINE__);
    CComPtr<ITagObject> tag;
    ThrowIfFailed(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), object);
    return tag;
}

// Loads the object's record found by main and sub ID, any version.
void LoadRecord(IUnknown* object, CBinFileArchiver* archiver, int16_t mainId, int16_t subId)
{
    CComPtr<ITagObject> tag = TagOf(object);
    // A failure is raised with its error code, and the callers choose by that code:
    // COREIO_E_TAGNOTFOUND is accepted for the object lists, COREIO_E_CONVERSION leads to a
    // warning for raw data and comments.
    ThrowIfFailed(tag->LookForAndLoad_COM(archiver, mainId, subId, CTagFileObject::kAny), tag);
}

// Record IDs of the file set.
constexpr int16_t kRawDataId = 0x4258;
// The comments record shares its main ID with the raw data record, so only the sub ID tells them
// apart: 0 finds the raw data, 20 the comments.
constexpr int16_t kCommentsSubId = 20;
constexpr int16_t kColorInfoId = 0x40C8;
constexpr int16_t kHeaderId = 0x4208;
constexpr int16_t kVectorObjListId = 0x5388;
constexpr int16_t kEmbeddedObjListId = 0x5F40;
constexpr int16_t kOverviewId = 0x4578;
constexpr int16_t kPolygonTagId = 0x45DC;
constexpr int16_t kAutoCutTagId = 0x43E8;
constexpr int16_t kProfileId = 0x5B58;


// These operation numbers are not errors themselves. WithOperation adds them to the error
// information of a failed call to tell which operation was running.
constexpr int kOperationNewFile = 4101;
constexpr int kOperationCreate = 4097;
constexpr int kOperationOpen = 4098;
constexpr int kErrorNoName = 4550;

// Looks at the file exception's cause, not at the error number, to tell a refused access from
// other failures. The exception stays the caller's, who must delete it or throw it on.
bool AccessDenied(COmbraException* e)
{
    return e->GetErrorStruct().inFileExceptionCause == CFileException::accessDenied;
}

}  // namespace

// ---- Helpers of the file set ---------------------------------------------------------------------

HRESULT CPattern::WithOperation(HRESULT hr, int operation) noexcept
{
    // Only E_FAIL with an error object at hand is annotated. Other results, success included, pass
    // through, and hr itself is returned unchanged in every case.
    if (hr != E_FAIL || !m_pError)
        return hr;
    // Zero marks a free slot, and the first free one is taken so that earlier entries survive.
    // Slots starting 7, 0, 0 become 7, 4098, 0 for a failed open; when no slot is free the number
    // is dropped.
    for (int32_t& slot : m_pError->ainAdditionalInfo)
        if (slot == 0) {
            slot = operation;
            break;
        }
    return hr;
}

void CPattern::InformModified()
{
    char modified = m_boModified ? 1 : 0;
    Inform(ObserverEvent_PatternChanged, &modified, 1);
}

// Creating and opening send false at their start and true only near their end, so after a failure
// in between the observers still hold the pattern for invalid.
void CPattern::InformValidity(bool valid)
{
    char flag = valid ? 1 : 0;
    Inform(ObserverEvent_PatternValidityChanged, &flag, 1);
}

// The dialog is chosen by number alone; the text is used only when the warning goes to the log,
// which also happens when the text manager refuses the number.
void CPattern::ShowWarning(int number, const char* text) noexcept
{
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts && SUCCEEDED(texts->SetWarningDialog(number)))
        return;
    // Without a text manager the warning still reaches the log.
    std::string line = std::string("Warning: ") + text;
    DllLogMsg(4096, __FILE__, __LINE__, line.c_str());
}

void CPattern::OpenArchiver(CFileArchiver& archiver, const COmbraBSTR& name, UINT flags)
{
    archiver.Open(designdoc::FileSystemName(name).c_str(), FileService_File64, flags);
}

// Emptying the file matters because a later open takes content in a companion for changes that did
// not reach the main file.
void CPattern::CreateCompanion(CBinFileArchiver& archiver, const COmbraBSTR& name, UINT flags)
{
    OpenArchiver(archiver, name, flags);
    archiver.SetLength(0);
}

// An exception from one Close skips those after it and reaches the caller. Code that is already
// handling a failure uses CloseArchiversQuietly instead.
void CPattern::CloseArchivers()
{
    m_mainArchiver.Close();
    m_tmpArchiver.Close();
    m_tagArchiver.Close();
}

// Each archiver has its own try block, so one that fails to close does not keep the others open.
// Exceptions thrown by pointer are deleted here and nothing gets out, so the error being handled
// by the caller stays the one reported.
void CPattern::CloseArchiversQuietly() noexcept
{
    for (CFileArchiver* archiver : {static_cast<CFileArchiver*>(&m_mainArchiver), static_cast<CFileArchiver*>(&m_tmpArchiver),
                                    static_cast<CFileArchiver*>(&m_tagArchiver)}) {
        try {
            archiver->Close();
        } catch (COmbraException* e) {
            e->Delete();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
}

// Gives null without a header or without a free list, so callers must test the result. The lock
// lives inside the free list and is only borrowed: creating or opening a pattern replaces the
// header, after which a pointer fetched earlier must not be used.
CRecursiveLock* CPattern::FileLock()
{
    if (!m_pHeader)
        return nullptr;
    void* list = nullptr;
    ThrowIfFailed(m_pHeader->GetFreeListInTmpFile(&list), m_pHeader);
    return list ? &static_cast<CFreeListInTmpFile*>(list)->FileLock() : nullptr;
}

// ---- Names -------------------------------------------------------------------------------------

COmbraBSTR CPattern::ScratchDir()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    // Without a settings store there is no scratch directory to put a read-only pattern's
    // companions in: the name is refused rather than guessed.
    if (!settings)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    CComPtr<IMemorySettings> memory;
    ThrowIfFailed(settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), settings);
    COmbraBSTR dir;
    ThrowIfFailed(memory->GetScratchDir(&dir), memory);
    return dir;
}

// Works out both companion names from the main name and m_ePatternAccess, so it has to run again
// when either changes. SetPatternAccess stores the mode without doing so; SetName and the
// fallbacks to read access do. The names of files already open are kept apart, in
// m_bstrOpenedTmpName and m_bstrOpenedTagName.
void CPattern::DeriveCompanionNames()
{
    // A scratch companion reserved earlier and never opened is given back first, so that
    // naming a read-only pattern again does not leave empty files behind.
    if (m_bstrReservedTmpName && !(m_tmpArchiver.IsOpen() && m_bstrOpenedTmpName &&
                                   designdoc::SameNameIgnoringCase(m_bstrOpenedTmpName, m_bstrReservedTmpName))) {
        // Only a file of length 0 is deleted, so a scratch file that holds data is kept. A failure
        // to look at or delete it is dropped, since tidying up must not stop the pattern from
        // getting its new names.
        try {
            if (designdoc::FileExists(m_bstrReservedTmpName) &&
                CFileArchiver::GetFileLength(designdoc::FileSystemName(m_bstrReservedTmpName).c_str()) == 0)
                designdoc::DeleteIfExists(m_bstrReservedTmpName);
        } catch (COmbraException* e) {
            e->Delete();
        } catch (CException* e) {
            e->Delete();
        }
    }
    m_bstrReservedTmpName = COmbraBSTR();
    if (m_ePatternAccess == PatternAccess_Read) {
        // Without a main name there is nothing to derive scratch names from, so both become empty
        // and the scratch directory is not asked for. FastOpenFile ends this way when it clears
        // the name.
        if (!m_bstrName || m_bstrName.Length() == 0) {
            m_bstrTmpName = COmbraBSTR(u"");
            m_bstrTagName = COmbraBSTR(u"");
            return;
        }
        COmbraBSTR scratch = ScratchDir();
        designdoc::ReserveReadOnlyCompanions(scratch.View(), m_bstrName.View(), m_bstrTmpName, m_bstrTagName);
        m_bstrReservedTmpName = m_bstrTmpName;
        return;
    }
    // The endings are appended to the full name, not put in place of its extension: "rose.abc"
    // gives "rose.abc.tmp" and "rose.abc.tag" beside the main file.
    std::u16string main(m_bstrName.View());
    m_bstrTmpName = designdoc::MakeBstr(main + u".tmp");
    m_bstrTagName = designdoc::MakeBstr(main + u".tag");
}

// The argument is copied before m_bstrName is replaced, so the pattern's own name may be passed
// in, as NewFileBody does. The companion names are derived again even for an unchanged name,
// because the access mode may have changed. A name that differs only in case is stored, but
// observers are not told.
HRESULT STDMETHODCALLTYPE CPattern::SetName(BSTR u_bstrName)
{
    return PATTERN_BODY({
        COmbraBSTR name = CopyIn(u_bstrName);
        const bool same = designdoc::SameNameIgnoringCase(m_bstrName, name);
        m_bstrName = std::move(name);
        DeriveCompanionNames();
        if (same)
            return S_OK;
        char modified = m_boModified ? 1 : 0;
        return InformObservers(ObserverEvent_PatternChanged, &modified, 1);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetName(BSTR* u_pbstrName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrName, u_pbstrName); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTitle(BSTR* u_pbstrTitle)
{
    return PATTERN_BODY_MEMORY({
        if (!u_pbstrTitle)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        COmbraBSTR title = designdoc::MakeBstr(designdoc::TitleOf(m_bstrName.View()));
        *u_pbstrTitle = title.Detach();
    });
}

// Gives the derived name, which after a rename or a change of access can differ from the file the
// tag archiver has open. The same holds for GetTmpFileName below.
HRESULT STDMETHODCALLTYPE CPattern::GetTagFileName(BSTR* u_pbstrTagFileName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrTagName, u_pbstrTagFileName); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpFileName(BSTR* u_pbstrTmpFileName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrTmpName, u_pbstrTmpFileName); });
}

// Whether this name is null matters beyond its text: NewFileBody leaves a pattern with an import
// name in CreationMode_None and reports it as not yet valid.
HRESULT STDMETHODCALLTYPE CPattern::SetImportName(BSTR u_bstrImportName)
{
    return PATTERN_BODY({ m_bstrImportName = CopyIn(u_bstrImportName); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetImportName(BSTR* u_pbstrImportName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrImportName, u_pbstrImportName); });
}

HRESULT STDMETHODCALLTYPE CPattern::SetShapeFlag(char u_boShape)
{
    m_boShape = u_boShape != 0;
    return S_OK;
}

// ---- Access, flags and archivers -----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetPatternAccess(_EPatternAccess* u_pePatternAccess)
{
    if (!u_pePatternAccess)
        return E_POINTER;
    *u_pePatternAccess = m_ePatternAccess;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetPatternAccess(_EPatternAccess u_ePatternAccess)
{
    m_ePatternAccess = u_ePatternAccess;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetOverwriteFlag(char u_boOverwrite, BSTR u_bstrTmpDstNameFile)
{
    // The copy of the name runs inside the handler: running out of memory is error 1, and the
    // flag and name change together or not at all.
    return PATTERN_BODY_MEMORY({
        COmbraBSTR name = CopyIn(u_bstrTmpDstNameFile);
        m_boOverwrite = u_boOverwrite != 0;
        m_bstrTmpDstName = std::move(name);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverwriteFlag(char* u_pboOverwrite, BSTR* u_pbstrTmpDstNameFile)
{
    // The flag pointer is checked before the name is copied, so a null one cannot leave the caller
    // with a BSTR from a failed call. The flag is written last, once the copy has succeeded.
    return PATTERN_BODY_MEMORY({
        if (!u_pboOverwrite)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        CopyOut(m_bstrTmpDstName, u_pbstrTmpDstNameFile);
        *u_pboOverwrite = m_boOverwrite ? 1 : 0;
    });
}

// The pointer is borrowed: it addresses a member of this object, is not reference counted and must
// not be deleted. Being untyped, it has to be cast back to the member's own type. GetTmpArchiver
// and GetTagArchiver work the same way.
HRESULT STDMETHODCALLTYPE CPattern::GetArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = &m_mainArchiver;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = &m_tmpArchiver;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = &m_tagArchiver;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::IsArchiverOpen(char* u_pboOpen)
{
    // The temporary archiver tells whether the file set is open: a new pattern's main file is
    // made only by its first save.
    if (!u_pboOpen)
        return E_POINTER;
    *u_pboOpen = m_tmpArchiver.IsOpen() ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpArchiverLength(UINT64* u_puiLength)
{
    return PATTERN_BODY({
        if (!u_puiLength)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        *u_puiLength = m_tmpArchiver.GetLength();
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagArchiverLength(UINT64* u_puiLength)
{
    return PATTERN_BODY({
        if (!u_puiLength)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        *u_puiLength = m_tagArchiver.GetLength();
    });
}

// An existing header is told at once. A header made later by NewFileBody gets the stored flag when
// it is created, while LoadRecords creates its header with false whatever the flag says.
HRESULT STDMETHODCALLTYPE CPattern::SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile)
{
    return PATTERN_BODY_MEMORY({
        m_boWriteDirectly = u_boWriteDirectlyIntoFile != 0;
        if (m_pHeader)
            ThrowIfFailed(m_pHeader->SetWriteDirectlyIntoFile(u_boWriteDirectlyIntoFile), m_pHeader);
    });
}

// ---- Creating and opening -------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetCreationMode(_ECreationMode* u_peCreationMode)
{
    if (!u_peCreationMode)
        return E_POINTER;
    *u_peCreationMode = m_eCreationMode;
    return S_OK;
}

// With the main file open this is its real length. Otherwise it is the sum of the model sizes in
// all packages, so two models of 1000 and 4000 bytes give 5000; other records are not counted, and
// without a header the result is 0.
HRESULT STDMETHODCALLTYPE CPattern::GetFileLength(UINT64* u_puiFileLength)
{
    return PATTERN_BODY({
        if (!u_puiFileLength)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        if (m_mainArchiver.IsOpen()) {
            *u_puiFileLength = m_mainArchiver.GetLength();
            return;
        }
        UINT64 total = 0;
        for (USHORT package = 0; m_pHeader && package < m_usNrOfPackages; ++package) {
            CComPtr<IImageModelContainer> container;
            ThrowIfFailed(m_pHeader->GetImageModelContainer(package, &container), m_pHeader);
            if (!container)
                continue;
            USHORT count = 0;
            _ModelProperties* properties = nullptr;
            ThrowIfFailed(container->GetModelsProperties(&count, &properties), container);
            for (USHORT i = 0; i < count; ++i)
                total += properties[i].ui64ModelSize;
            // The property array comes from the COM task allocator and belongs to this method
            // after the call. Freeing a null pointer is allowed, so a container that returns no
            // array needs no special case.
            CoTaskMemFree(properties);
        }
        *u_puiFileLength = total;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::NewFile(UINT u_uiWidth, UINT u_uiHeight, double u_dbDrop, _EDropKind u_eDropKind,
                                            double u_dbResX, double u_dbResY, UINT u_uiColor,
                                            _EHalftoneMode u_eHalftoneMode, _ECompressMode u_eCompressMode)
{
    HRESULT hr = PATTERN_BODY_MEMORY({
        try {
            NewFileBody(u_uiWidth, u_uiHeight, u_dbDrop, u_eDropKind, u_dbResX, u_dbResY, u_uiColor, u_eHalftoneMode,
                        u_eCompressMode);
        } catch (...) {
            // Each companion is closed in its own try block, so a COmbraException from the first
            // does not keep the second open. Once that inner handler is done, the bare throw below
            // passes on the error that made the creation fail.
            for (CFileArchiver* archiver : {static_cast<CFileArchiver*>(&m_tmpArchiver), static_cast<CFileArchiver*>(&m_tagArchiver)}) {
                try {
                    archiver->Close();
                } catch (COmbraException* e) {
                    e->Delete();
                }
            }
            throw;
        }
        char modified = 0;
        return InformObservers(ObserverEvent_PatternChanged, &modified, 1);
    });
    return WithOperation(hr, kOperationNewFile);
}

void CPattern::NewFileBody(UINT width, UINT height, double drop, _EDropKind dropKind, double resX, double resY, UINT color,
                           _EHalftoneMode halftoneMode, _ECompressMode compressMode)
{
    // The mode stays None until the last steps, so a creation that fails halfway is not taken for
    // a finished pattern.
    m_eCreationMode = CreationMode_None;
    InformValidity(false);
    // A new pattern has its companions open without a main file: whatever is open closes, or
    // opening the set again would find its own archivers busy.
    if (m_mainArchiver.IsOpen() || m_tmpArchiver.IsOpen() || m_tagArchiver.IsOpen())
        CloseArchivers();
    if (m_boWriteDirectly) {
        try {
            // The header writes the image data straight into this file, so it is made in place
            // (and emptied behind its file header).
            OpenArchiver(m_mainArchiver, m_bstrName, designdoc::kCreateInPlaceExclusive);
            m_mainArchiver.SetLength(m_mainArchiver.GetPosition());
        } catch (COmbraException* e) {
            if (!AccessDenied(e))
                throw;
            e->Delete();
            // If access to the main file is denied, the pattern goes on without direct writing.
            // The flag has to change here, before the header is created further down, because the
            // header is given its value.
            m_boWriteDirectly = false;
        }
    }
    if (!m_pRawData)
        ThrowIfFailedChecked(m_pRawData.CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    ThrowIfFailed(m_pRawData->SetResX(resX), m_pRawData);
    ThrowIfFailed(m_pRawData->SetResY(resY), m_pRawData);
    ThrowIfFailed(m_pRawData->SetWidthPixel(width, TRUE), m_pRawData);
    ThrowIfFailed(m_pRawData->SetHeightPixel(height, TRUE), m_pRawData);
    ThrowIfFailed(m_pRawData->SetDropKind(dropKind), m_pRawData);
    ThrowIfFailed(m_pRawData->SetDropmm(drop), m_pRawData);
    // The check comes after resolution, size and drop have been set, so it judges the complete set
    // of values rather than a mix of old and new ones.
    ThrowIfFailed(m_pRawData->Check(m_ePatternAccess), m_pRawData);
    if (!m_pOverview)
        ThrowIfFailedChecked(m_pOverview.CoCreateInstance(CLSID_Overview, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    ThrowIfFailed(m_pOverview->SetSizeAndClear(150), m_pOverview);
    if (!m_pComments)
        ThrowIfFailedChecked(m_pComments.CoCreateInstance(CLSID_Comments, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    ThrowIfFailed(m_pComments->SetPattern(Self()), m_pComments);

    // Denied access to the companions' place is answered with one more try in the scratch
    // directory. Switching to read access and setting the same name again makes SetName derive
    // scratch names; since the name is equal, observers hear nothing. A second refusal is raised
    // to the caller.
    m_boReadOnlyFallback = false;
    try {
        CreateCompanion(m_tmpArchiver, m_bstrTmpName, designdoc::kCreateInPlaceExclusive);
    } catch (COmbraException* e) {
        if (!AccessDenied(e))
            throw;
        e->Delete();
        m_ePatternAccess = PatternAccess_Read;
        m_boReadOnlyFallback = true;
        ThrowIfFailed(SetName(m_bstrName), Self());
        CreateCompanion(m_tmpArchiver, m_bstrTmpName, designdoc::kCreateInPlaceExclusive);
    }
    // Records which file is really open. DeriveCompanionNames compares this name with the reserved
    // one, so that it does not delete a scratch file in use.
    m_bstrOpenedTmpName = m_bstrTmpName;
    CreateCompanion(m_tagArchiver, m_bstrTagName, designdoc::kCreateInPlaceExclusive);
    m_bstrOpenedTagName = m_bstrTagName;
    // Replaces the read access that the fallback may have set, so from here on only
    // m_boReadOnlyFallback tells that the companions lie in the scratch directory.
    m_ePatternAccess = PatternAccess_Create;

    if (!m_pVectorObjList)
        designdoc::CreateVectorObjList(m_pVectorObjList, Self());
    if (!m_pEmbeddedObjList)
        designdoc::CreateEmbeddedObjList(m_pEmbeddedObjList, Self());
    // Unlike the two object lists, which are reused if present, colour info and header are ended
    // and created anew, so no screens or models of an earlier design carry over.
    designdoc::EndSubObject(m_pColorInfo);
    designdoc::CreateColorInfo(m_pColorInfo, Self());
    m_usNrOfPackages = 1;
    designdoc::EndSubObject(m_pHeader);
    designdoc::CreateContainerHeader(m_pHeader, Self(), LoadModelMode_MatchToMemory, -1, m_boWriteDirectly);

    CComPtr<IImageModelContainer> container;
    ThrowIfFailed(m_pHeader->GetImageModelContainer(0, &container), m_pHeader);
    if (!container)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    ThrowIfFailed(OverlayInitialize(TRUE), Self());

    CComPtr<IBaseColor> base;
    ThrowIfFailedChecked(base.CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    // HalftoneMode_0 makes a picture filled with the colour, plus one screen of that colour. Any
    // other mode makes no picture but two screens, a white one first and then one with the
    // requested mode and colour.
    if (halftoneMode == HalftoneMode_0) {
        // The picture's fill is the colour with red and blue exchanged (and no top byte).
        UINT fill = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
        // For colour 0x112233 the fill is 0x330000 | 0x2200 | 0x11 = 0x332211, while the screen's
        // base colour below takes 0x112233 unchanged.
        ThrowIfFailed(container->AddPicture(fill, compressMode), container);
        ThrowIfFailed(base->SetRGBColor(color), base);
        ThrowIfFailed(m_pColorInfo->AddScreen(HalftoneMode_2, base, 0, 0, TRUE, 0, -1, FALSE, TRUE), m_pColorInfo);
    } else {
        ThrowIfFailed(base->SetRGBColor(0xFFFFFF), base);
        ThrowIfFailed(m_pColorInfo->AddScreen(HalftoneMode_2, base, 0, 0, TRUE, 0, -1, FALSE, TRUE), m_pColorInfo);
        CComPtr<IBaseColor> screenColor;
        ThrowIfFailedChecked(screenColor.CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        ThrowIfFailed(screenColor->SetRGBColor(color), screenColor);
        // There is no AddPicture call in this branch to carry the compression, so the requested
        // mode is handed over with the screen instead.
        ThrowIfFailed(m_pColorInfo->AddScreenAndForceCompressMode(halftoneMode, screenColor, 0, 0, TRUE, 0, -1, TRUE,
                                                                  FALSE, compressMode),
                      m_pColorInfo);
    }
    if (!m_bstrImportName)
        m_eCreationMode = CreationMode_New;
    InformValidity(m_eCreationMode != CreationMode_None);
    // Cleared last, because setting up the sub-objects above may have marked the pattern as
    // modified, and a fresh pattern has nothing to save yet.
    m_boModified = false;
}

// Opens an existing main file rather than making one. Create access opens that file with the read
// flags but keeps the companions beside it, and a missing main file is an error.
HRESULT STDMETHODCALLTYPE CPattern::CreateFile()
{
    return OpenFile(PatternAccess_Create);
}

HRESULT STDMETHODCALLTYPE CPattern::OpenFile(_EPatternAccess u_ePatternAccess)
{
    HRESULT hr = PATTERN_BODY_MEMORY({
        try {
            OpenFileBody(u_ePatternAccess);
        } catch (...) {
            // The files are closed without raising, so the exception thrown on below is still the
            // one that stopped the open.
            CloseArchiversQuietly();
            throw;
        }
    });
    return WithOperation(hr, u_ePatternAccess == PatternAccess_Create ? kOperationCreate : kOperationOpen);
}

// The load mode is stored in the object, and OpenFile does not reset it, so a later plain OpenFile
// uses it too.
HRESULT STDMETHODCALLTYPE CPattern::OpenFileWithoutBitmap(_EPatternAccess u_ePatternAccess)
{
    m_eLoadModelMode = LoadModelMode_NoLoad;
    return OpenFile(u_ePatternAccess);
}

HRESULT STDMETHODCALLTYPE CPattern::OpenFileWithVariableModelSize(_EPatternAccess u_ePatternAccess,
                                                                  _ELoadModelMode u_eLoadModelMode)
{
    m_eLoadModelMode = u_eLoadModelMode;
    return OpenFile(u_ePatternAccess);
}

// Must run before the archivers are opened, since it may rename a file over the main file and
// empties the temporary file through an archiver of its own.
void CPattern::RecoverInterruptedCommit()
{
    // A save that died after moving the tag file aside and before its side file replaced the
    // main file left the marker and no tag file: a complete side file is the saved design, so
    // it takes the main file's place and the temporary file's data (now in it) goes. In every
    // other case the marker is stale and the files stand as before that save.
    COmbraBSTR marker = designdoc::MarkerName(m_bstrTagName);
    if (!designdoc::FileExists(marker))
        return;
    COmbraBSTR side = designdoc::SideFileName(m_bstrName);
    if (!designdoc::FileExists(m_bstrTagName) && designdoc::SideFileComplete(side, m_pProfile)) {
        if (DWORD error = designdoc::ReplaceByRename(side, m_bstrName))
            throw new COmbraException(COREIO_E_WRITE, CFileException::OsErrorToException(static_cast<LONG>(error)),
                                      kSource, __LINE__);
        if (designdoc::FileExists(m_bstrTmpName)) {
            CBinFileArchiver tmp;
            OpenArchiver(tmp, m_bstrTmpName, designdoc::kOpenReadWriteExclusive);
            // With the temporary file empty and the tag file missing, the open that follows
            // creates an empty tag file and finds no leftover changes, so the recovered main file
            // is not saved over with old data.
            tmp.SetLength(0);
            tmp.Close();
        }
    }
    // Reached for a stale marker as well as after a recovery. If the rename above fails, the
    // exception skips this line and the marker stays for the next open.
    designdoc::DeleteIfExists(marker);
}

void CPattern::OpenFileBody(_EPatternAccess access)
{
    m_eCreationMode = CreationMode_None;
    InformValidity(false);
    // A new pattern has its companions open without a main file: whatever is open closes, or
    // opening the set again would find its own archivers busy.
    if (m_mainArchiver.IsOpen() || m_tmpArchiver.IsOpen() || m_tagArchiver.IsOpen())
        CloseArchivers();
    m_ePatternAccess = access;
    if (!m_bstrName || m_bstrName.Length() == 0)
        throw new COmbraException(kErrorNoName, kSource, __LINE__);
    // What the pattern held before is dropped by the open: a flag a sub-object set since the
    // last close would otherwise rewrite the main file of a design that nothing changed.
    m_boModified = false;
    UINT mainFlags = designdoc::kOpenReadWrite;
    // With read-write access the companion names set by SetName are used as they are. The other
    // modes derive them again here, because the access stored above can change where they belong.
    if (access != PatternAccess_ReadWrite) {
        mainFlags = designdoc::kOpenRead;
        DeriveCompanionNames();
    }
    if (access != PatternAccess_Read)
        RecoverInterruptedCommit();

    // Both values must change together: read access moves the companions to the scratch directory,
    // and names derived earlier would still point beside the main file. It serves a refusal of the
    // main file as well as of the temporary file.
    auto fallBackToRead = [&] {
        m_ePatternAccess = PatternAccess_Read;
        DeriveCompanionNames();
    };
    try {
        OpenArchiver(m_mainArchiver, m_bstrName, mainFlags);
    } catch (COmbraException* e) {
        if (!AccessDenied(e))
            throw;
        e->Delete();
        fallBackToRead();
        OpenArchiver(m_mainArchiver, m_bstrName, designdoc::kOpenRead);
    }

    bool tmpExisted = true;
    try {
        OpenArchiver(m_tmpArchiver, m_bstrTmpName, designdoc::kOpenReadWrite);
    } catch (COmbraException* e) {
        // Only a missing temporary file is made anew. Any other failure, such as a file held by
        // someone else, ends the open, since emptying or replacing the file could lose unsaved
        // data.
        if (e->GetError() != COREIO_E_FILENOTFOUND)
            throw;
        e->Delete();
        tmpExisted = false;
        try {
            CreateCompanion(m_tmpArchiver, m_bstrTmpName, designdoc::kCreateInPlace);
        } catch (COmbraException* denied) {
            if (!AccessDenied(denied))
                throw;
            denied->Delete();
            // By now the main file is already open and stays so; only the access mode and the
            // companion names change before the second try.
            fallBackToRead();
            CreateCompanion(m_tmpArchiver, m_bstrTmpName, designdoc::kCreateInPlace);
        }
    }
    m_bstrOpenedTmpName = m_bstrTmpName;
    try {
        OpenArchiver(m_tagArchiver, m_bstrTagName, designdoc::kOpenReadWrite);
        // Companions that are not empty hold changes that never reached the main file.
        if (m_tagArchiver.GetLength() != 0 || m_tmpArchiver.GetLength() != 0)
            m_boModified = true;
    } catch (COmbraException* e) {
        if (e->GetError() != COREIO_E_FILENOTFOUND)
            throw;
        e->Delete();
        // A missing tag file leaves m_boModified false even if the temporary file has content,
        // because the length test above is skipped when the open fails.
        CreateCompanion(m_tagArchiver, m_bstrTagName, designdoc::kCreateInPlace);
    }
    m_bstrOpenedTagName = m_bstrTagName;

    LoadRecords(tmpExisted);

    // The opacity ends as 10 only for a design with several screens and no keeper object. One
    // screen gives 0, three screens without the object give 10, and three screens with it give 0.
    m_usBlendOpacity = 0;
    USHORT screens = 0;
    ThrowIfFailed(m_pColorInfo->GetNumberOfScreens(m_usCurrentPackage, &screens), m_pColorInfo);
    if (screens > 1) {
        CComPtr<ILyrEmbeddedObject> found;
        unsigned int index = 0;
        HRESULT hr = m_pEmbeddedObjList->FindObject(0, kClsidBlendKeeper, &found, &index);
        if (FAILED(hr))
            ThrowIfFailed(hr, m_pEmbeddedObjList);
        if (found) {
            // Showing the picture is part of opening, not a change of the design: the colour
            // info reports it as one, which would rewrite the main file on every open.
            const bool modified = m_boModified;
            char foundPicture = 0;
            ThrowIfFailed(m_pColorInfo->SetToggleStatusForPicture(0, SelectStatus_On, FALSE, &foundPicture), m_pColorInfo);
            m_boModified = modified;
        } else {
            m_usBlendOpacity = 10;
        }
    }
    // Leftover changes from the companions, or an overview found invalid while loading, are
    // written to the main file straight away. A pattern with read access keeps the flag but is not
    // saved.
    if (m_boModified && m_ePatternAccess != PatternAccess_Read)
        SaveMainFile(m_bstrName);
    // Set only after the loading and any save have succeeded, so a failed open stays in
    // CreationMode_None.
    m_eCreationMode = CreationMode_Open;
    InformValidity(true);
    m_eReopenFileMode = ReopenFileMode_ReopenAllowed;
}

void CPattern::LoadRecords(bool tmpExisted)
{
    CBinFileArchiver* main = &m_mainArchiver;
    // A tag file with content holds newer records than the main file, so colour info, header,
    // object lists and comments are read from it. Raw data, overview, polygon, auto-cut and
    // profile records are read from the main file in either case.
    CBinFileArchiver* tagFirst = m_tagArchiver.GetLength() != 0 ? &m_tagArchiver : main;

    try {
        LoadRecord(m_pRawData, main, kRawDataId, 0);
    } catch (COmbraException* e) {
        // A text conversion error costs only a warning and loading goes on. Any other failure of
        // this record ends the open, since the raw data is not optional.
        if (e->GetError() != COREIO_E_CONVERSION)
            throw;
        e->Delete();
        ShowConversionWarning();
    }
    ThrowIfFailed(m_pRawData->Check(m_ePatternAccess), m_pRawData);
    m_usNrOfPackages = 1;
    m_usCurrentPackage = 0;
    if (!m_pColorInfo)
        designdoc::CreateColorInfo(m_pColorInfo, Self());
    LoadRecord(m_pColorInfo, tagFirst, kColorInfoId, 0);
    designdoc::EndSubObject(m_pHeader);
    designdoc::CreateContainerHeader(m_pHeader, Self(), m_eLoadModelMode, -1, false);
    // The header is the one record looked up with any sub ID; the others here ask for a fixed one.
    // A missing header or colour info record ends the open.
    LoadRecord(m_pHeader, tagFirst, kHeaderId, CTagFileObject::kAny);
    ThrowIfFailed(m_pHeader->SetModifiedExceptBitmap(tmpExisted ? TRUE : FALSE), m_pHeader);

    auto loadList = [&](IUnknown* list, int16_t mainId) {
        try {
            LoadRecord(list, tagFirst, mainId, 0);
        } catch (COmbraException* e) {
            // Only a missing record is accepted, and the list then stays as it is. A damaged or
            // unreadable list ends the open, unlike the records loaded by loadOptional below.
            if (e->GetError() != COREIO_E_TAGNOTFOUND)
                throw;
            e->Delete();
        }
    };
    if (!m_pVectorObjList)
        designdoc::CreateVectorObjList(m_pVectorObjList, Self());
    loadList(m_pVectorObjList, kVectorObjListId);
    if (!m_pEmbeddedObjList)
        designdoc::CreateEmbeddedObjList(m_pEmbeddedObjList, Self());
    loadList(m_pEmbeddedObjList, kEmbeddedObjListId);

    // The optional records: a framework error leaves the object as it was.
    auto loadOptional = [&](IUnknown* object, CBinFileArchiver* archiver, int16_t mainId, int16_t subId) {
        try {
            LoadRecord(object, archiver, mainId, subId);
            return true;
        } catch (COmbraException* e) {
            // The conversion warning is shown for the comments alone; for the other optional
            // records such an error passes without a message. False is returned in both cases.
            if (e->GetError() == COREIO_E_CONVERSION && object == m_pComments.p)
                ShowConversionWarning();
            e->Delete();
            return false;
        }
    };
    if (!m_pOverview)
        ThrowIfFailedChecked(m_pOverview.CoCreateInstance(CLSID_Overview, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    if (loadOptional(m_pOverview, main, kOverviewId, 0)) {
        char valid = 1;
        ThrowIfFailed(m_pOverview->IsValid(&valid), m_pOverview);
        // An invalid overview marks the design as changed, which makes OpenFileBody save the main
        // file at its end unless access is read. An overview that failed to load does not set the
        // flag.
        if (!valid)
            m_boModified = true;
    }
    if (!m_pComments)
        ThrowIfFailedChecked(m_pComments.CoCreateInstance(CLSID_Comments, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    ThrowIfFailed(m_pComments->SetPattern(Self()), m_pComments);
    loadOptional(m_pComments, tagFirst, kRawDataId, kCommentsSubId);
    // A polygon record that is missing or unreadable is replaced by a default polygon. The
    // auto-cut and profile records have no such replacement, so their results are ignored.
    if (!loadOptional(m_pPolygonTag, main, kPolygonTagId, 0))
        CreateDefaultPolygon();
    loadOptional(m_pAutoCutTag, main, kAutoCutTagId, 0);
    loadOptional(m_pProfile, main, kProfileId, 0);
}

void CPattern::ShowConversionWarning() noexcept
{
    ShowWarning(3, "An error occurred during UNICODE string conversion !\nThe application will be continued without "
                   "interruption !");
}

// Reads raw data, overview and comments from the main file and closes it again, without loading
// colour info, header or models. Without a name it succeeds and loads nothing. After success the
// name is cleared, and with read access the companion names become empty too, so a full open needs
// SetName first. After a failure the name is kept.
HRESULT STDMETHODCALLTYPE CPattern::FastOpenFile()
{
    HRESULT hr = PATTERN_BODY_MEMORY({
        m_ePatternAccess = PatternAccess_Read;
        if (m_mainArchiver.IsOpen() || m_tmpArchiver.IsOpen() || m_tagArchiver.IsOpen())
            CloseArchivers();
        if (!m_bstrName || m_bstrName.Length() == 0)
            return S_OK;
        try {
            // A quick look: nobody else is kept from the file, and the companions stay untouched.
            OpenArchiver(m_mainArchiver, m_bstrName, designdoc::kOpenReadDenyNone);
            try {
                LoadRecord(m_pRawData, &m_mainArchiver, kRawDataId, 0);
            } catch (COmbraException* e) {
                if (e->GetError() != COREIO_E_CONVERSION)
                    throw;
                e->Delete();
                ShowConversionWarning();
            }
            if (!m_pOverview)
                ThrowIfFailedChecked(m_pOverview.CoCreateInstance(CLSID_Overview, nullptr, CLSCTX_INPROC_SERVER), nullptr);
            try {
                LoadRecord(m_pOverview, &m_mainArchiver, kOverviewId, 0);
            } catch (COmbraException* e) {
                // A missing or damaged overview does not spoil the quick look; the object remains
                // and the comments are still read.
                e->Delete();
            }
            if (!m_pComments)
                ThrowIfFailedChecked(m_pComments.CoCreateInstance(CLSID_Comments, nullptr, CLSCTX_INPROC_SERVER), nullptr);
            try {
                LoadRecord(m_pComments, &m_mainArchiver, kRawDataId, kCommentsSubId);
            } catch (COmbraException* e) {
                if (e->GetError() == COREIO_E_CONVERSION)
                    ShowConversionWarning();
                e->Delete();
            }
            m_mainArchiver.Close();
        } catch (...) {
            // Closing again is guarded, so a second COmbraException cannot take the place of the
            // first, which is thrown on afterwards.
            try {
                m_mainArchiver.Close();
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        return SetName(COmbraBSTR(u""));
    });
    return WithOperation(hr, kOperationOpen);
}
