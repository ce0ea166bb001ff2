// Fuzz target of the package's record: arbitrary bytes become the main file, from which a
// package loads its record through LoadTagObjFrom (a normal record, an undo/redo record over the
// models of a first load, or a legacy record of any sub ID), in either byte order; then every
// line of every loaded model is read. A bad record must be a refused load that leaves no model
// behind; nothing may crash, hang, leak or read out of bounds.
//
// Input: byte 0 bit 0 the byte order (1 Intel), bit 1 undo/redo; byte 1 the model count (0 to 4);
// byte 2 the shape width - 1 (0 to 63); byte 3 the shape height - 1 (0 to 63); byte 4 the
// undo/redo model count; the rest is the file, the record at 0.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "testing/model/ModelsProcess.h"
#include "testing/model/TestModelContainerRoot.h"
#include "testing/model/TestPackage.h"

namespace {

void ReadEveryLine(CImageModelContainer* package, uint32_t lines)
{
    for (USHORT m = 0; m < package->GetModelCount(); ++m) {
        CModelLineStorage* storage = package->GetStorage(m);
        if (!storage || !storage->IsResident()) {
            continue;
        }
        IImageModel* model = nullptr;
        if (package->GetImageModel(&model, m) != S_OK || !model) {
            continue;
        }
        for (uint32_t x = 0; x < lines; ++x) {
            ILineData* line = nullptr;
            if (model->ReadLines(static_cast<int>(x), 1, &line) == S_OK) {
                line->Release();
                model->DiscardLines(static_cast<int>(x), 1);
            }
        }
        model->Release();
    }
}

bool Load(CImageModelContainer* package, CBinFileArchiver& file)
{
    try {
        package->LoadTagObjFrom(&file, 0);
        return true;
    } catch (COmbraException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) {
        return 0;
    }
    modeltest::EnsureModelsProcess();
    const bool intel = (data[0] & 1) != 0;
    const bool undo = (data[0] & 2) != 0;
    const uint16_t models = data[1] % 5;
    const uint32_t width = (data[2] & 63u) + 1;
    const uint32_t height = (data[3] & 63u) + 1;
    const uint16_t undoModels = data[4];
    const std::vector<uint8_t> file(data + 5, data + size);

    modeltest::TestModelContainerRoot files(1, 1, PixmapType_L08Compressed);
    files.OpenFiles(file);
    files.mainFile.SetIntel(intel);
    CComPtr<IImageModelContainer> package;
    CImageModelContainer* object = modeltest::MakePackage(package, files, width, height);
    if (!object) {
        return 0;
    }
    object->SetNrOfModels(models);
    const bool loaded = Load(object, files.mainFile);
    if (!loaded && object->GetModelCount() == models) {
        // A refused load leaves no model behind.
        for (USHORT m = 0; m < models; ++m) {
            if (object->GetStorage(m)) {
                __builtin_trap();
            }
        }
    }
    ReadEveryLine(object, width);
    if (undo && loaded) {
        object->SetUndoRedoFlag(XXdoFlag_Undo);
        object->SetUndoRedoInformation(undoModels);
        Load(object, files.mainFile);
        ReadEveryLine(object, width);
    }
    modeltest::EndPackage(package);
    return 0;
}
