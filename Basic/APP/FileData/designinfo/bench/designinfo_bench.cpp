// The annotation records on their hot paths, each against a yardstick in the same run
// (bench/Interleaved.h, timed on the thread's own clock; "ratio" is the subject's time over the
// yardstick's):
//   - the wide record of a 150-pixel overview saved and loaded through a memory archive, against
//     two memcpy of its 90,019 bytes (target ratio at most 2), and the narrow load with its byte
//     exchange against the same (at most 3.3);
//   - a 1 MiB profile saved and loaded, against two memcpy of its record (at most 1.4);
//   - a 10,000-point polygon tag saved and loaded in Motorola order, against memcpy plus a byte
//     swap of its 160,042 bytes (at most 5);
//   - comments with a 64 KiB Remarks saved and loaded, against two memcpy of the record (at most
//     3.3);
//   - loading an embedded list of 1,000 items, against 1,000 CoCreateInstance of the item class
//     and a memcpy of the item bytes (at most 1.5).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Basic/APP/FileData/designinfo/fuzz/AnnotationHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Includes/CoordPolygonItf.h"
#include "bench/Interleaved.h"

namespace {

using annottest::AnnotationHarness;

CComPtr<ITagObject> TagOf(IUnknown* object)
{
    CComPtr<ITagObject> tag;
    object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    return tag;
}

struct MemArchive : CBinFileArchiver {
    explicit MemArchive(bool intel = true)
    {
        Open("", FileService_MemFile, 0);
        SetIntel(intel);
    }
};

// Saves into `out` from 0 and loads back into `into`.
void SaveAndLoad(ITagObject* from, ITagObject* into, CBinFileArchiver& archive)
{
    archive.Seek(0, 0, false);
    from->SaveTagObj_COM(&archive);
    archive.Seek(0, 0, false);
    into->LoadTagObj_COM(&archive);
}

void TwoCopies(std::vector<char>& a, std::vector<char>& b, std::vector<char>& c)
{
    std::memcpy(b.data(), a.data(), a.size());
    std::memcpy(c.data(), b.data(), a.size());
    benchmark::DoNotOptimize(c.data());
}

void BM_OverviewWide(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    CComPtr<IOverview> a = h.New<IOverview>(CLSID_Overview), b = h.New<IOverview>(CLSID_Overview);
    a->SetSizeAndClear(150);
    MemArchive archive;
    std::vector<char> x(90019, 1), y(90019), z(90019);
    CComPtr<ITagObject> ta = TagOf(a), tb = TagOf(b);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 20, [&] { SaveAndLoad(ta, tb, archive); }, [&] { TwoCopies(x, y, z); }, [] {});
}
BENCHMARK(BM_OverviewWide)->UseManualTime();

void BM_OverviewNarrowLoad(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    CComPtr<IOverview> a = h.New<IOverview>(CLSID_Overview), b = h.New<IOverview>(CLSID_Overview);
    a->SetSizeAndClear(150);
    CComPtr<ITagObject> ta = TagOf(a), tb = TagOf(b);
    ta->UpdateMainID_COM(0);
    MemArchive archive;
    ta->SaveTagObj_COM(&archive);
    std::vector<char> x(90019, 1), y(90019), z(90019);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 20,
        [&] {
            archive.Seek(0, 0, false);
            tb->UpdateMainID_COM(0);
            tb->LoadTagObj_COM(&archive);
        },
        [&] { TwoCopies(x, y, z); }, [] {});
}
BENCHMARK(BM_OverviewNarrowLoad)->UseManualTime();

void BM_Profile1MiB(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    CComPtr<ILyrEmbeddedProfile> a = h.New<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile),
                                 b = h.New<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile);
    std::vector<BYTE> icc(1 << 20, 7);
    a->SetProfileBuffer(icc.data(), static_cast<unsigned int>(icc.size()));
    MemArchive archive;
    const size_t bytes = (1 << 20) + 18;
    std::vector<char> x(bytes, 1), y(bytes), z(bytes);
    CComPtr<ITagObject> ta = TagOf(a), tb = TagOf(b);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 5, [&] { SaveAndLoad(ta, tb, archive); }, [&] { TwoCopies(x, y, z); }, [] {});
}
BENCHMARK(BM_Profile1MiB)->UseManualTime();

