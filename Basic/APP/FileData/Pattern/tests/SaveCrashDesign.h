// The design of the killed-save tests, shared by the test and its child program
// (pattern_save_child): a design of four screens (four models of package 0) with known lines,
// the edits the child makes before it saves, and the state of an open design that the test
// compares (every line of every model, and the colour info's record as it saves to memory).
// Header-only; used from the apartment of the pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/OmbraException.h"
#include "Includes/ScreenInfoItf.h"

namespace savecrash {

constexpr UINT kWidth = 48;   // lines
constexpr UINT kHeight = 32;  // pixels of a line
constexpr USHORT kModels = 4;

// The pixel of a generation of the design: 0 the saved design, 1 after the child's line edit.
inline UINT PixelOf(int generation, USHORT model, UINT line, UINT pixel)
{
    return static_cast<UINT>((generation * 101 + model * 37 + line * 5 + pixel * 3 + 1) & 0xFF);
}

inline std::vector<CComPtr<IImageModel>> Models(IPattern* pattern)
{
    std::vector<CComPtr<IImageModel>> models;
    CComPtr<IImageModelContainer> container;
    USHORT count = 0;
    if (FAILED(pattern->GetImageModelContainer(0, &container)) || !container || FAILED(container->GetNrOfModels(&count)))
        return models;
    for (USHORT m = 0; m < count; ++m) {
        CComPtr<IImageModel> model;
        if (SUCCEEDED(container->GetImageModel(&model, m)) && model)
            models.push_back(model);
    }
    return models;
}

// Writes generation `generation` into every line of every model; false when a line fails.
inline bool WriteLines(IPattern* pattern, int generation)
{
    std::vector<CComPtr<IImageModel>> models = Models(pattern);
    if (models.size() != kModels)
        return false;
    for (USHORT m = 0; m < kModels; ++m) {
        for (UINT x = 0; x < kWidth; ++x) {
            ILineData* line = nullptr;
            if (models[m]->ReadLines(static_cast<int>(x), 1, &line) != S_OK || !line)
                return false;
            for (UINT i = 0; i < kHeight; ++i)
                line->SetPixel(i, PixelOf(generation, m, x, i));
            line->Release();
            if (models[m]->WriteLines(static_cast<int>(x), 1) != S_OK)
                return false;
        }
    }
    return true;
}

// Renames the first screen with a model (the colour info changes, the image data does not).
inline bool RenameScreen(IPattern* pattern, const char* name)
{
    CComPtr<IScreenInfo> screens;
    if (FAILED(pattern->GetScreenInfo(&screens)) || !screens)
        return false;
    for (USHORT s = 0; s < 8; ++s) {
        short position = -1;
        if (SUCCEEDED(screens->GetImageModelPosition(s, 0, &position)) && position >= 0)
            return screens->SetName(s, filestest::Bstr(name)) == S_OK;
    }
    return false;
}

// The design at `name`: one screen from NewFile and three more, their lines of generation 0,
// saved and closed.
inline bool MakeDesign(const char* name)
{
    CComPtr<IPattern> pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
    if (!pattern || pattern->SetName(filestest::Bstr(name)) != S_OK ||
        pattern->NewFile(kWidth, kHeight, 0.0, DropKind_None, 4.0, 4.0, 0x00FFFFFF, HalftoneMode_256,
                         CompressMode_Expanded) != S_OK) {
        filestest::EndPattern(pattern);
        return false;
    }
    bool made = true;
    CComPtr<IColorInfo> colorInfo;
    made = SUCCEEDED(pattern->GetColorInfo(&colorInfo)) && colorInfo;
    for (USHORT s = 1; made && Models(pattern).size() < kModels && s < 8; ++s) {
        CComPtr<IBaseColor> colour;
        made = SUCCEEDED(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                          reinterpret_cast<void**>(&colour))) &&
               SUCCEEDED(colour->SetRGBColor(0x102030u * s)) &&
               colorInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE) == S_OK;
    }
    colorInfo.Release();
    made = made && WriteLines(pattern, 0) && pattern->SaveFile(filestest::Bstr(name)) == S_OK &&
           pattern->CloseFile(FALSE) == S_OK;
    filestest::EndPattern(pattern);
    return made;
}

// What the tests compare of an open design.
struct State {
    std::vector<uint8_t> lines;      // every model's lines, one byte a pixel
    std::vector<uint8_t> colorInfo;  // the colour info's record
    bool operator==(const State&) const = default;
};

inline State StateOf(IPattern* pattern, UINT width = kWidth, UINT height = kHeight)
{
    State state;
    for (CComPtr<IImageModel>& model : Models(pattern)) {
        for (UINT x = 0; x < width; ++x) {
            ILineData* line = nullptr;
            if (model->ReadLines(static_cast<int>(x), 1, &line) != S_OK || !line) {
                state.lines.push_back(0xEE);  // a line that cannot be read makes the state differ
                continue;
            }
            std::vector<uint8_t> pixels(height, 0);
            line->GetUncompressedPart(0, pixels.data(), 0, height);
            line->Release();
            model->DiscardLines(static_cast<int>(x), 1);
            state.lines.insert(state.lines.end(), pixels.begin(), pixels.end());
        }
    }
    CComPtr<IColorInfo> colorInfo;
    CComPtr<ITagObject> tag;
    if (SUCCEEDED(pattern->GetColorInfo(&colorInfo)) && colorInfo &&
        SUCCEEDED(colorInfo->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)))) {
        CBinFileArchiver archive;
        try {
            archive.Open("", FileService_MemFile, 0);
            if (tag->SaveTagObj_COM(&archive) == S_OK) {
                state.colorInfo.resize(archive.GetLength());
                archive.Seek(0, 0, false);
                if (!state.colorInfo.empty())
                    archive.LoadBuffer(reinterpret_cast<char*>(state.colorInfo.data()),
                                       static_cast<UINT>(state.colorInfo.size()));
            }
        } catch (COmbraException* e) {
            e->Delete();
        }
    }
    return state;
}

// The child's edits, by their command-line names: "lines" writes generation 1 into every line
// (the image data changes), "name" renames a screen (only the colour info changes).
inline bool ApplyEdit(IPattern* pattern, std::string_view edit)
{
    if (edit == "lines")
        return WriteLines(pattern, 1);
    if (edit == "name")
        return RenameScreen(pattern, "Edited");
    return false;
}

}  // namespace savecrash
