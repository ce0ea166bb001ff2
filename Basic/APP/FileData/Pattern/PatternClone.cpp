// Clone and preview of the pattern: a reduced copy of a region for display (CreatePreview), a
// full-size copy with the same packages, screens and masks but empty models (CloneWithEmptyModels)
// and a copy of the description alone (CloneWithoutModels). The new pattern is always a Pattern,
// so it lives in the pattern apartment: when this pattern lives elsewhere, the new one is reached
// through its proxy, and what IPattern cannot set (the creation mode, the write-directly flag) is
// set through IPatternPrivate, whose calls run on the new pattern's thread.
#include <atomic>
#include <cstring>
#include <string>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetModes.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetNames.h"
#include "Basic/APP/FileData/Pattern/detail/PatternHelpers.h"
#include "Basic/APP/FileData/Pattern/detail/SaveCommit.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ServiceItf.h"
#include "Includes/SettingsItf.h"
#include "platform/com/Activation.h"
#include "platform/mfc/Exception.h"
#include "platform/mfc/String.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/win32/CodePage.h"

namespace patternclone {

// The preview names count per class, from 0 in every process.
std::atomic<int32_t> g_patternPreviews{0};
std::atomic<int32_t> g_anySTAPreviews{0};

// Names tried for a preview before giving up, when other users hold the files of each.
constexpr int kPreviewNameTries = 1000;
// The size of the cleared overview of a clone, in pixels a side.
constexpr unsigned kOverviewSize = 150;

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, CPattern::kSource, line);
}

COmbraBSTR Join(std::u16string_view head, std::u16string_view tail)
{
    std::u16string text(head);
    text += tail;
    return designdoc::MakeBstr(text);
}

// Removes the file when it exists; false when it stays because it cannot be removed (another
// user holds it open, or it is read-only). A name that does not convert is refused.
bool RemoveStale(const COmbraBSTR& path)
{
    try {
        designdoc::DeleteIfExists(path);
    } catch (CFileException* e) {
        if (e->m_cause == CFileException::badPath)
            throw;
        e->Delete();
        return false;
    }
    return true;
}

