// The export of a pattern as a single-model file under its own main file name: Motorola byte
// order, every record with a 32-bit length, in this order (main ID, sub ID, version):
//
//   raw data                  600   kept (0)                       100
//   model 0 of package 0      500   by its pixmap type (below)     100
//   overview                 1400   kept (0)                       100
//   comments                  600   kept (20)                      101
//   colour info               200   10 without a picture, else 20  101 for sub ID 10, else 100
//
// The file is written beside the main file (the "~$" work name) and renamed over it once whole,
// so a failed export leaves the old main file and its companions as they were. Afterwards the
// archivers are closed and the companions deleted.
#include <optional>
#include <vector>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/SaveCommit.h"
#include "Includes/OmbraGlobals.h"
#include "platform/mfc/Exception.h"
#include "platform/win32/Format.h"

namespace {

constexpr short kExportRawDataId = 600;
constexpr short kExportModelId = 500;
constexpr short kExportOverviewId = 1400;
constexpr short kExportCommentsId = 600;
constexpr short kExportColorInfoId = 200;
constexpr USHORT kNoPicture = 0xFFFF;
constexpr UINT kExportCreateMode = 0x1012;  // create, read-write, exclusive
constexpr int kExportLogLevel = 0x1000;
constexpr int kExportErrorNoName = 4550;  // the pattern has no main file name

// The sub ID of the exported model record for the model's pixmap type; none for a type outside
// the six (the record keeps the sub ID it has).
std::optional<short> ExportModelSubId(_EPixmapType type)
{
    switch (type) {
    case PixmapType_L08Compressed: return 10;
    case PixmapType_L08Expanded: return 0;
    case PixmapType_L12Compressed: return 30;
    case PixmapType_L12Expanded: return 20;
    case PixmapType_TrCCompressed: return 50;
    case PixmapType_TrCExpanded: return 40;
    default: return std::nullopt;
    }
}

[[noreturn]] void RaiseExportError(int error, int line)
{
    throw new COmbraException(error, CPattern::kSource, line);
}

// The IDs the export gives the sub-objects' records, with the IDs each record had before.
class CExportIds {
public:
    // Gives the record its export IDs (the sub ID only when one is given), keeping its own.
    void Set(IUnknown* object, short mainID, std::optional<short> subID, short version)
    {
        Entry entry;
        ThrowIfFailed(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&entry.tag)), object);
        ThrowIfFailed(entry.tag->GetMainID_COM(&entry.mainID), entry.tag);
        ThrowIfFailed(entry.tag->GetSubID_COM(&entry.subID), entry.tag);
        ThrowIfFailed(entry.tag->GetVersion_COM(&entry.version), entry.tag);
        m_entries.push_back(entry);
        ThrowIfFailed(entry.tag->SetMainID_COM(mainID), entry.tag);
        if (subID)
            ThrowIfFailed(entry.tag->SetSubID_COM(*subID), entry.tag);
        ThrowIfFailed(entry.tag->SetVersion_COM(version), entry.tag);
    }
    // Gives every record its own IDs back, the newest first; a failure raises, and a later call
    // goes on with the records not yet restored.
    void Restore()
    {
        while (!m_entries.empty()) {
            Entry& entry = m_entries.back();
            ThrowIfFailed(entry.tag->SetMainID_COM(entry.mainID), entry.tag);
            ThrowIfFailed(entry.tag->SetSubID_COM(entry.subID), entry.tag);
            ThrowIfFailed(entry.tag->SetVersion_COM(entry.version), entry.tag);
            m_entries.pop_back();
        }
    }

private:
    struct Entry {
        CComPtr<ITagObject> tag;
        short mainID = 0;
        short subID = 0;
        short version = 0;
    };
    std::vector<Entry> m_entries;
};

}  // namespace

