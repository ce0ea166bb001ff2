// Fuzz target of the line-information table and the stored lines: the input becomes a table, a
// main-file area and a temporary-file area; for each pixel width, form and layout (normal and
// legacy) a model loads the table and then reads every line through ReadLines, ReadLineBuffer
// and GetLineLengths. A bad table or line must be a refused call; nothing may crash, hang, leak
// or read out of bounds, and no line may stay held.
//
// Input: byte 0 the line count - 1 (low 3 bits), byte 1 the line length - 1 (low 4 bits), byte 2
// the table's length, byte 3 the main area's length; the rest is the temporary area.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Includes/OmbraException.h"
#include "testing/model/ModelsProcess.h"
#include "testing/model/TestModelContainerRoot.h"

namespace {

std::vector<uint8_t> Take(const uint8_t*& data, size_t& size, size_t wanted)
{
    const size_t n = wanted < size ? wanted : size;
    std::vector<uint8_t> part(data, data + n);
    data += n;
    size -= n;
    return part;
}

template <class T>
void Exercise(uint32_t lines, uint32_t length, _EPixmapType type, bool legacy, const std::vector<uint8_t>& table,
              const std::vector<uint8_t>& main, const std::vector<uint8_t>& tmp)
{
    modeltest::TestModelContainerRoot package(lines, length, type);
    if (legacy) {
        package.m_usMainId = 0x4200;
        package.m_ui64RawBitmapPos = table.size();
    }
    // The table leads the main file (the tag file stays empty), so both layouts read it there.
    std::vector<uint8_t> mainFile = table;
    mainFile.insert(mainFile.end(), main.begin(), main.end());
    package.OpenFiles(mainFile, tmp);
    CImageModel<T> model(&package, 2, 1, 0, 0);
    try {
        model.LoadLineInfo();
    } catch (COmbraException* e) {
        e->Delete();
        return;
    }
    for (uint32_t i = 0; i < lines; ++i) {
        ILineData* line = nullptr;
        if (model.ReadLines(static_cast<int>(i), 1, &line) == S_OK) {
            line->Release();
            model.DiscardLines(static_cast<int>(i), 1);
        }
        std::vector<T> buffer(length);
        unsigned int capacity = length;
        model.ReadLineBuffer(i, buffer.data(), &capacity, 1);
        capacity = length;
        model.ReadLineBuffer(i, buffer.data(), &capacity, 0);
    }
    std::vector<unsigned int> lengths(lines);
    model.GetLineLengths(0, lines, lengths.data(), 0);
    if (model.IsModelLocked()) {
        __builtin_trap();
    }
}

template <class T>
void EachForm(uint32_t lines, uint32_t length, _EPixmapType compressed, const std::vector<uint8_t>& table,
              const std::vector<uint8_t>& main, const std::vector<uint8_t>& tmp)
{
    for (bool legacy : {false, true}) {
        Exercise<T>(lines, length, compressed, legacy, table, main, tmp);
        Exercise<T>(lines, length, static_cast<_EPixmapType>(compressed + 1), legacy, table, main, tmp);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    modeltest::EnsureModelsProcess();
    const uint32_t lines = 1 + (data[0] & 7);
    const uint32_t length = 1 + (data[1] & 15);
    const size_t tableSize = data[2];
    const size_t mainSize = data[3];
    data += 4;
    size -= 4;
    const std::vector<uint8_t> table = Take(data, size, tableSize);
    const std::vector<uint8_t> main = Take(data, size, mainSize);
    const std::vector<uint8_t> tmp(data, data + size);
    EachForm<uint8_t>(lines, length, PixmapType_L08Compressed, table, main, tmp);
    EachForm<uint16_t>(lines, length, PixmapType_L12Compressed, table, main, tmp);
    EachForm<uint32_t>(lines, length, PixmapType_TrCCompressed, table, main, tmp);
    return 0;
}
