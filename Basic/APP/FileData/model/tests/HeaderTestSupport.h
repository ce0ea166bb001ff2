// What the container-header tests share: a design on FakePattern with a real RawData, the real
// settings store (its memory settings set by the test), FakeMemMgr, the colour info and mask
// info doubles and the three files of the package fixture; headers made on it and ended at the
// end; and a writer of header records field by field for the record tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Basic/APP/FileData/model/tests/HeaderPattern.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "Includes/SettingsItf.h"
#include "platform/com/Activation.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeMemMgr.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwSettingsStore.h"

namespace modeltest {

class HeaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scope_.Ready());
        ASSERT_EQ(com::RegisterServerModule(TARVO_COORDUNIT_SERVER), S_OK);
        ASSERT_EQ(com::RegisterServerModule(TARVO_RAWDATA_SERVER), S_OK);
        settings = std::make_unique<FwSettingsStore>();
        ASSERT_EQ(settings->created, S_OK);
        DllSetOmbraRegistry(settings->settings);
        SetMemory(10, 0.5f);
        memMgr = FakeMemMgr::Make();
        DllSetMemMgr(memMgr);
        files = std::make_unique<TestModelContainerRoot>(1, 1, PixmapType_L08Compressed);
        files->OpenFiles();
        pattern = PatternOverFiles(*files, colorInfo);
        maskInfo = FakeMaskInfoHeader::Make();
        pattern->maskInfoHeader = maskInfo;
        SetDesign(800, 600);
    }
    void TearDown() override
    {
        pattern->packageHeader.Release();
        pattern->packageZero.Release();
        for (CComPtr<IImageModelContainerHeader>& h : made) {
            try {
                DestroyAndFinalRelease(h);
            } catch (COmbraException* e) {
                ADD_FAILURE() << "ending the header fails with " << e->GetError();
                e->Delete();
            }
        }
        made.clear();
        DllReleaseMemMgr();
        DllReleaseOmbraRegistry();
        pattern->rawData.Release();
        pattern.Release();
        files.reset();
        settings.reset();
    }

    void SetMemory(unsigned baseMb, float power)
    {
        CComPtr<IMemorySettings> memory;
        ASSERT_EQ(settings->settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
        ASSERT_EQ(memory->SetPatternBaseMemUsage(baseMb), S_OK);
        ASSERT_EQ(memory->SetMemIncreasePowerValue(power), S_OK);
    }
    void SetDesign(unsigned width, unsigned height)
    {
        CComPtr<IRawData> raw;
        ASSERT_EQ(CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData,
                                   reinterpret_cast<void**>(&raw)),
                  S_OK);
        raw->SetResX(10);
        raw->SetResY(10);
        ASSERT_EQ(raw->SetWidthPixel(width, 0), S_OK);
        ASSERT_EQ(raw->SetHeightPixel(height, 0), S_OK);
        pattern->rawData = raw;
    }

    // A header of the design in that mode; the pattern hands it out and its package 0.
    CImageModelContainerHeader* Make(_ELoadModelMode mode = LoadModelMode_Full)
    {
        CComObject<CImageModelContainerHeader>* object = nullptr;
        EXPECT_EQ(CComObject<CImageModelContainerHeader>::CreateInstance(&object), S_OK);
        made.emplace_back(static_cast<IImageModelContainerHeader*>(object));
        ModelContainerHeaderCreateInfo info{pattern, mode, -1, 0};
        EXPECT_EQ(object->Create(reinterpret_cast<BYTE*>(&info), sizeof info), S_OK) << Error(object);
        pattern->packageHeader = object;
        Sync(object);
        return object;
    }
    // The pattern's package 0 is the header's.
    void Sync(CImageModelContainerHeader* h)
    {
        pattern->packageZero.Release();
        h->GetImageModelContainer(0, &pattern->packageZero);
    }
    static int Error(ITDErrorImpl* errors) { return errors->m_pError ? errors->m_pError->inErrNumber : 0; }
    static CComPtr<IImageModelContainer> Package(CImageModelContainerHeader* h, USHORT p)
    {
        CComPtr<IImageModelContainer> c;
        EXPECT_EQ(h->GetImageModelContainer(p, &c), S_OK);
        return c;
    }
    static std::string Name(CImageModelContainerHeader* h, USHORT p)
    {
        CComBSTR name;
        EXPECT_EQ(h->GetPackageName(p, &name), S_OK);
        std::string text;
        for (unsigned i = 0; name && i < name.Length() && name[i]; ++i) {
            text += static_cast<char>(name[i]);
        }
        return text;
    }
    static std::vector<int> Positions(CImageModelContainerHeader* h)
    {
        USHORT n = 0;
        h->GetNrOfPackages(&n);
        std::vector<int> positions;
        for (USHORT p = 0; p < n; ++p) {
            USHORT pos = 0;
            EXPECT_EQ(h->GetPackagePosition(p, &pos), S_OK);
            positions.push_back(pos);
        }
        return positions;
    }
    // Adds a picture package of that shape.
    void AddPicture(CImageModelContainerHeader* h, const char* name, unsigned x = 0, unsigned y = 0, unsigned w = 0,
                    unsigned hh = 0)
    {
        CComBSTR package(name);
        CComBSTR picture("Picture");
        ASSERT_EQ(h->AddImageModelContainer(package, picture, x, y, w, hh, 0xFF), S_OK) << Error(h);
    }
    // Saves the header's record at `at`, in that byte order: with the bitmaps into the main file,
    // without them into the tag file (where the models put their line indexes then). The file's
    // bytes after; with `reopen` false the files stay as they are (the models' lines in them)
    // and nothing is returned.
    std::vector<uint8_t> Save(CImageModelContainerHeader* h, bool intel, uint64_t at = 0, bool bitmaps = false,
                              bool reopen = true)
    {
        if (reopen) {
            const std::vector<uint8_t> lead(at, 0xEE);
            files->OpenFiles(bitmaps ? lead : std::vector<uint8_t>{}, {}, bitmaps ? std::vector<uint8_t>{} : lead);
        }
        CBinFileArchiver& archive = bitmaps ? files->mainFile : files->tagFile;
        archive.SetIntel(intel);
        archive.Seek(static_cast<LONGLONG>(at), 0, true);
        if (bitmaps && pattern->bitmapFlag) {
            *pattern->bitmapFlag = 1;
        }
        h->SaveTagObj(&archive);
        if (bitmaps && pattern->bitmapFlag) {
            *pattern->bitmapFlag = 0;
        }
        return reopen ? files->FileBytes(bitmaps ? "main.bin" : "tag.bin") : std::vector<uint8_t>{};
    }
    // The tag file holds these bytes (the other two files are emptied).
    void OpenTag(const std::vector<uint8_t>& bytes) { files->OpenFiles({}, {}, bytes); }
    // The pattern's undo: the header's record goes at the end of the tag file in the undo form
    // before each step (its position returned), and the undo (or redo) reloads the record of
    // the state it goes back to.
    uint64_t SaveUndoRecord(CImageModelContainerHeader* h)
    {
        files->tagFile.Seek(0, 2, true);
        const uint64_t at = files->tagFile.GetPosition();
        EXPECT_EQ(h->SetUndoRedoFlag(XXdoFlag_Undo), S_OK);
        h->SaveTagObj(&files->tagFile);
        EXPECT_EQ(h->SetUndoRedoFlag(XXdoFlag_None), S_OK);
        return at;
    }
    void Step(CImageModelContainerHeader* h, _EXXdoFlag flag, uint64_t record)
    {
        ASSERT_EQ(h->SetUndoRedoFlag(flag), S_OK);
        ASSERT_EQ(LoadInto(h, files->tagFile, record), 0) << flag;
        ASSERT_EQ(h->SetUndoRedoFlag(XXdoFlag_None), S_OK);
    }
    // Loads the record at `at` of the main file; the error number, 0 on success.
    static int LoadInto(CImageModelContainerHeader* h, CBinFileArchiver& archive, uint64_t at)
    {
        try {
            h->LoadTagObjFrom(&archive, at);
        } catch (COmbraException* e) {
            const int error = e->GetError();
            e->Delete();
            return error;
        }
        return 0;
    }

    ModelsScope scope_;
    std::unique_ptr<FwSettingsStore> settings;
    CComPtr<FakeMemMgr> memMgr;
    std::unique_ptr<TestModelContainerRoot> files;
    CComPtr<FakePattern> pattern;
    CComPtr<FakeColorInfo> colorInfo;
    CComPtr<FakeMaskInfoHeader> maskInfo;
    std::vector<CComPtr<IImageModelContainerHeader>> made;
};

