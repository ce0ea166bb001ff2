// The view paths of the layer list and the eye dropper, each against its yardstick in the same
// run (bench/Interleaved.h; "ratio" is the subject's time over the yardstick's), on a
// PatternInAnySTA over the design doubles of testing/fwhost/OverlayDoubles.h: 64 screens, each
// with a model in package 0 and one in another of 9 packages, a picture and an alpha mask in
// each of those packages.
//   - the rebuild of the stored layer list (UpdateStructForOverlayCalc without events), against
//     a plain loop that builds the same records from in-memory arrays (target at most 5);
//   - the hand-out of 700 stored records with base-colour references and mark tables, and the
//     caller's release of it, against CoTaskMemAlloc, memcpy and CoTaskMemFree of the same
//     blocks (the array and a table per record) with the same references (at most 3);
//   - the eye-dropper list at one position, against reading the same pixels from in-memory
//     arrays into the same records (at most 4);
//   - a preview of 8 models, 2,000 x 2,000 into 500 x 500, made and ended, over the real
//     modules of a file set and the stand-in repeater with the source's lines cached, against a
//     nearest-neighbour resample of the same bytes held in memory (at most 3).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/Interleaved.h"
#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Basic/APP/FileData/Pattern/tests/OverlayFixture.h"
#include "testing/TestHome.h"

namespace {

using namespace overlaytest;

constexpr int kScreens = 64;
constexpr int kPackages = 10;
constexpr int kSide = 16;

struct Harness {
    Harness() : home(std::make_unique<testing_support::TestHome>()), host(std::make_unique<filestest::FilesHost>())
    {
        pattern = patterntest::MakePattern(CLSID_PatternInAnySTA);
        CComPtr<IRawData> raw;
        pattern->GetRawData(&raw);
        raw->SetWidthPixel(kSide, FALSE);
        raw->SetHeightPixel(kSide, FALSE);
        design = OverlayDesign::Make();
        design->colorways.push_back(OverlayColorway::Make(kScreens + 2, false));
        design->screens.resize(kScreens + 2);
        for (int p = 0; p < kPackages; ++p)
            design->AddPackage();
        for (int p = 1; p < kPackages; ++p) {
            OverlayPackage* package = design->packages[p];
            package->picture = package->Add(ModelType_Picture, PixmapType_TrCCompressed, Model(0x203040));
            design->pictures[static_cast<USHORT>(p)] = {};
            const USHORT alpha = package->Add(ModelType_AlphaMask, PixmapType_L08Expanded, Model(200));
            design->masks.push_back({static_cast<short>(p), static_cast<short>(alpha), SelectStatus_On});
        }
        for (int s = 1; s <= kScreens; ++s) {
            OverlayDesign::Screen& screen = design->screens[s];
            screen.models[0] = static_cast<short>(
                design->packages[0]->Add(ModelType_Screen, PixmapType_L08Compressed, Model(s)));
            const USHORT other = static_cast<USHORT>(1 + s % (kPackages - 1));
            screen.models[other] = static_cast<short>(
                design->packages[other]->Add(ModelType_Screen, PixmapType_L08Compressed, Model(255 - s)));
            screen.marked = screen.showMark = true;
            screen.transparencyMark.assign(256, 1);
        }
        pattern->SetColorInfo(design);
        pattern->SetImageModelContainerHeader(design);
        pattern->SetNrOfPackages(kPackages);
        pattern->SetBlendOpacity(5, FALSE);
    }
    static CComPtr<OverlayModel> Model(unsigned value) { return OverlayModel::Make(kSide, kSide, value); }