// Removes the file if it can; every failure is ignored (used while a failure is cleaned up).
void RemoveQuietly(const COmbraBSTR& path) noexcept
{
    if (!path.m_str)
        return;
    try {
        RemoveStale(path);
    } catch (COmbraException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

// Ends an object that was made here and not handed on; its own failure changes nothing then.
template <class Itf>
void EndMadeObject(CComPtr<Itf>& object) noexcept
{
    if (!object)
        return;
    try {
        DestroyAndFinalRelease(object);
    } catch (COmbraException* e) {
        e->Delete();
    } catch (...) {
    }
    object.Release();
}

// Gives a newly made sub-object to the new pattern through `give`; when that fails the object,
// which holds references on itself until it is ended, is ended rather than left alive.
template <class Itf, class Give>
void HandOver(CComPtr<Itf>& made, Give&& give)
{
    try {
        give(made.p);
    } catch (...) {
        EndMadeObject(made);
        throw;
    }
}

CComPtr<IPattern> MakeNewPattern()
{
    CComPtr<IPattern> made;
    ThrowIfFailedChecked(::CoCreateInstance(CLSID_Pattern, nullptr, CLSCTX_INPROC_SERVER, IID_IPattern,
                                            reinterpret_cast<void**>(&made)),
                         nullptr);
    return made;
}

CComPtr<IPatternPrivate> PrivateFace(IPattern* pattern)
{
    CComPtr<IPatternPrivate> face;
    ThrowIfFailed(pattern->QueryInterface(IID_IPatternPrivate, reinterpret_cast<void**>(&face)), pattern);
    return face;
}

// Sends an event to the observers of the new pattern.
void InformNew(IPattern* pattern, _EObserverEvent reason, void* data, int size)
{
    CComPtr<IObserving> observing;
    ThrowIfFailed(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), pattern);
    ThrowIfFailed(observing->InformObservers(reason, data, size), observing);
}

// One of the new pattern's archivers, by its getter.
template <class Getter>
CBinFileArchiver* ArchiverOf(IPattern* pattern, Getter getter)
{
    void* address = nullptr;
    ThrowIfFailed((pattern->*getter)(&address), pattern);
    if (!address)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return static_cast<CBinFileArchiver*>(address);
}

void CloseQuietly(CBinFileArchiver* archiver) noexcept
{
    if (!archiver)
        return;
    try {
        archiver->Close();
    } catch (COmbraException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

}  // namespace patternclone

COmbraBSTR CPattern::MakePreviewName(bool freeOfFiles)
{
    using namespace patternclone;
    const COmbraBSTR scratch = ScratchDir();
    // Each class counts its own previews.
    std::atomic<int32_t>& counter =
        dynamic_cast<CPatternInAnySTA*>(this) ? g_anySTAPreviews : g_patternPreviews;
    for (int attempt = 0; attempt < kPreviewNameTries; ++attempt) {
        CString number;
        number.Format("%d%s", static_cast<int>(counter.fetch_add(1)), ".lyr");
        COmbraBSTR text(static_cast<const char*>(number));
        COmbraBSTR name = Join(Join(scratch.View(), u"Preview").View(), text.View());
        if (!freeOfFiles)
            return name;
        // Every process counts from 0 in the one scratch directory: a name whose stale files
        // cannot be removed belongs to a preview of another process, so the next one is tried
        // rather than the other preview's files being taken over.
        if (RemoveStale(name) && RemoveStale(Join(name.View(), u".tmp")) && RemoveStale(Join(name.View(), u".tag")))
            return name;
    }
    Raise(OMBRA_E_EXCEPTION, __LINE__);
}

HRESULT STDMETHODCALLTYPE CPattern::CreatePreview(IPattern** u_ppIPattern, int u_inFileStartX, int u_inFileStartY,
                                                  UINT u_uiWidthInFile, UINT u_uiHeightInFile, UINT u_uiWidthPreview,
                                                  UINT u_uiHeightPreview)
{
    using namespace patternclone;
    return OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] {
        if (!u_ppIPattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        *u_ppIPattern = nullptr;
        // The preview's zoom divides by these sizes: a region or a preview of no size is refused
        // before anything is made.
        if (u_uiWidthInFile == 0 || u_uiHeightInFile == 0 || u_uiWidthPreview == 0 || u_uiHeightPreview == 0)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!m_pRawData || !m_pVectorObjList || !m_pHeader)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        IColorInfo* colorInfo = RequireColorInfo();

        CComPtr<IPattern> preview = MakeNewPattern();
        COmbraBSTR tmpName;
        COmbraBSTR tagName;
        CBinFileArchiver* tmpArchiver = nullptr;
        CBinFileArchiver* tagArchiver = nullptr;
        try {
            ThrowIfFailed(preview->SetName(MakePreviewName(true)), preview);
            ThrowIfFailed(preview->SetNrOfPackages(m_usNrOfPackages), preview);
            COmbraBSTR name;
            ThrowIfFailed(preview->GetName(&name), preview);
            tmpName = Join(name.View(), u".tmp");
            tagName = Join(name.View(), u".tag");

            ThrowIfFailed(preview->SetBlendOpacity(m_usBlendOpacity, FALSE), preview);
            ThrowIfFailed(preview->SetCurrentPackage(m_usCurrentPackage), preview);
            ThrowIfFailed(preview->SetMarkColor(m_uiMarkColor), preview);

            CComPtr<IRawData> rawData;
            ThrowIfFailed(preview->GetRawData(&rawData), preview);
            if (!rawData)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            ThrowIfFailed(m_pRawData->CopyTo(rawData), m_pRawData);
            ThrowIfFailed(rawData->SetWidthPixel(u_uiWidthPreview, TRUE), rawData);
            ThrowIfFailed(rawData->SetHeightPixel(u_uiHeightPreview, TRUE), rawData);

            CComPtr<IVectorObjList> vectorObjs;
            ThrowIfFailed(preview->GetVectorObjList(&vectorObjs), preview);
            if (!vectorObjs)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            ThrowIfFailed(m_pVectorObjList->CopyTo(vectorObjs), m_pVectorObjList);

            CComPtr<IColorInfo> clonedColorInfo;
            ThrowIfFailed(colorInfo->Clone(&clonedColorInfo, preview), colorInfo);
            HandOver(clonedColorInfo, [&](IColorInfo* made) { ThrowIfFailed(preview->SetColorInfo(made), preview); });

            // The header zooms along x by the region's width and along y by its height.
            CComPtr<IImageModelContainerHeader> header;
            ThrowIfFailed(m_pHeader->PreviewClone(&header, preview, u_inFileStartX, u_inFileStartY, u_uiWidthInFile,
                                                  u_uiHeightInFile),
                          m_pHeader);
            HandOver(header, [&](IImageModelContainerHeader* made) {
                ThrowIfFailed(preview->SetImageModelContainerHeader(made), preview);
            });

            _EColorInfoMode mode = static_cast<_EColorInfoMode>(0);
            ThrowIfFailed(colorInfo->GetColorInfoMode(&mode), colorInfo);
            ThrowIfFailed(clonedColorInfo->SetColorInfoMode(mode), clonedColorInfo);

            ThrowIfFailed(preview->SetDisplayMode(m_eDisplayMode, FALSE), preview);
            ThrowIfFailed(preview->OverlayInitialize(TRUE), preview);

            // The preview keeps its lines in its temporary file; it has no main file.
            tmpArchiver = ArchiverOf(preview.p, &IPattern::GetTmpArchiver);
            tagArchiver = ArchiverOf(preview.p, &IPattern::GetTagArchiver);
            CreateCompanion(*tmpArchiver, tmpName, designdoc::kCreateInPlaceExclusive);
            CreateCompanion(*tagArchiver, tagName, designdoc::kCreateInPlaceExclusive);
            ThrowIfFailed(preview->SaveVariableTags(TRUE), preview);

            ThrowIfFailed(PrivateFace(preview)->SetCreationMode(CreationMode_Preview), preview);
            char valid = 1;
            InformNew(preview, ObserverEvent_PatternValidityChanged, &valid, 1);
        } catch (...) {
            // A half-built preview holds references on itself and its files open: its files are
            // closed here (a preview in another apartment ends only after this call) and
            // removed, and the preview is ended.
            CloseQuietly(tmpArchiver);
            CloseQuietly(tagArchiver);
            EndMadeObject(preview);
            RemoveQuietly(tmpName);
            RemoveQuietly(tagName);
            throw;
        }
        *u_ppIPattern = preview.Detach();
    });
}