void BM_PolygonTag10000Motorola(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    CComPtr<IPolygonTag> a = h.New<IPolygonTag>(CLSID_PolygonTag), b = h.New<IPolygonTag>(CLSID_PolygonTag);
    CComPtr<ICoordPolygon> polygon = h.New<ICoordPolygon>(CLSID_CoordPolygon);
    std::vector<double> xs(10000), ys(10000);
    for (int i = 0; i < 10000; ++i) {
        xs[i] = i * 0.1;
        ys[i] = (i % 100) * 0.2;
    }
    polygon->SetPointBuffersMM(xs.data(), ys.data(), 10000, RoundMode_FP, 10.0, 10.0);
    a->SetPolygon(polygon);
    MemArchive archive(false);
    const size_t bytes = 160042;
    std::vector<char> x(bytes, 1), y(bytes);
    CComPtr<ITagObject> ta = TagOf(a), tb = TagOf(b);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 5, [&] { SaveAndLoad(ta, tb, archive); },
        [&] {
            std::memcpy(y.data(), x.data(), bytes);
            for (size_t i = 0; i + 8 <= bytes; i += 8) {
                uint64_t v;
                std::memcpy(&v, &y[i], 8);
                v = __builtin_bswap64(v);
                std::memcpy(&y[i], &v, 8);
            }
            benchmark::DoNotOptimize(y.data());
        },
        [] {});
}
BENCHMARK(BM_PolygonTag10000Motorola)->UseManualTime();

void BM_Comments64KiB(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    CComPtr<IComments> a = h.New<IComments>(CLSID_Comments), b = h.New<IComments>(CLSID_Comments);
    std::u16string remarks(32768, u'r');
    a->SetRemarks(COmbraBSTR(remarks.c_str()));
    a->SetDate(COmbraBSTR(u"01-Jan-2026"));
    MemArchive archive;
    const size_t bytes = 14 + 368 + 65536;
    std::vector<char> x(bytes, 1), y(bytes), z(bytes);
    CComPtr<ITagObject> ta = TagOf(a), tb = TagOf(b);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 10, [&] { SaveAndLoad(ta, tb, archive); }, [&] { TwoCopies(x, y, z); }, [] {});
    h.End(a);
    h.End(b);
}
BENCHMARK(BM_Comments64KiB)->UseManualTime();

void BM_EmbeddedList1000(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    auto list = h.NewList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList);
    for (int i = 0; i < 1000; ++i)
        list->AppendObject(FakeEmbeddedObject::Make("item"));
    MemArchive archive;
    CComPtr<ITagObject> tag = TagOf(list);
    tag->SaveTagObj_COM(&archive);
    auto read = h.NewList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList);
    CComPtr<ITagObject> readTag = TagOf(read);
    const size_t itemBytes = 14 + 16 + 4 + 4 + 8;
    std::vector<char> x(itemBytes, 1), y(itemBytes);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            archive.Seek(0, 0, false);
            readTag->LoadTagObj_COM(&archive);
        },
        [&] {
            for (int i = 0; i < 1000; ++i) {
                CComPtr<ILyrEmbeddedObject> item;
                CoCreateInstance(CLSID_FakeEmbeddedObject, nullptr, CLSCTX_INPROC_SERVER, IID_ILyrEmbeddedObject,
                                 reinterpret_cast<void**>(&item));
                std::memcpy(y.data(), x.data(), itemBytes);
                benchmark::DoNotOptimize(y.data());
            }
        },
        [] { AnnotationLog().clear(); });
    h.End(read);
    h.End(list);
}
BENCHMARK(BM_EmbeddedList1000)->UseManualTime();

}  // namespace