    std::unique_ptr<testing_support::TestHome> home;
    std::unique_ptr<filestest::FilesHost> host;
    CComPtr<IPattern> pattern;
    CComPtr<OverlayDesign> design;
};

// Never destroyed: at exit the class objects are gone before static objects would be ended.
Harness& TheHarness()
{
    static Harness* harness = new Harness();
    return *harness;
}

// The yardstick's view of the design: the same tables as plain arrays.
struct PlainDesign {
    std::vector<USHORT> sequence;
    std::vector<IBaseColor*> colours;
    std::vector<std::vector<short>> models;  // [screen][package], -1 for none
    std::vector<std::vector<_ModelProperties>> properties;
    std::vector<std::vector<std::vector<unsigned>>> pixels;  // [package][model][pixel]
    explicit PlainDesign(OverlayDesign* design)
    {
        OverlayColorway* colorway = design->Current();
        sequence = colorway->sequence;
        for (auto& c : colorway->colours)
            colours.push_back(c);
        for (auto& screen : design->screens) {
            std::vector<short> row(kPackages, -1);
            for (auto& [p, m] : screen.models)
                row[p] = m;
            models.push_back(row);
        }
        for (auto& package : design->packages) {
            properties.push_back(package->properties);
            std::vector<std::vector<unsigned>> values;
            for (auto& model : package->models)
                values.push_back(model->values);
            pixels.push_back(values);
        }
    }
};

__attribute__((noinline)) void PlainLayers(const PlainDesign& d, std::vector<_structOverlayCalc>& out)
{
    out.clear();
    auto layer = [](USHORT p, USHORT m, IBaseColor* c, const _ModelProperties* props, USHORT s, USHORT repeat) {
        _structOverlayCalc r{};
        r.usPackageNr = p;
        r.usModelPos = m;
        r.pIBaseColor = c;
        if (c)
            c->AddRef();
        r.ePixmapType = static_cast<_EPixmapType>(props ? props->usPixmapType : 0);
        r.usScreenNr = s;
        r.eHalftoneMode = static_cast<_EHalftoneMode>(256);
        r.usModelOpacity = static_cast<USHORT>(props ? props->usOpacity * 255 / 100 : 255);
        r.usRepeat = repeat;
        r.shAlphaMask = -1;
        return r;
    };
    out.push_back(layer(0, 0xFFFF, d.colours[0], nullptr, 0, 1));
    for (size_t p = 0; p < d.properties.size(); ++p)
        for (size_t m = 0; m < d.properties[p].size(); ++m)
            if (d.properties[p][m].usModelType == ModelType_Picture)
                out.push_back(layer(static_cast<USHORT>(p), static_cast<USHORT>(m), nullptr, &d.properties[p][m], 0, 1));
    for (size_t i = 1; i + 1 < d.sequence.size(); ++i) {
        const USHORT s = d.sequence[i];
        const short own = d.models[s][0];
        out.push_back(layer(0, own, d.colours[s], &d.properties[0][own], s, 2));
        for (int p = 1; p < kPackages; ++p)
            if (d.models[s][p] >= 0)
                out.push_back(layer(static_cast<USHORT>(p), d.models[s][p], d.colours[s], &d.properties[p][d.models[s][p]], s, 0));
    }
    for (int p = 1; p < kPackages; ++p)
        out.push_back(layer(static_cast<USHORT>(p), 1, nullptr, &d.properties[p][1], static_cast<USHORT>(p - 1), 1));
    for (_structOverlayCalc& r : out)
        if (r.pIBaseColor)
            r.pIBaseColor->Release();
}

void BM_RebuildLayerList(benchmark::State& state)
{
    Harness& h = TheHarness();
    PlainDesign plain(h.design);
    std::vector<_structOverlayCalc> records;
    int entire = 0;
    h.pattern->UpdateStructForOverlayCalc(FALSE);
    h.pattern->GetLengthOfStructForOverlay(&entire);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 20, [&] { benchmark::DoNotOptimize(h.pattern->UpdateStructForOverlayCalc(FALSE)); },
        [&] {
            PlainLayers(plain, records);
            benchmark::DoNotOptimize(records.data());
        });
    state.counters["records"] = entire;
}
BENCHMARK(BM_RebuildLayerList)->UseManualTime();

void BM_HandOutLayerList(benchmark::State& state)
{
    Harness& h = TheHarness();
    // 700 screen records of the marked screens, each naming its screen's base colour.
    std::vector<_structOverlayCalc> stored(700);
    for (size_t i = 0; i < stored.size(); ++i) {
        const int s = 1 + static_cast<int>(i % kScreens);
        stored[i].usPackageNr = 0;
        stored[i].usModelPos = static_cast<USHORT>(h.design->screens[s].models[0]);
        stored[i].pIBaseColor = h.design->Current()->colours[s];
        stored[i].usScreenNr = static_cast<USHORT>(s);
        stored[i].usRepeat = 1;
    }
    h.pattern->SetStructForOverlayCalc(700, 700, 0, 0, stored.data());
    // The yardstick hands out what the caller gets: the record array and a mark table of its
    // own for each record (the caller frees each one), with a reference on each base colour;
    // and it takes them back as the caller does.
    std::vector<char> table(256, 1);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 5,
        [&] {
            LayerCopy copy;
            benchmark::DoNotOptimize(h.pattern->GetOverlayStructForCurrentColorway(
                &copy.entire, &copy.screens, &copy.pictures, &copy.masks, &copy.records, nullptr));
        },
        [&] {
            const size_t count = stored.size();
            auto* block = static_cast<_structOverlayCalc*>(::CoTaskMemAlloc(sizeof(_structOverlayCalc) * count));
            std::memcpy(block, stored.data(), sizeof(_structOverlayCalc) * count);
            for (size_t i = 0; i < count; ++i) {
                block[i].pIBaseColor->AddRef();
                block[i].pboMarked = static_cast<char*>(::CoTaskMemAlloc(256));
                std::memcpy(block[i].pboMarked, table.data(), 256);
            }
            benchmark::DoNotOptimize(block);
            for (size_t i = 0; i < count; ++i) {
                block[i].pIBaseColor->Release();
                ::CoTaskMemFree(block[i].pboMarked);
            }
            ::CoTaskMemFree(block);
        });
    LayerCopy check;
    h.pattern->GetOverlayStructForCurrentColorway(&check.entire, &check.screens, &check.pictures, &check.masks,
                                                  &check.records, nullptr);
    int tables = 0;
    for (int i = 0; i < check.entire; ++i)
        tables += check[i].pboMarked != nullptr;
    if (check.entire != 700 || tables != 700)
        state.SkipWithError("the hand-out differs from the yardstick's");
}
BENCHMARK(BM_HandOutLayerList)->UseManualTime();