HRESULT STDMETHODCALLTYPE CPattern::SaveAndCloseExportFile()
{
    return OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] {
        CExportIds ids;
        bool overviewConverted = false;
        COmbraBSTR sideName;
        // The records keep the export IDs only for the export: a later save with them would
        // write records that an open cannot find, and a converted overview would be saved in
        // the older pixel form. So every record gets its IDs back, and a converted overview is
        // drawn anew, after the export succeeded and after it failed. It is done while the file
        // set is still open, since the overview reads the models' lines.
        auto restore = [&] {
            ids.Restore();
            if (!overviewConverted)
                return;
            overviewConverted = false;
            // As in a save, an overview that cannot be drawn is logged and the export goes on.
            try {
                ThrowIfFailed(m_pOverview->SetOverviewTRC(Self()), m_pOverview);
            } catch (COmbraException* e) {
                DllLogMsg(kExportLogLevel, __FILE__, __LINE__,
                          win32::Format("Warning: Failed to create file overwiew ! Error number  = %d ", e->GetError())
                              .c_str());
                e->Delete();
            } catch (...) {
                DllLogMsg(kExportLogLevel, __FILE__, __LINE__, "Error: Failed to createOverview !");
            }
        };
        auto closeArchivers = [&] {
            for (CBinFileArchiver* archiver :
                 {static_cast<CBinFileArchiver*>(&m_mainArchiver), &m_tmpArchiver, &m_tagArchiver})
                if (archiver->IsOpen())
                    archiver->Close();
        };

        SetSaveBitmapFlag(1);
        try {
            if (SysStringLen(m_bstrName) == 0)
                RaiseExportError(kExportErrorNoName, __LINE__);
            if (!m_pHeader || !m_pRawData || !m_pOverview || !m_pComments)
                RaiseExportError(OMBRA_E_NULLPOINTER, __LINE__);
            IColorInfo* colorInfo = RequireColorInfo();
            CComPtr<IImageModelContainer> package;
            ThrowIfFailed(m_pHeader->GetImageModelContainer(0, &package), m_pHeader);
            if (!package)
                RaiseExportError(OMBRA_E_NULLPOINTER, __LINE__);
            CComPtr<IImageModel> model;
            ThrowIfFailed(package->GetImageModel(&model, 0), package);
            if (!model)
                RaiseExportError(OMBRA_E_NULLPOINTER, __LINE__);
            _EPixmapType pixmapType = PixmapType_None;
            ThrowIfFailed(model->GetPixmapType(&pixmapType), model);
            model.Release();
            if (pixmapType == PixmapType_TrCCompressed || pixmapType == PixmapType_TrCExpanded) {
                ThrowIfFailed(m_pOverview->SetOverviewTRC(Self()), m_pOverview);
                overviewConverted = true;
                ThrowIfFailed(m_pOverview->SetI8000Overview(), m_pOverview);
            }
            m_ePatternAccess = PatternAccess_ReadWrite;
            USHORT picture = kNoPicture;
            ThrowIfFailed(package->GetPicturePosition(&picture), package);
            const short colorSubID = picture == kNoPicture ? 10 : 20;

            // A leftover work file of that name is replaced.
            sideName = designdoc::SideFileName(m_bstrName);
            CHeaderBinFileArchiver exportFile;
            exportFile.SetIntel(false);
            exportFile.Open(static_cast<BSTR>(sideName), FileService_File64, kExportCreateMode);
            ThrowIfFailed(m_pRawData->Check(PatternAccess_ReadWrite), m_pRawData);
            auto save = [&](IUnknown* object, short mainID, std::optional<short> subID, short version) {
                ids.Set(object, mainID, subID, version);
                CComPtr<ITagObject> tag;
                ThrowIfFailed(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), object);
                ThrowIfFailed(tag->SaveTagObj_COM(static_cast<CBinFileArchiver*>(&exportFile)), tag);
            };
            save(m_pRawData, kExportRawDataId, std::nullopt, 100);
            save(package, kExportModelId, ExportModelSubId(pixmapType), 100);
            save(m_pOverview, kExportOverviewId, std::nullopt, 100);
            save(m_pComments, kExportCommentsId, std::nullopt, 101);
            save(colorInfo, kExportColorInfoId, colorSubID, colorSubID == 10 ? 101 : 100);
            // Flushed and in place under the work name; an exception before this point ends the
            // archiver while it unwinds, which removes what it wrote.
            exportFile.Close();
            restore();
        } catch (...) {
            designdoc::Quietly(restore);
            designdoc::Quietly(closeArchivers);
            designdoc::Quietly([&] { designdoc::DeleteIfExists(sideName); });
            SetSaveBitmapFlag(0);
            throw;
        }

        // The whole export file replaces the main file; until then the old one stays.
        try {
            closeArchivers();
            if (DWORD failed = designdoc::ReplaceByRename(sideName, m_bstrName))
                CFileException::ThrowOsError(static_cast<LONG>(failed), designdoc::FileSystemName(m_bstrName).c_str());
        } catch (...) {
            designdoc::Quietly(closeArchivers);
            designdoc::Quietly([&] { designdoc::DeleteIfExists(sideName); });
            SetSaveBitmapFlag(0);
            throw;
        }
        SetSaveBitmapFlag(0);
        // The tag file goes first: it points into the temporary file.
        designdoc::DeleteIfExists(m_bstrTagName);
        designdoc::DeleteIfExists(m_bstrTmpName);
    });
}