HRESULT STDMETHODCALLTYPE CPattern::CloneWithEmptyModels(IPattern** u_ppIPattern, IRawData* u_pIRawData,
                                                         BSTR u_bstrFileName, int inMinNrOfLines,
                                                         char u_boWriteDirectlyIntoFile)
{
    using namespace patternclone;
    return OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] {
        if (!u_ppIPattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        *u_ppIPattern = nullptr;
        // Without a file set there is no header or colour info to clone: refused before the
        // source is changed.
        if (!m_pHeader)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        RequireColorInfo();
        CComPtr<IMemObject> memory;
        ThrowIfFailed(m_pHeader->QueryInterface(IID_IMemObject, reinterpret_cast<void**>(&memory)), m_pHeader);
        ThrowIfFailed(memory->SetPriority(PriorityLevel_High), memory);
        ClonePattern(u_ppIPattern, u_pIRawData, u_bstrFileName, true, inMinNrOfLines, u_boWriteDirectlyIntoFile != 0);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::CloneWithoutModels(IPattern** u_ppIPattern, IRawData* u_pIRawData,
                                                       BSTR u_bstrFileName, char u_boWriteDirectlyIntoFile)
{
    return OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] {
        ClonePattern(u_ppIPattern, u_pIRawData, u_bstrFileName, false, -1, u_boWriteDirectlyIntoFile != 0);
    });
}