__attribute__((noinline)) void PlainEyeDropper(const PlainDesign& d, int x, int y, std::vector<_structEyeDropper>& out)
{
    out.clear();
    const size_t at = static_cast<size_t>(y) * kSide + x;
    out.push_back({0, 0xFFFF, ModelType_Screen, 0, 0, 1, 0});
    for (int p = 1; p < kPackages; ++p)
        out.push_back({static_cast<USHORT>(p), 0, ModelType_Picture, 0, d.pixels[p][0][at], 1, 0});
    for (size_t i = 1; i + 1 < d.sequence.size(); ++i) {
        const USHORT s = d.sequence[i];
        out.push_back({0, static_cast<USHORT>(d.models[s][0]), ModelType_Screen, s, d.pixels[0][d.models[s][0]][at], 1, 0});
        for (int p = 1; p < kPackages; ++p)
            if (d.models[s][p] >= 0) {
                const unsigned a = d.pixels[p][1][at];
                out.push_back({static_cast<USHORT>(p), static_cast<USHORT>(d.models[s][p]), ModelType_Screen, s,
                               100 * a * d.pixels[p][d.models[s][p]][at] / 25500u, 1, 0});
            }
    }
}

void BM_EyeDropperList(benchmark::State& state)
{
    Harness& h = TheHarness();
    PlainDesign plain(h.design);
    std::vector<_structEyeDropper> entries;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 20, [&] { benchmark::DoNotOptimize(h.pattern->SetEyeDropperPosition(5, 7, FALSE)); },
        [&] {
            PlainEyeDropper(plain, 5, 7, entries);
            benchmark::DoNotOptimize(entries.data());
        });
}
BENCHMARK(BM_EyeDropperList)->UseManualTime();

constexpr int kPreviewModels = 8;
constexpr int kPreviewSource = 2000;
constexpr int kPreviewSide = 500;

// The value of pixel y of line x of model m of the preview's source.
uint8_t SourceValue(int m, int x, int y) { return static_cast<uint8_t>(x * 7 + y * 3 + m * 31); }

// A design of 2,000 x 2,000 with 8 expanded 8-bit models in package 0, every line painted and
// written back (so that the model module holds it), or null when a step fails.
CComPtr<IPattern> PreviewSource(benchmark::State& state)
{
    CComPtr<IPattern> source = patterntest::MakePattern(CLSID_PatternInAnySTA);
    CComPtr<IImageModelContainer> container;
    if (!source || FAILED(source->SetName(filestest::Bstr("C:\\r\\preview-source.lyr"))) ||
        FAILED(filestest::NewDesign(source, kPreviewSource, kPreviewSource)) ||
        FAILED(source->GetImageModelContainer(0, &container)) || !container) {
        state.SkipWithError(("no source design: " + (source ? filestest::FailureOf(source) : "")).c_str());
        return nullptr;
    }
    while (filestest::ModelsOf(source).size() < kPreviewModels) {
        USHORT index = 0;
        if (FAILED(container->AddModel(PixmapType_L08Expanded, ModelType_Screen, 0, &index))) {
            state.SkipWithError("no model");
            return nullptr;
        }
    }
    // Memory for every line of the models: the header caches them all.
    CComPtr<IImageModelContainerHeader> header;
    CComPtr<IMemObject> memory;
    if (FAILED(source->GetImageModelContainerHeader(&header)) || !header ||
        FAILED(header->QueryInterface(IID_IMemObject, reinterpret_cast<void**>(&memory))) ||
        FAILED(memory->UpdateMemoryDemand(512))) {
        state.SkipWithError("no memory for the source's lines");
        return nullptr;
    }
    for (int m = 0; m < kPreviewModels; ++m) {
        CComPtr<IImageModel> model;
        container->GetImageModel(&model, static_cast<USHORT>(m));
        for (int x = 0; model && x < kPreviewSource; ++x) {
            ILineData* line = nullptr;
            if (FAILED(model->ReadLines(x, 1, &line)) || !line) {
                state.SkipWithError("no line");
                return nullptr;
            }
            for (int y = 0; y < kPreviewSource; ++y)
                line->SetPixel(static_cast<unsigned>(y), SourceValue(m, x, y));
            line->Release();
            model->WriteLines(x, 1);
        }
    }
    return source;
}

