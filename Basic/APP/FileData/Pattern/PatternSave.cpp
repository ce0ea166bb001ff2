// Saving and closing the pattern: the records of the main file, the commit of a new main file
// over the file set, the quick save into the companions, and closing. The export lives with its
// own code.
//
// A save never writes the old main file in place: the whole new main file goes into the side
// file beside it (with the old file's bytes in front of the raw data record copied over when the
// image data did not change), and the side file then replaces the main file by a rename under
// the design's file lock (see detail/SaveCommit.h for the steps and the marker). Until that
// rename a failure leaves the files and the live design as they were; after it the save counts.
#include <string>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetModes.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetNames.h"
#include "Basic/APP/FileData/Pattern/detail/PatternHelpers.h"
#include "Basic/APP/FileData/Pattern/detail/SaveCommit.h"
#include "Basic/APP/FileData/model/RecursiveLock.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "platform/mfc/String.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/win32/Sync.h"

#define PATTERN_BODY(...) OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] __VA_ARGS__)
#define PATTERN_BODY_MEMORY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

namespace {

constexpr int kOperationSave = 4100;
using designdoc::kOpenRead;
using designdoc::Quietly;
using designdoc::kOpenReadWrite;
using designdoc::kOpenReadWriteExclusive;

void SaveRecord(IUnknown* object, CBinFileArchiver* archiver)
{
    if (!object)
        throw new COmbraException(OMBRA_E_NULLPOINTER, CPattern::kSource, __LINE__);
    CComPtr<ITagObject> tag;
    ThrowIfFailed(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), object);
    ThrowIfFailed(tag->SaveTagObj_COM(archiver), tag);
}

[[noreturn]] void RaiseRename(DWORD error, int line)
{
    throw new COmbraException(COREIO_E_WRITE, CFileException::OsErrorToException(static_cast<LONG>(error)),
                              CPattern::kSource, line);
}

COmbraBSTR WithSuffix(const COmbraBSTR& name, const char16_t* suffix)
{
    return designdoc::MakeBstr(std::u16string(name.View()) + suffix);
}

}  // namespace

void CPattern::SetSaveBitmapFlag(LONG value) noexcept
{
    if (m_plBitmapFlag)
        InterlockedExchange(m_plBitmapFlag, value);
}

// ---- Records -----------------------------------------------------------------------------------

void CPattern::CreateDefaultPolygon()
{
    CComPtr<ICoordPolygon> polygon;
    ThrowIfFailedChecked(polygon.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    double resX = 0;
    double resY = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    ThrowIfFailed(m_pRawData->GetResX(&resX), m_pRawData);
    ThrowIfFailed(m_pRawData->GetResY(&resY), m_pRawData);
    ThrowIfFailed(m_pRawData->GetWidthPixel(&width), m_pRawData);
    ThrowIfFailed(m_pRawData->GetHeightPixel(&height), m_pRawData);
    // The polygon keeps the design's resolution, so that its corners stay on file pixels.
    ThrowIfFailed(polygon->SetRes(resX, resY), polygon);
    CComPtr<ICoordPair> pair;
    DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, resX, resY);
    const int right = static_cast<int>(width) - 1;
    const int bottom = static_cast<int>(height) - 1;
    const int corners[4][2] = {{0, 0}, {0, bottom}, {right, bottom}, {right, 0}};
    for (const auto& corner : corners) {
        ThrowIfFailed(pair->SetFP(corner[0], corner[1]), pair);
        ThrowIfFailed(polygon->AddPoint(pair), polygon);
    }
    ThrowIfFailed(m_pPolygonTag->SetPolyHdlMode(PolyHdlMode_Rect), m_pPolygonTag);
    ThrowIfFailed(m_pPolygonTag->SetPolygon(polygon), m_pPolygonTag);
}

