// CcmBridge's conversions against lcms2's own cmsDoTransform on the same profiles, pixel formats,
// intent (perceptual) and flags (no precalculation), each yardstick transform built once and run
// in the same benchmark, interleaved round by round with the bridge call (bench/Interleaved.h),
// so load on the shared machine falls on both alike. The yardstick is fair because it is the
// work the bridge hands on: the bridge adds its lock, the component's cache look-up and the
// interface call, and nothing may make it cheaper than lcms2 itself.
//
//   TRCToMultipliedXYZ     TYPE_BGRA_8 -> TYPE_XYZ_16 (the yardstick pays no repack either)
//   XYZToRGB(..., n)       TYPE_XYZ_16 -> TYPE_BGRA_8
//   MultipliedXYZToLab     TYPE_XYZ_16 -> Lab b, a, L, fourth byte
//   MultipliedXYZToLab24   TYPE_XYZ_16 -> Lab b, a, L
//   XYZToRGB (floats), RGBToXYZ: a bare one-pixel cmsDoTransform on a prebuilt transform
//
// Arrays run at 1 Mpixel and at 64 Ki pixels (in cache); monitor profiles are colord's sRGB and
// Adobe RGB (1998). The counter "rate" is the bridge's pixel rate over the yardstick's (targets:
// 0.9 for arrays, 0.5 for single colours); take its median over --benchmark_repetitions=5, pinned
// with taskset. Reported without a target: the first conversion after Initialize (the transforms
// build), against building the same lcms2 transform; and the component's arrays with flags 0
// (optimised, as the import filters call it) against lcms2 with flags 0.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/OmbraGlobals.h"
#include "bench/Interleaved.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/com/StaThread.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace {

using colour_testing::DebianProfile;

enum Monitor { kSrgb = 0, kAdobe = 1 };

std::string ProfilePath(Monitor monitor)
{
    std::string why;
    return colour_testing::FindDebianProfile(monitor == kSrgb ? DebianProfile::ColordSrgb : DebianProfile::ColordAdobeRgb,
                                             why);
}

// The bench's own data root with the component registered and the real settings store (in an
// apartment of its own, as the bench thread is in the multithreaded one), and the bridge
// initialised with the monitor profile asked for. The store takes the display's profile file as
// the monitor profile when it starts, so the file is there first; later monitors replace it.
void UseMonitor(Monitor monitor)
{
    static int current = -1;
    static bool ready = [monitor] {
        new testing_support::TestHome();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER);
        std::filesystem::copy_file(ProfilePath(monitor), colour_testing::SystemColourFolder() / "Monitor.icm",
                                   std::filesystem::copy_options::overwrite_existing);
        auto* home = new testing_support::StaThread();
        home->Run([] {
            auto* store = new FwSettingsStore();
            store->SetDataDir("C:\\Data\\");
            DllSetOmbraRegistry(store->settings);
        });
        return true;
    }();
    (void)ready;
    if (current == monitor)
        return;
    std::filesystem::copy_file(ProfilePath(monitor), colour_testing::SystemColourFolder() / "Monitor.icm",
                               std::filesystem::copy_options::overwrite_existing);
    CCcmBridgeApp::ReleaseAll();
    CCcmBridgeApp::Initialize();
    current = monitor;
}

enum class Kind { Monitor, Xyz, Lab };

cmsHPROFILE Open(Kind kind, Monitor monitor)
{
    switch (kind) {
    case Kind::Monitor: return cmsOpenProfileFromFile(ProfilePath(monitor).c_str(), "r");
    case Kind::Xyz: return cmsCreateXYZProfile();
    default: return cmsCreateLab4Profile(nullptr);
    }
}