// A header record written field by field, Intel order: the tests' own form of the format.
struct RecordWriter {
    struct Entry {
        uint64_t offset = 0;
        uint16_t models = 0;
        int16_t position = 0;
        std::string name;
    };
    int16_t version = 0x67;
    std::vector<Entry> entries;                     // the packages in use
    std::vector<std::array<uint32_t, 4>> shapes;    // per package, when the version has them
    std::vector<uint8_t> flags;                     // per package, when the version has them
    int storedCount = -1;                           // the count written, -1: the entries'

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> body;
        auto put = [&](uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                body.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        };
        put(0, 2);
        put(storedCount < 0 ? entries.size() : static_cast<uint64_t>(storedCount), 2);
        const size_t table = version <= 100 ? entries.size() : 100;
        for (size_t i = 0; i < table; ++i) {
            const Entry e = i < entries.size() ? entries[i] : Entry{0, 0, static_cast<int16_t>(i), std::to_string(i + 1)};
            put(e.offset, 8);
            put(e.models, 2);
            put(static_cast<uint16_t>(e.position), 2);
            for (unsigned k = 0; k < 20; ++k) {
                put(k < e.name.size() ? static_cast<uint8_t>(e.name[k]) : 0, 2);
            }
        }
        for (const auto& s : shapes) {
            for (uint32_t v : s) {
                put(v, 4);
            }
        }
        for (uint8_t f : flags) {
            put(f, 1);
        }
        std::vector<uint8_t> record;
        auto put2 = [&](uint64_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                record.push_back(static_cast<uint8_t>(v >> (8 * i)));
            }
        };
        put2(0x4208, 2);
        put2(0, 2);
        put2(static_cast<uint16_t>(version), 2);
        put2(body.size(), 8);
        record.insert(record.end(), body.begin(), body.end());
        return record;
    }
};

}  // namespace modeltest