void CPattern::WriteAllRecords(CBinFileArchiver* archiver)
{
    ThrowIfFailed(m_pRawData->Check(PatternAccess_ReadWrite), m_pRawData);
    SaveRecord(m_pRawData, archiver);
    SaveRecord(m_pOverview, archiver);
    SaveRecord(m_pComments, archiver);
    SaveRecord(m_pVectorObjList, archiver);
    SaveRecord(m_pEmbeddedObjList, archiver);
    SaveRecord(m_pColorInfo, archiver);
    CComPtr<ICoordPolygon> polygon;
    ThrowIfFailed(m_pPolygonTag->GetPolygon(&polygon), m_pPolygonTag);
    if (!polygon)
        CreateDefaultPolygon();
    SaveRecord(m_pPolygonTag, archiver);
    double cutWidth = 0;
    ThrowIfFailed(m_pAutoCutTag->GetWidthmm(&cutWidth), m_pAutoCutTag);
    if (cutWidth == 0.0) {
        double width = 0;
        double height = 0;
        double drop = 0;
        ThrowIfFailed(m_pRawData->GetWidthmm(&width), m_pRawData);
        ThrowIfFailed(m_pRawData->GetHeightmm(&height), m_pRawData);
        ThrowIfFailed(m_pRawData->GetDropmm(&drop), m_pRawData);
        ThrowIfFailed(m_pAutoCutTag->SetWidthmm(width), m_pAutoCutTag);
        ThrowIfFailed(m_pAutoCutTag->SetHeightmm(height), m_pAutoCutTag);
        ThrowIfFailed(m_pAutoCutTag->SetDropmm(drop), m_pAutoCutTag);
    }
    SaveRecord(m_pAutoCutTag, archiver);
    SaveRecord(m_pProfile, archiver);
}

void CPattern::FinishSaveAllRecords()
{
    m_boWriteDirectly = false;
    if (m_pHeader)
        ThrowIfFailed(m_pHeader->SetWriteDirectlyIntoFile(FALSE), m_pHeader);
    m_boModified = false;
    InformModified();
    m_ePatternAccess = PatternAccess_ReadWrite;
    if (m_eCreationMode != CreationMode_None)
        m_eCreationMode = CreationMode_Open;
    InformValidity(m_eCreationMode != CreationMode_None);
}

void CPattern::SaveAllRecords(CBinFileArchiver* archiver)
{
    // A write-directly design whose header never wrote its record (nobody bracketed the
    // packages' writes) would leave a main file without image data: the header and each
    // package write their records now, in place, ahead of the other records.
    if (archiver == &m_mainArchiver && m_boWriteDirectly && m_pHeader &&
        archiver->GetLength() <= archiver->GetOffsetToFirstTag()) {
        ThrowIfFailed(m_pHeader->StartProcessingAllPackages(), m_pHeader);
        for (USHORT p = 0; p < m_usNrOfPackages; ++p) {
            CComPtr<IImageModelContainer> package;
            ThrowIfFailed(m_pHeader->GetImageModelContainer(p, &package), m_pHeader);
            if (!package)
                throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
            ThrowIfFailed(package->StartProcessingPackage(), package);
            ThrowIfFailed(package->EndProcessingPackage(), package);
        }
        ThrowIfFailed(m_pHeader->EndProcessingAllPackages(), m_pHeader);
    }
    WriteAllRecords(archiver);
    FinishSaveAllRecords();
}

void CPattern::SaveInitialTagRecords(CBinFileArchiver* archiver)
{
    if (m_pComments)
        SaveRecord(m_pComments, archiver);
    if (m_pVectorObjList)
        SaveRecord(m_pVectorObjList, archiver);
    if (m_pEmbeddedObjList)
        SaveRecord(m_pEmbeddedObjList, archiver);
}

void CPattern::WriteVariableTags(CBinFileArchiver* archiver)
{
    SaveRecord(m_pColorInfo, archiver);
    SaveRecord(m_pHeader, archiver);
}

// ---- The main file -----------------------------------------------------------------------------