void BM_CreatePreview(benchmark::State& state)
{
    Harness& h = TheHarness();
    // The stand-in repeater fills the preview in place of the host's recording double.
    h.host->repeaters->Revoke();
    if (FAILED(com::RegisterServerModule(TARVO_REPEATER_SERVER))) {
        state.SkipWithError("no repeater module");
        return;
    }
    h.host->SetScratchDir("C:\\scratch\\");
    CComPtr<IPattern> source = PreviewSource(state);
    if (!source)
        return;

    // The yardstick's copy of the same bytes: every model's lines as plain arrays.
    std::vector<std::vector<std::vector<uint8_t>>> plain(kPreviewModels);
    for (int m = 0; m < kPreviewModels; ++m) {
        plain[m].resize(kPreviewSource);
        for (int x = 0; x < kPreviewSource; ++x)
            for (int y = 0; y < kPreviewSource; ++y)
                plain[m][x].push_back(SourceValue(m, x, y));
    }
    std::vector<std::vector<uint8_t>> sampled(kPreviewModels);
    auto resample = [&] {
        std::vector<int> at(kPreviewSide);
        for (int i = 0; i < kPreviewSide; ++i)
            at[i] = i * kPreviewSource / kPreviewSide;
        for (int m = 0; m < kPreviewModels; ++m) {
            sampled[m].assign(static_cast<size_t>(kPreviewSide) * kPreviewSide, 0);
            for (int i = 0; i < kPreviewSide; ++i) {
                const uint8_t* line = plain[m][at[i]].data();
                uint8_t* out = sampled[m].data() + static_cast<size_t>(i) * kPreviewSide;
                for (int j = 0; j < kPreviewSide; ++j)
                    out[j] = line[at[j]];
            }
        }
        benchmark::DoNotOptimize(sampled.data());
    };
    auto preview = [&] {
        CComPtr<IPattern> made;
        if (FAILED(source->CreatePreview(&made, 0, 0, kPreviewSource, kPreviewSource, kPreviewSide, kPreviewSide)) ||
            !made) {
            state.SkipWithError("no preview");
            return;
        }
        patterntest::EndPattern(made);
    };
    bench::RunInterleaved(state, 1, preview, resample);

    // The preview holds what the yardstick sampled. Its header was made here, on the source's
    // thread, so its models are read here too.
    CComPtr<IPattern> check;
    source->CreatePreview(&check, 0, 0, kPreviewSource, kPreviewSource, kPreviewSide, kPreviewSide);
    CComPtr<IImageModelContainerHeader> header;
    CComPtr<IImageModelContainer> container;
    bool same = check && SUCCEEDED(check->GetImageModelContainerHeader(&header)) && header &&
                SUCCEEDED(header->GetImageModelContainer(0, &container)) && container;
    for (int m = 0; same && m < kPreviewModels; ++m) {
        CComPtr<IImageModel> model;
        same = SUCCEEDED(container->GetImageModel(&model, static_cast<USHORT>(m))) && model;
        for (int i = 0; same && i < kPreviewSide; i += 7) {
            ILineData* line = nullptr;
            same = SUCCEEDED(model->ReadLines(i, 1, &line)) && line;
            for (int j = 0; same && j < kPreviewSide; j += 5) {
                UINT value = 0;
                line->GetPixel(static_cast<unsigned>(j), &value);
                same = (value & 0xFF) == sampled[m][static_cast<size_t>(i) * kPreviewSide + j];
            }
            if (line) {
                line->Release();
                model->DiscardLines(i, 1);
            }
        }
    }
    container.Release();
    header.Release();
    if (check)
        patterntest::EndPattern(check);
    if (!same)
        state.SkipWithError("the preview differs from the plain resample");
    patterntest::EndPattern(source);
}
BENCHMARK(BM_CreatePreview)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
