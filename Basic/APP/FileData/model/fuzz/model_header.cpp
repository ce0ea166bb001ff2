// Fuzz target of the packages' header record: arbitrary bytes become the design's main file, from
// which a fresh header loads its record (0x4208) and the package records it names through
// LoadTagObjFrom, in either byte order and under each stored version from 100 to 103, with real
// packages and models on FakePattern with a real RawData of 64 x 32 pixels, the real settings
// store and FakeMemMgr. Then every line of every loaded model is read and the header is ended. A
// bad record must be a refused load that leaves the header empty; nothing may crash, hang, leak
// or read out of bounds.
//
// Input: byte 0 bit 0 the byte order (1 Intel), bit 1 keep the stored version, bits 2 and 3 the
// version written over the stored one (100 + value); the rest is the file, the record at 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Basic/APP/FileData/model/tests/HeaderProcess.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"

namespace {

void ReadEveryLine(CImageModelContainerHeader* header)
{
    USHORT packages = 0;
    header->GetNrOfPackages(&packages);
    for (USHORT p = 0; p < packages; ++p) {
        CComPtr<IImageModelContainer> c;
        if (header->GetImageModelContainer(p, &c) != S_OK || !c) {
            continue;
        }
        CImageModelContainer* package = CImageModelContainer::FromInterface(c);
        for (USHORT m = 0; package && m < package->GetModelCount(); ++m) {
            CModelLineStorage* storage = package->GetStorage(m);
            if (!storage || !storage->IsResident()) {
                continue;
            }
            CComPtr<IImageModel> model;
            if (package->GetImageModel(&model, m) != S_OK || !model) {
                continue;
            }
            for (uint32_t x = 0; x < package->m_uiShapeWidth; ++x) {
                ILineData* line = nullptr;
                if (model->ReadLines(static_cast<int>(x), 1, &line) == S_OK) {
                    line->Release();
                    model->DiscardLines(static_cast<int>(x), 1);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    modeltest::HeaderProcess& process = modeltest::HeaderProcess::Get(64, 32);
    const bool intel = (data[0] & 1) != 0;
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 2) == 0 && file.size() >= 6) {
        const uint16_t version = static_cast<uint16_t>(100 + ((data[0] >> 2) & 3));
        file[4] = static_cast<uint8_t>(intel ? version & 0xFF : version >> 8);
        file[5] = static_cast<uint8_t>(intel ? version >> 8 : version & 0xFF);
    }
    process.files->OpenFiles(file);
    process.files->mainFile.SetIntel(intel);

    CComObject<CImageModelContainerHeader>* object = nullptr;
    if (FAILED(CComObject<CImageModelContainerHeader>::CreateInstance(&object))) {
        return 0;
    }
    CComPtr<IImageModelContainerHeader> header(static_cast<IImageModelContainerHeader*>(object));
    ModelContainerHeaderCreateInfo info{process.pattern, LoadModelMode_Full, -1, 0};
    if (object->Create(reinterpret_cast<BYTE*>(&info), sizeof info) == S_OK) {
        process.pattern->packageHeader = header;
        CComPtr<IImageModelContainer> zero;
        object->GetImageModelContainer(0, &zero);
        process.pattern->packageZero = zero;
        bool loaded = false;
        try {
            object->LoadTagObjFrom(&process.files->mainFile, 0);
            loaded = true;
        } catch (COmbraException* e) {
            e->Delete();
        } catch (CException* e) {
            e->Delete();
        }
        if (loaded) {
            zero.Release();
            object->GetImageModelContainer(0, &zero);
            process.pattern->packageZero = zero;
            ReadEveryLine(object);
        }
        zero.Release();
        process.pattern->packageZero.Release();
        process.pattern->packageHeader.Release();
    }
    try {
        DestroyAndFinalRelease(header);
    } catch (COmbraException* e) {
        e->Delete();
    }
    return 0;
}