void CPattern::SaveMainFile(const COmbraBSTR& target, bool* committed)
{
    if (committed)
        *committed = false;
    if (!target || target.Length() == 0)
        throw new COmbraException(4550, kSource, __LINE__);
    struct FlagReset {
        CPattern* pattern;
        ~FlagReset() { pattern->SetSaveBitmapFlag(0); }
    } flagReset{this};

    if (m_eLoadModelMode != LoadModelMode_NoLoad) {
        try {
            if (!m_pOverview)
                throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
            ThrowIfFailed(m_pOverview->SetOverviewTRC(Self()), m_pOverview);
        } catch (COmbraException* e) {
            CString text;
            text.Format("Warning: Failed to create file overwiew ! Error number  = %d ", e->GetError());
            DllLogMsg(4096, __FILE__, __LINE__, static_cast<const char*>(text));
            e->Delete();
        } catch (...) {
            DllLogMsg(4096, __FILE__, __LINE__, "Error: Failed to createOverview !");
        }
    }
    if (!m_pHeader)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    char bitmapModified = 0;
    ThrowIfFailed(m_pHeader->IsBitmapModified(&bitmapModified), m_pHeader);
    SetSaveBitmapFlag(1);

    const _EPatternAccess access = m_ePatternAccess;
    const bool oldMainOpen = access != PatternAccess_Create && m_mainArchiver.IsOpen();
    const bool copyFront = (!bitmapModified || m_eLoadModelMode == LoadModelMode_NoLoad) && oldMainOpen;
    const bool imageWritten = !copyFront;
    const COmbraBSTR newTmp = WithSuffix(target, u".tmp");
    const COmbraBSTR newTag = WithSuffix(target, u".tag");
    // A target whose companions are not the open ones (save as, or a new pattern saved under
    // its first name) takes the companions along after the commit.
    const bool moving = !(m_bstrOpenedTmpName && m_bstrOpenedTagName && newTmp.View() == m_bstrOpenedTmpName.View() &&
                          newTag.View() == m_bstrOpenedTagName.View());
    const COmbraBSTR tagName = m_bstrOpenedTagName ? m_bstrOpenedTagName : m_bstrTagName;
    const COmbraBSTR tmpName = m_bstrOpenedTmpName ? m_bstrOpenedTmpName : m_bstrTmpName;
    CRecursiveLock* fileLock = FileLock();

    // The side file: the whole new main file.
    COmbraBSTR side;
    side.Attach(designdoc::MakeHiddenWorkName(target.Copy()));
    {
        CHeaderBinFileArchiver sideArchiver;
        try {
            if (copyFront) {
                uint64_t front = 0;
                {
                    CRecursiveLockGuard lock(fileLock);
                    CComPtr<ITagObject> rawTag;
                    ThrowIfFailed(m_pRawData->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&rawTag)),
                                  m_pRawData);
                    short version = 0;
                    ThrowIfFailed(rawTag->GetVersion_COM(&version), rawTag);
                    ThrowIfFailed(rawTag->SetVersion_COM(CTagFileObject::kAny), rawTag);
                    HRESULT found = rawTag->LookFor_COM(&m_mainArchiver, TRUE);
                    rawTag->SetVersion_COM(version);
                    ThrowIfFailed(found, rawTag);
                    front = m_mainArchiver.GetPosition();
                }
                designdoc::CopyFront(m_bstrName, side, front);
                OpenArchiver(sideArchiver, side, kOpenReadWriteExclusive);
                sideArchiver.Seek(0, 2);
            } else {
                OpenArchiver(sideArchiver, side, designdoc::kCreateInPlaceExclusive);
                SaveRecord(m_pHeader, &sideArchiver);
            }
            WriteAllRecords(&sideArchiver);
            designdoc::LookForEmbeddedProfile(m_pProfile, &sideArchiver);
            sideArchiver.Close();
            designdoc::FlushFile(side);
        } catch (...) {
            Quietly([&] { sideArchiver.Close(); });
            Quietly([&] { designdoc::DeleteIfExists(side); });
            throw;
        }
    }
    designdoc::ReachSaveStep(designdoc::kSaveStepSideFileWritten);

    HRESULT reset = S_OK;
    {
        CRecursiveLockGuard lock(fileLock);
        const COmbraBSTR marker = designdoc::MarkerName(tagName);
        bool marked = false;
        try {
            if (imageWritten && !moving && m_tagArchiver.IsOpen()) {
                m_tagArchiver.Close();
                if (DWORD error = designdoc::ReplaceByRename(tagName, marker))
                    RaiseRename(error, __LINE__);
                marked = true;
                designdoc::ReachSaveStep(designdoc::kSaveStepTagFileMarked);
            }
            if (moving) {
                designdoc::DeleteIfExists(newTmp);
                designdoc::DeleteIfExists(newTag);
            }
            m_mainArchiver.Close();
            if (DWORD error = designdoc::ReplaceByRename(side, target))
                RaiseRename(error, __LINE__);
        } catch (...) {
            // Nothing is committed: the tag file comes back first (so that the next open never
            // meets the marker without a side file), then the side file goes and the old files
            // are taken up again.
            if (marked)
                Quietly([&] { designdoc::ReplaceByRename(marker, tagName); });
            Quietly([&] { designdoc::DeleteIfExists(side); });
            if (!m_tagArchiver.IsOpen())
                Quietly([&] { OpenArchiver(m_tagArchiver, tagName, kOpenReadWrite); });
            if (oldMainOpen && !m_mainArchiver.IsOpen())
                Quietly([&] { OpenArchiver(m_mainArchiver, m_bstrName, access == PatternAccess_Read ? kOpenRead : kOpenReadWrite); });
            throw;
        }
        designdoc::ReachSaveStep(designdoc::kSaveStepMainFileReplaced);
        if (committed)
            *committed = true;

        // Committed: what fails from here on is reported and undoes nothing.
        if (m_tmpArchiver.IsOpen()) {
            reset = m_pHeader->ResetFreeListInTmpFile();
            ThrowIfFailed(reset, m_pHeader);
            if (reset == S_OK)
                m_tmpArchiver.SetLength(0);
        }
        designdoc::ReachSaveStep(designdoc::kSaveStepTmpFileReset);
        if (moving) {
            m_tagArchiver.Close();
            designdoc::DeleteIfExists(tagName);
            designdoc::ReachSaveStep(designdoc::kSaveStepOldTagFileDeleted);
            m_tmpArchiver.Close();
            if (reset == S_OK) {
                designdoc::DeleteIfExists(tmpName);
                CreateCompanion(m_tmpArchiver, newTmp, designdoc::kCreateInPlace);
            } else {
                if (DWORD error = designdoc::ReplaceByRename(tmpName, newTmp, true))
                    RaiseRename(error, __LINE__);
                OpenArchiver(m_tmpArchiver, newTmp, kOpenReadWrite);
            }
            m_bstrOpenedTmpName = newTmp;
            designdoc::ReachSaveStep(designdoc::kSaveStepTmpFileMoved);
            CreateCompanion(m_tagArchiver, newTag, designdoc::kCreateInPlace);
            m_bstrOpenedTagName = newTag;
            designdoc::ReachSaveStep(designdoc::kSaveStepNewTagFileMade);
        } else if (marked) {
            CreateCompanion(m_tagArchiver, tagName, designdoc::kCreateInPlace);
            designdoc::DeleteIfExists(marker);
        } else if (m_tagArchiver.IsOpen()) {
            m_tagArchiver.SetLength(0);
        }
        designdoc::ReachSaveStep(designdoc::kSaveStepTagFileRenewed);
        OpenArchiver(m_mainArchiver, target, kOpenReadWrite);
        designdoc::ReachSaveStep(designdoc::kSaveStepMainFileReopened);
    }

    if (moving) {
        const bool renamed = !designdoc::SameNameIgnoringCase(m_bstrName, target);
        m_bstrName = target;
        m_bstrTmpName = newTmp;
        m_bstrTagName = newTag;
        m_bstrReservedTmpName = COmbraBSTR();
        if (renamed)
            InformModified();
    }
    FinishSaveAllRecords();
    m_boModified = false;
    ThrowIfFailed(m_pHeader->SetModifiedExceptBitmap(FALSE), m_pHeader);
    InformModified();
    m_boReadOnlyFallback = false;
    m_ePatternAccess = PatternAccess_ReadWrite;
    SetSaveBitmapFlag(0);
    // Lines stored while the save ran stay in the temporary file: the tag file takes the
    // header record that finds them, and the design stays modified.
    if (reset == S_FALSE)
        ThrowIfFailed(SaveVariableTags(TRUE), Self());
    if (m_eCreationMode == CreationMode_Open)
        Inform(ObserverEvent_RemoveAllTemporaryModels);
}