// A yardstick transform, built once.
class Yardstick {
public:
    Yardstick(Kind from, cmsUInt32Number inFormat, Kind to, cmsUInt32Number outFormat, Monitor monitor,
              cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE)
    {
        cmsHPROFILE in = Open(from, monitor);
        cmsHPROFILE out = Open(to, monitor);
        transform_ = cmsCreateTransform(in, inFormat, out, outFormat, 0, flags);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
    ~Yardstick() { cmsDeleteTransform(transform_); }
    void Run(const void* in, void* out, int n) const { cmsDoTransform(transform_, in, out, cmsUInt32Number(n)); }

private:
    cmsHTRANSFORM transform_;
};

constexpr cmsUInt32Number kLabBGRA = TYPE_Lab_8 | EXTRA_SH(1) | DOSWAP_SH(1) | SWAPFIRST_SH(1);
constexpr cmsUInt32Number kLabBGR = TYPE_Lab_8 | DOSWAP_SH(1);

struct Pixels {
    std::vector<unsigned int> trc;
    std::vector<unsigned short> xyz;
    std::vector<unsigned char> bytes;
    explicit Pixels(int n) : trc(n), xyz(3 * size_t(n)), bytes(4 * size_t(n))
    {
        std::mt19937 random(1024);
        for (auto& pixel : trc)
            pixel = random();
        for (auto& v : xyz)
            v = random() % 0x9000;
    }
};

void Rate(benchmark::State& state, double pixelsPerCall)
{
    if (state.counters.count("ratio") && state.counters["ratio"] > 0)
        state.counters["rate"] = 1.0 / state.counters["ratio"];
    state.SetItemsProcessed(int64_t(state.iterations() * pixelsPerCall));
}

void BM_TRCToMultipliedXYZ(benchmark::State& state)
{
    const Monitor monitor = Monitor(state.range(0));
    const int n = int(state.range(1));
    UseMonitor(monitor);
    Pixels pixels(n);
    std::vector<unsigned short> theirs(3 * size_t(n));
    const Yardstick yardstick(Kind::Monitor, TYPE_BGRA_8, Kind::Xyz, TYPE_XYZ_16, monitor);
    bench::RunInterleaved(
        state, 1, [&] { TRCToMultipliedXYZ(pixels.trc.data(), pixels.xyz.data(), n); },
        [&] { yardstick.Run(pixels.trc.data(), theirs.data(), n); });
    Rate(state, n);
}

void BM_XYZToRGBArray(benchmark::State& state)
{
    const Monitor monitor = Monitor(state.range(0));
    const int n = int(state.range(1));
    UseMonitor(monitor);
    Pixels pixels(n);
    std::vector<unsigned char> theirs(4 * size_t(n));
    const Yardstick yardstick(Kind::Xyz, TYPE_XYZ_16, Kind::Monitor, TYPE_BGRA_8, monitor);
    bench::RunInterleaved(
        state, 1, [&] { XYZToRGB(pixels.xyz.data(), pixels.bytes.data(), n); },
        [&] { yardstick.Run(pixels.xyz.data(), theirs.data(), n); });
    Rate(state, n);
}

template <bool kFourth>
void BM_MultipliedXYZToLab(benchmark::State& state)
{
    const int n = int(state.range(1));
    UseMonitor(Monitor(state.range(0)));
    Pixels pixels(n);
    std::vector<unsigned int> ours(n), theirs(n);
    const Yardstick yardstick(Kind::Xyz, TYPE_XYZ_16, Kind::Lab, kFourth ? kLabBGRA : kLabBGR, kSrgb);
    bench::RunInterleaved(
        state, 1,
        [&] {
            if (kFourth)
                MultipliedXYZToLab(pixels.xyz.data(), ours.data(), n);
            else
                MultipliedXYZToLab24(pixels.xyz.data(), ours.data(), n);
        },
        [&] { yardstick.Run(pixels.xyz.data(), theirs.data(), n); });
    Rate(state, n);
}

void BM_XYZToRGBFloats(benchmark::State& state)
{
    const Monitor monitor = Monitor(state.range(0));
    UseMonitor(monitor);
    const Yardstick yardstick(Kind::Xyz, TYPE_XYZ_16, Kind::Monitor, TYPE_BGR_8, monitor);
    float rgb[3];
    unsigned short xyz[3] = {12000, 13000, 9000};
    unsigned char bgr[3];
    float step = 0;
    bench::RunInterleaved(
        state, 1000,
        [&] {
            step = step > 50 ? 0 : step + 0.25f;
            XYZToRGB({20.f + step, 30.f, 40.f}, rgb);
            benchmark::DoNotOptimize(rgb);
        },
        [&] {
            xyz[0] = xyz[0] > 30000 ? 6000 : xyz[0] + 82;
            yardstick.Run(xyz, bgr, 1);
            benchmark::DoNotOptimize(bgr);
        });
    Rate(state, 1000);
}

void BM_RGBToXYZ(benchmark::State& state)
{
    const Monitor monitor = Monitor(state.range(0));
    UseMonitor(monitor);
    const Yardstick yardstick(Kind::Monitor, TYPE_RGB_8, Kind::Xyz, TYPE_XYZ_16, monitor);
    float xyz[3];
    unsigned char rgb[3] = {10, 20, 30};
    unsigned short words[3];
    float red = 0;
    bench::RunInterleaved(
        state, 1000,
        [&] {
            red = red >= 255 ? 0 : red + 1;
            RGBToXYZ({red, 20.f, 30.f}, xyz);
            benchmark::DoNotOptimize(xyz);
        },
        [&] {
            rgb[0] = static_cast<unsigned char>(rgb[0] + 1);
            yardstick.Run(rgb, words, 1);
            benchmark::DoNotOptimize(words);
        });
    Rate(state, 1000);
}

// Reported only: Initialize and the first conversion (each of the three transforms builds on its
// first use), against building and running the three lcms2 transforms.
void BM_FirstConversionAfterInitialize(benchmark::State& state)
{
    const Monitor monitor = Monitor(state.range(0));
    UseMonitor(monitor);
    unsigned short xyz[3] = {0x795B, 0x8000, 0x6B4C};
    unsigned char bytes[4];
    unsigned int trc = 0x00808080u;
    unsigned int lab = 0;
    bench::RunInterleaved(
        state, 1,
        [&] {
            CCcmBridgeApp::ReleaseAll();
            CCcmBridgeApp::Initialize();
            XYZToRGB(xyz, bytes);
            TRCToMultipliedXYZ(&trc, xyz, 1);
            MultipliedXYZToLab(xyz, &lab, 1);
        },
        [&] {
            Yardstick a(Kind::Xyz, TYPE_XYZ_16, Kind::Monitor, TYPE_BGRA_8, monitor);
            Yardstick b(Kind::Monitor, TYPE_BGRA_8, Kind::Xyz, TYPE_XYZ_16, monitor);
            Yardstick c(Kind::Xyz, TYPE_XYZ_16, Kind::Lab, kLabBGRA, monitor);
            a.Run(xyz, bytes, 1);
            b.Run(&trc, xyz, 1);
            c.Run(xyz, &lab, 1);
        });
    Rate(state, 1);
}

// Reported only: the component's array transform with flags 0 (optimised), as the import
// filters call it, against lcms2 with flags 0; TRC pixels into multiplied XYZ and back.
void BM_ComponentOptimised(benchmark::State& state)
{
    const Monitor monitor = Monitor(state.range(0));
    const int n = int(state.range(1));
    UseMonitor(monitor);
    CComPtr<IColorTransform> toXyz;
    CoCreateInstance(CLSID_ColorTransform, nullptr, CLSCTX_INPROC_SERVER, IID_IColorTransform,
                     reinterpret_cast<void**>(&toXyz));
    toXyz->SetInputProfile(CComBSTR(ProfilePath(monitor).c_str()));
    toXyz->SetOutputProfile(CComBSTR("lcmsxyzi.icm"));
    Pixels pixels(n);
    std::vector<unsigned short> theirs(3 * size_t(n));
    const Yardstick yardstick(Kind::Monitor, TYPE_BGRA_8, Kind::Xyz, TYPE_XYZ_16, monitor, 0);
    bench::RunInterleaved(
        state, 1, [&] { toXyz->Transform(0, 0x40499, pixels.trc.data(), 0x9001A, pixels.xyz.data(), n, 0); },
        [&] { yardstick.Run(pixels.trc.data(), theirs.data(), n); });
    Rate(state, n);
}

void ArraySizes(benchmark::internal::Benchmark* b)
{
    for (int monitor : {kSrgb, kAdobe})
        for (int n : {1 << 20, 1 << 16})
            b->Args({monitor, n});
    b->UseManualTime();
}

void Monitors(benchmark::internal::Benchmark* b)
{
    b->Arg(kSrgb)->Arg(kAdobe)->UseManualTime();
}

}  // namespace

BENCHMARK(BM_TRCToMultipliedXYZ)->Apply(ArraySizes);
BENCHMARK(BM_XYZToRGBArray)->Apply(ArraySizes);
BENCHMARK_TEMPLATE(BM_MultipliedXYZToLab, true)->Apply(ArraySizes);
BENCHMARK_TEMPLATE(BM_MultipliedXYZToLab, false)->Apply(ArraySizes);
BENCHMARK(BM_XYZToRGBFloats)->Apply(Monitors);
BENCHMARK(BM_RGBToXYZ)->Apply(Monitors);
BENCHMARK(BM_FirstConversionAfterInitialize)->Apply(Monitors);
BENCHMARK(BM_ComponentOptimised)->Apply(ArraySizes);