void CPattern::ClonePattern(IPattern** u_ppIPattern, IRawData* u_pIRawData, BSTR u_bstrFileName, bool withModels,
                            int inMinNrOfLines, bool u_boWriteDirectlyIntoFile)
{
    using namespace patternclone;
    if (!u_ppIPattern)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *u_ppIPattern = nullptr;
    if (!m_pRawData || !m_pVectorObjList)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);

    COmbraBSTR name(u_bstrFileName);
    COmbraBSTR cloneName;
    COmbraBSTR tmpName;
    COmbraBSTR tagName;
    CComPtr<IPattern> clone;
    // The archivers obtained so far, and whether the clone made the temporary and tag files.
    CBinFileArchiver* mainArchiver = nullptr;
    CBinFileArchiver* tmpArchiver = nullptr;
    CBinFileArchiver* tagArchiver = nullptr;
    bool madeTmp = false;
    bool madeTag = false;
    auto cleanUp = [&]() noexcept {
        CloseQuietly(mainArchiver);
        CloseQuietly(tmpArchiver);
        CloseQuietly(tagArchiver);
        // A half-built clone holds references on itself: it is ended, not merely released.
        EndMadeObject(clone);
        // Only files this clone made are removed: the temporary and tag files of a design of
        // that name that were there before may hold changes that never reached its main file.
        if (madeTmp)
            RemoveQuietly(tmpName);
        if (madeTag)
            RemoveQuietly(tagName);
    };
    try {
        // A clone of a preview goes into the scratch directory, under the file part of the name.
        if (m_eCreationMode == CreationMode_Preview && name.m_str)
            name = Join(ScratchDir().View(), designdoc::FilePart(name.View()));
        // Under the source's own name the clone takes the side name; the source is marked for
        // overwriting with it, for the caller to read back. No name asks for a new one, even
        // of a source that has no name either.
        if (name.m_str && designdoc::SameNameIgnoringCase(name, m_bstrName)) {
            cloneName.Attach(designdoc::MakeHiddenWorkName(name.Copy()));
            ThrowIfFailed(SetOverwriteFlag(TRUE, cloneName), Self());
        } else {
            cloneName = name;
        }
        // A clone with models makes its files under that name, so it passes over names whose
        // files other users hold, as a preview does.
        if (!cloneName.m_str)
            cloneName = MakePreviewName(withModels);
        tmpName = Join(cloneName.View(), u".tmp");
        tagName = Join(cloneName.View(), u".tag");

        clone = MakeNewPattern();
        ThrowIfFailed(clone->SetName(cloneName), clone);
        ThrowIfFailed(clone->SetPatternAccess(PatternAccess_Create), clone);
        ThrowIfFailed(clone->SetBlendOpacity(m_usBlendOpacity, FALSE), clone);

        CComPtr<IRawData> rawData;
        if (u_pIRawData) {
            ThrowIfFailed(clone->SetRawData(u_pIRawData), clone);
            rawData = u_pIRawData;
        } else {
            ThrowIfFailed(clone->GetRawData(&rawData), clone);
            if (!rawData)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            ThrowIfFailed(m_pRawData->CopyTo(rawData), m_pRawData);
        }

        CComPtr<IVectorObjList> vectorObjs;
        ThrowIfFailed(clone->GetVectorObjList(&vectorObjs), clone);
        if (!vectorObjs)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(m_pVectorObjList->CopyTo(vectorObjs), m_pVectorObjList);

        ThrowIfFailed(clone->SetDisplayMode(m_eDisplayMode, FALSE), clone);
        ThrowIfFailed(clone->SetBlendOpacity(m_usBlendOpacity, FALSE), clone);

        CComPtr<IComments> comments;
        ThrowIfFailedChecked(comments.CoCreateInstance(CLSID_Comments, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        HandOver(comments, [&](IComments* made) { ThrowIfFailed(clone->SetComments(made), clone); });
        if (m_pComments)
            ThrowIfFailed(m_pComments->CopyTo(comments), m_pComments);
        ThrowIfFailed(comments->SetPattern(clone), comments);

        ThrowIfFailed(clone->SetPatternAccess(PatternAccess_ReadWrite), clone);
        CComPtr<IPatternPrivate> cloneFace = PrivateFace(clone);
        ThrowIfFailed(cloneFace->SetCreationMode(CreationMode_Clone), cloneFace);
        ThrowIfFailed(cloneFace->SetWriteDirectlyFlag(u_boWriteDirectlyIntoFile ? 1 : 0), cloneFace);

        if (withModels) {
            mainArchiver = ArchiverOf(clone.p, &IPattern::GetArchiver);
            tmpArchiver = ArchiverOf(clone.p, &IPattern::GetTmpArchiver);
            tagArchiver = ArchiverOf(clone.p, &IPattern::GetTagArchiver);
            // A clone of a preview lives in the scratch directory and leaves no main file there.
            if (m_eCreationMode == CreationMode_Preview)
                static_cast<CFileArchiver*>(mainArchiver)->SetAutoRemovedFile();
            CreateCompanion(*tmpArchiver, tmpName, designdoc::kCreateInPlaceExclusive);
            madeTmp = true;
            ThrowIfFailed(clone->SetNrOfPackages(m_usNrOfPackages), clone);

            IColorInfo* colorInfo = RequireColorInfo();
            CComPtr<IColorInfo> clonedColorInfo;
            ThrowIfFailed(colorInfo->Clone(&clonedColorInfo, clone), colorInfo);
            HandOver(clonedColorInfo, [&](IColorInfo* made) { ThrowIfFailed(clone->SetColorInfo(made), clone); });

            double drop = 0;
            _EDropKind kind = DropKind_None;
            ThrowIfFailed(rawData->GetDropmm(&drop), rawData);
            ThrowIfFailed(rawData->GetDropKind(&kind), rawData);
            // 16 bytes: the drop in mm, the drop kind as 32 bits, 4 zero bytes.
            uint8_t payload[16] = {};
            int32_t kindValue = kind;
            std::memcpy(payload, &drop, 8);
            std::memcpy(payload + 8, &kindValue, 4);
            InformNew(clone, ObserverEvent_DropChanged, payload, sizeof payload);

            if (!m_pHeader)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            CComPtr<IImageModelContainerHeader> header;
            ThrowIfFailed(m_pHeader->CloneWithEmptyModels(&header, clone, inMinNrOfLines,
                                                          u_boWriteDirectlyIntoFile ? 1 : 0),
                          m_pHeader);
            HandOver(header, [&](IImageModelContainerHeader* made) {
                ThrowIfFailed(clone->SetImageModelContainerHeader(made), clone);
            });

            CComPtr<IOverview> overview;
            ThrowIfFailedChecked(overview.CoCreateInstance(CLSID_Overview, nullptr, CLSCTX_INPROC_SERVER), nullptr);
            ThrowIfFailed(overview->SetSizeAndClear(kOverviewSize), overview);
            ThrowIfFailed(clone->SetOverview(overview), clone);

            ThrowIfFailed(clone->OverlayInitialize(TRUE), clone);

            CreateCompanion(*tagArchiver, tagName, designdoc::kCreateInPlaceExclusive);
            madeTag = true;
            OpenArchiver(*mainArchiver, cloneName, designdoc::kCreateReplacingExclusive);
        }
    } catch (COmbraException* e) {
        cleanUp();
        // The failure names the file the clone was to have.
        const COmbraBSTR& named = cloneName.m_str ? cloneName : name;
        std::string text = win32::Utf16ToUtf8(named.View());
        e->SetLangIndepString(text.c_str());
        throw;
    } catch (CException* e) {
        e->Delete();
        cleanUp();
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    } catch (...) {
        cleanUp();
        Raise(OMBRA_E_EXCEPTION, __LINE__);
    }
    *u_ppIPattern = clone.Detach();
}

// ---- IPatternPrivate -----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::SetCreationMode(_ECreationMode u_eCreationMode)
{
    m_eCreationMode = u_eCreationMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetWriteDirectlyFlag(char u_boWriteDirectlyIntoFile)
{
    m_boWriteDirectly = u_boWriteDirectlyIntoFile != 0;
    return S_OK;
}