// ---- Methods -----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::SaveFile(BSTR u_bstrFileName)
{
    HRESULT hr = PATTERN_BODY_MEMORY({
        if (m_ePatternAccess == PatternAccess_Read ||
            (m_ePatternAccess == PatternAccess_Create && m_boReadOnlyFallback)) {
            // Nothing is saved, and the caller learns it: S_FALSE, not success.
            ShowWarning(7, "This file is read-only. You must save to different filename !");
            return S_FALSE;
        }
        SaveFileBody(u_bstrFileName);
        return S_OK;
    });
    return WithOperation(hr, kOperationSave);
}

void CPattern::SaveFileBody(BSTR name)
{
    if (m_boModified)
        ClearCmdEntries(false);
    if (m_ePatternAccess == PatternAccess_Create) {
        if (!m_boWriteDirectly) {
            SetName(name);
            SaveMainFile(m_bstrName);
        } else {
            SaveAllRecords(&m_mainArchiver);
        }
    }
    if (m_ePatternAccess == PatternAccess_ReadWrite && m_boModified)
        SaveMainFile(m_bstrName);
}

HRESULT STDMETHODCALLTYPE CPattern::SaveFileAs(BSTR u_bstrFileName)
{
    return PATTERN_BODY_MEMORY({
        COmbraBSTR target(u_bstrFileName ? designdoc::MakeBstr(com::BstrView(u_bstrFileName)) : COmbraBSTR());
        ClearCmdEntries(false);
        bool committed = false;
        try {
            SaveMainFile(target, &committed);
        } catch (COmbraException* e) {
            // A file layer failure before the new file was in place: it could not be written.
            const int error = e->GetError();
            if (!committed && error >= COREIO_E_OPEN && error <= COREIO_E_FILENOTFOUND)
                e->SetError(COREIO_E_WRITE);
            throw;
        }
    });
}

HRESULT STDMETHODCALLTYPE CPattern::QuickSave()
{
    HRESULT hr = PATTERN_BODY_MEMORY({
        if (!m_boModified)
            return;
        {
            // Each model that stored lines asks for the tag records; the fresh tag file below
            // holds them once, and the old one stays untouched until it is replaced.
            m_boTagsWrittenAfter = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{m_boTagsWrittenAfter};
            for (USHORT package = 0; m_pHeader && package < m_usNrOfPackages; ++package) {
                CComPtr<IImageModelContainer> container;
                ThrowIfFailed(m_pHeader->GetImageModelContainer(package, &container), m_pHeader);
                if (container)
                    ThrowIfFailed(container->SaveAllModels(), container);
            }
        }
        if (!m_tmpArchiver.IsOpen())
            return;
        const COmbraBSTR tagName = m_bstrOpenedTagName ? m_bstrOpenedTagName : m_bstrTagName;
        CRecursiveLockGuard lock(FileLock());
        // The fresh tag file is written beside the old one and replaces it whole once flushed:
        // a failure or a crash on the way keeps the old tag file. The tag archiver itself
        // writes it, since the models put their line records through it.
        m_tagArchiver.Close();
        try {
            designdoc::FileReplacement replacement(tagName);
            try {
                CreateCompanion(m_tagArchiver, replacement.TemporaryName(), designdoc::kCreateInPlace);
                if (m_plBitmapFlag && m_ePatternAccess != PatternAccess_Create) {
                    SetSaveBitmapFlag(0);
                    SaveInitialTagRecords(&m_tagArchiver);
                    WriteVariableTags(&m_tagArchiver);
                }
                m_tagArchiver.Close();
            } catch (...) {
                Quietly([&] { m_tagArchiver.Close(); });
                throw;
            }
            replacement.Commit();
        } catch (...) {
            Quietly([&] { OpenArchiver(m_tagArchiver, tagName, kOpenReadWrite); });
            throw;
        }
        designdoc::ReachSaveStep(designdoc::kSaveStepTagFileReplaced);
        OpenArchiver(m_tagArchiver, tagName, kOpenReadWrite);
    });
    return WithOperation(hr, kOperationSave);
}

HRESULT STDMETHODCALLTYPE CPattern::SaveVariableTags(char u_boModifiedFlag)
{
    return PATTERN_BODY_MEMORY({
        if (!m_boModified && u_boModifiedFlag) {
            m_boModified = true;
            InformModified();
        }
        if (!m_plBitmapFlag || m_ePatternAccess == PatternAccess_Create || m_boTagsWrittenAfter)
            return;
        SetSaveBitmapFlag(0);
        if (!m_tagArchiver.IsOpen())
            return;
        CRecursiveLockGuard lock(FileLock());
        if (m_tagArchiver.GetLength() != 0) {
            CComPtr<ITagObject> tag;
            ThrowIfFailed(m_pColorInfo->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), m_pColorInfo);
            ThrowIfFailed(tag->LookFor_COM(&m_tagArchiver, TRUE), tag);
        } else {
            SaveInitialTagRecords(&m_tagArchiver);
        }
        WriteVariableTags(&m_tagArchiver);
    });
}

// ---- Closing -----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::CloseFile(char u_boSave)
{
    return PATTERN_BODY({
        m_eCreationMode = CreationMode_None;
        InformValidity(false);
        if (!m_tmpArchiver.IsOpen())
            return;
        if (u_boSave && m_boWriteDirectly) {
            SaveAllRecords(&m_mainArchiver);
        } else if (u_boSave &&
                   (m_ePatternAccess == PatternAccess_Create || m_ePatternAccess == PatternAccess_ReadWrite) &&
                   m_boModified) {
            SaveMainFile(m_bstrName);
        }
        if (m_eLoadModelMode != LoadModelMode_NoLoad) {
            ClearCmdEntries(true);
            ReleaseRenderingObjs();
        }
        CloseAndRemoveTemporaries();
        m_eLoadModelMode = LoadModelMode_MatchToMemory;
    });
}

void CPattern::CloseAndRemoveTemporaries()
{
    const bool wasOpen = m_tmpArchiver.IsOpen();
    CloseArchivers();
    if (wasOpen) {
        // The tag file goes first: a tag file left without its temporary file would point
        // into data that no longer exists.
        designdoc::DeleteIfExists(m_bstrOpenedTagName ? m_bstrOpenedTagName : m_bstrTagName);
        designdoc::DeleteIfExists(m_bstrOpenedTmpName ? m_bstrOpenedTmpName : m_bstrTmpName);
        m_bstrOpenedTagName = COmbraBSTR();
        m_bstrOpenedTmpName = COmbraBSTR();
        m_bstrReservedTmpName = COmbraBSTR();
    }
    if (m_boShape) {
        CComPtr<IGeneralSettings> settings;
        DllGetOmbraRegistry(&settings);
        CComPtr<IMemorySettings> memory;
        if (settings && SUCCEEDED(settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory))) &&
            memory)
            ThrowIfFailed(memory->SetLastCopyPart(m_bstrName), memory);
    }
    m_eReopenFileMode = ReopenFileMode_FileClosed;
    m_boModified = false;
}
