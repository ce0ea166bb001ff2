// The colour module's hot paths, each beside its yardstick measured in the same run:
//   deviceToXYZ / xyzToDevice      vs one bare lcms2 pixel on the same transform plus the 3x3 product
//   Lab and LCh from and to XYZ    vs cmsXYZ2Lab and cmsLab2XYZ
//   spectrum to XYZ                vs a bare 16 x 3 multiply-add over the same arrays
// and, for the record only, the first use of a pair and createColorSpace against two bare
// cmsCreateTransform calls. The sRGB profile is lcms2's own, written to a temporary file.
//
// The lcms2 yardsticks are unoptimised transforms (cmsFLAGS_NOOPTIMIZE), the ones the module
// builds: it may not precalculate. The one-pixel yardstick is the same call the module makes,
// so its ratio shows what the module adds to that call. The second yardstick,
// DeviceToXYZOverWholeArray and XYZToDeviceOverWholeArray, times the module's per-pixel calls and
// one whole-array lcms2 transform of the same 4096 pixels (plus the same 3x3 products and
// encodings) in each iteration, interleaved so that load on the machine meets both alike; its
// counter per_pixel_overhead is the per-pixel time over the whole-array time per pixel, minus 1:
// what calling per pixel costs (lcms2's own per-call work, the adapter, the error check). The
// same iteration times the bare one-pixel calls too, which splits it: lcms2_call_overhead is
// lcms2's own share (bare one-pixel calls over the whole array), module_over_bare_call the
// module's (its calls over the bare one-pixel ones).
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/CcmCore/CcmCore.h"
#include "Basic/APP/CcmCore/detail/Bradford.h"
#include "Basic/APP/CcmCore/detail/WhitePoint.h"
#include "bench/ThreadTime.h"
#include "testing/colour/ProfileWriter.h"

namespace {

const std::string& SrgbPath()
{
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() /
                         ("ccmcore_bench_srgb_" + std::to_string(getpid()) + ".icc"))
                            .string();
        colour_testing::WriteProfile(p, colour_testing::SrgbProfile());
        return p;
    }();
    return path;
}

struct RemoveProfileAtExit {
    ~RemoveProfileAtExit()
    {
        std::error_code ignored;
        std::filesystem::remove(SrgbPath(), ignored);
    }
} removeAtExit;

const IWhitePoint* D65()
{
    return CIEFactory::getInstance(CIE_D65, CIE_10Degree).getWhitePoint();
}

// The same transforms the space builds, made with lcms2 directly.
struct BareTransforms {
    cmsHPROFILE profile = cmsOpenProfileFromFile(SrgbPath().c_str(), "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM toXYZ = cmsCreateTransform(profile, CHANNELS_SH(3) | BYTES_SH(1), xyz, CHANNELS_SH(3) | BYTES_SH(2),
                                             INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    cmsHTRANSFORM fromXYZ = cmsCreateTransform(xyz, CHANNELS_SH(3) | BYTES_SH(2), profile,
                                               CHANNELS_SH(3) | BYTES_SH(1), INTENT_ABSOLUTE_COLORIMETRIC,
                                               cmsFLAGS_NOOPTIMIZE);
    double matrix[3][3];
    BareTransforms()
    {
        const double d50[3] = {cmsD50_XYZ()->X, cmsD50_XYZ()->Y, cmsD50_XYZ()->Z};
        const double white[3] = {D65()->getXYZ()[0], D65()->getXYZ()[1], D65()->getXYZ()[2]};
        ccm::detail::BradfordAdaptation(d50, white, matrix);
    }
    ~BareTransforms()
    {
        cmsDeleteTransform(toXYZ);
        cmsDeleteTransform(fromXYZ);
        cmsCloseProfile(profile);
        cmsCloseProfile(xyz);
    }
};

void BM_DeviceToXYZ(benchmark::State& state)
{
    IColorSpaceICC* space = ICCFactory::getInstance().createColorSpace(SrgbPath().c_str(), D65());
    unsigned char rgb[3] = {0, 85, 170};
    double xyz[3];
    for (auto _ : state) {
        space->deviceToXYZ(rgb, xyz);
        benchmark::DoNotOptimize(xyz);
        ++rgb[0];
        rgb[1] += 3;
    }
    ICCFactory::getInstance().destroyColorSpace(space);
}
BENCHMARK(BM_DeviceToXYZ);

void BM_BarePixelToXYZ(benchmark::State& state)
{
    BareTransforms bare;
    unsigned char rgb[3] = {0, 85, 170};
    cmsUInt16Number words[3];
    double xyz[3];
    for (auto _ : state) {
        cmsDoTransform(bare.toXYZ, rgb, words, 1);
        double v[3] = {words[0] / 32768.0, words[1] / 32768.0, words[2] / 32768.0};
        ccm::detail::Multiply3x3(bare.matrix, v, xyz);
        benchmark::DoNotOptimize(xyz);
        ++rgb[0];
        rgb[1] += 3;
    }
}
BENCHMARK(BM_BarePixelToXYZ);

void BM_XYZToDevice(benchmark::State& state)
{
    IColorSpaceICC* space = ICCFactory::getInstance().createColorSpace(SrgbPath().c_str(), D65());
    double xyz[3] = {0.2, 0.3, 0.4};
    unsigned char rgb[3];
    for (auto _ : state) {
        space->xyzToDevice(xyz, rgb);
        benchmark::DoNotOptimize(rgb);
        xyz[0] = xyz[0] > 0.9 ? 0.1 : xyz[0] + 0.001;
    }
    ICCFactory::getInstance().destroyColorSpace(space);
}
BENCHMARK(BM_XYZToDevice);

void BM_BarePixelFromXYZ(benchmark::State& state)
{
    BareTransforms bare;
    double xyz[3] = {0.2, 0.3, 0.4};
    unsigned char rgb[3];
    for (auto _ : state) {
        double v[3];
        ccm::detail::Multiply3x3(bare.matrix, xyz, v);
        cmsUInt16Number words[3] = {cmsUInt16Number(v[0] * 32768), cmsUInt16Number(v[1] * 32768),
                                    cmsUInt16Number(v[2] * 32768)};
        cmsDoTransform(bare.fromXYZ, words, rgb, 1);
        benchmark::DoNotOptimize(rgb);
        xyz[0] = xyz[0] > 0.9 ? 0.1 : xyz[0] + 0.001;
    }
}
BENCHMARK(BM_BarePixelFromXYZ);

constexpr int kArrayPixels = 4096;

using bench::ThreadSeconds;

// The counters of the whole-array comparison: the module's per-pixel calls, one whole-array
// lcms2 transform and bare one-pixel lcms2 calls, timed over the same pixels.
void ReportWholeArrayOverhead(benchmark::State& state, double perPixel, double wholeArray, double barePixel)
{
    if (wholeArray > 0 && barePixel > 0) {
        state.counters["per_pixel_overhead"] = perPixel / wholeArray - 1;
        state.counters["lcms2_call_overhead"] = barePixel / wholeArray - 1;
        state.counters["module_over_bare_call"] = perPixel / barePixel - 1;
    }
    state.counters["ns_per_pixel_call"] = 1e9 * perPixel / (double(state.iterations()) * kArrayPixels);
    state.counters["ns_whole_array"] = 1e9 * wholeArray / (double(state.iterations()) * kArrayPixels);
}

void BM_DeviceToXYZOverWholeArray(benchmark::State& state)
{
    IColorSpaceICC* space = ICCFactory::getInstance().createColorSpace(SrgbPath().c_str(), D65());
    BareTransforms bare;
    std::vector<unsigned char> rgb(3 * kArrayPixels);
    for (int p = 0; p < kArrayPixels; ++p) {
        rgb[3 * p] = (unsigned char)(p);
        rgb[3 * p + 1] = (unsigned char)(85 + 3 * p);
        rgb[3 * p + 2] = (unsigned char)(170 + 7 * p);
    }
    std::vector<cmsUInt16Number> words(3 * kArrayPixels);
    std::unique_ptr<double[][3]> xyz(new double[kArrayPixels][3]);
    double perPixel = 0, wholeArray = 0, barePixel = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int p = 0; p < kArrayPixels; ++p)
            space->deviceToXYZ(&rgb[3 * p], xyz[p]);
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        cmsDoTransform(bare.toXYZ, rgb.data(), words.data(), kArrayPixels);
        for (int p = 0; p < kArrayPixels; ++p) {
            double v[3] = {words[3 * p] / 32768.0, words[3 * p + 1] / 32768.0, words[3 * p + 2] / 32768.0};
            ccm::detail::Multiply3x3(bare.matrix, v, xyz[p]);
        }
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        for (int p = 0; p < kArrayPixels; ++p) {
            cmsDoTransform(bare.toXYZ, &rgb[3 * p], &words[3 * p], 1);
            double v[3] = {words[3 * p] / 32768.0, words[3 * p + 1] / 32768.0, words[3 * p + 2] / 32768.0};
            ccm::detail::Multiply3x3(bare.matrix, v, xyz[p]);
        }
        benchmark::ClobberMemory();
        const double t3 = ThreadSeconds();
        perPixel += t1 - t0;
        wholeArray += t2 - t1;
        barePixel += t3 - t2;
    }
    ReportWholeArrayOverhead(state, perPixel, wholeArray, barePixel);
    ICCFactory::getInstance().destroyColorSpace(space);
}
BENCHMARK(BM_DeviceToXYZOverWholeArray);

void BM_XYZToDeviceOverWholeArray(benchmark::State& state)
{
    IColorSpaceICC* space = ICCFactory::getInstance().createColorSpace(SrgbPath().c_str(), D65());
    BareTransforms bare;
    std::unique_ptr<double[][3]> xyz(new double[kArrayPixels][3]);
    for (int p = 0; p < kArrayPixels; ++p) {
        xyz[p][0] = 0.1 + 0.8 * (p % 97) / 97.0;
        xyz[p][1] = 0.3;
        xyz[p][2] = 0.4;
    }
    std::vector<cmsUInt16Number> words(3 * kArrayPixels);
    std::vector<unsigned char> rgb(3 * kArrayPixels);
    double perPixel = 0, wholeArray = 0, barePixel = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (int p = 0; p < kArrayPixels; ++p)
            space->xyzToDevice(xyz[p], &rgb[3 * p]);
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        for (int p = 0; p < kArrayPixels; ++p) {
            double v[3];
            ccm::detail::Multiply3x3(bare.matrix, xyz[p], v);
            words[3 * p] = cmsUInt16Number(v[0] * 32768);
            words[3 * p + 1] = cmsUInt16Number(v[1] * 32768);
            words[3 * p + 2] = cmsUInt16Number(v[2] * 32768);
        }
        cmsDoTransform(bare.fromXYZ, words.data(), rgb.data(), kArrayPixels);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        for (int p = 0; p < kArrayPixels; ++p) {
            double v[3];
            ccm::detail::Multiply3x3(bare.matrix, xyz[p], v);
            words[3 * p] = cmsUInt16Number(v[0] * 32768);
            words[3 * p + 1] = cmsUInt16Number(v[1] * 32768);
            words[3 * p + 2] = cmsUInt16Number(v[2] * 32768);
            cmsDoTransform(bare.fromXYZ, &words[3 * p], &rgb[3 * p], 1);
        }
        benchmark::ClobberMemory();
        const double t3 = ThreadSeconds();
        perPixel += t1 - t0;
        wholeArray += t2 - t1;
        barePixel += t3 - t2;
    }
    ReportWholeArrayOverhead(state, perPixel, wholeArray, barePixel);
    ICCFactory::getInstance().destroyColorSpace(space);
}
BENCHMARK(BM_XYZToDeviceOverWholeArray);

void BM_LabFromXYZ(benchmark::State& state)
{
    IColorSpace* lab = CIEFactory::getInstance(CIE_D65, CIE_10Degree).getColorSpace(CIEFactory::CS_Lab);
    double xyz[3] = {0.2, 0.3, 0.4}, out[3];
    for (auto _ : state) {
        lab->fromXYZ(xyz, out);
        benchmark::DoNotOptimize(out);
        xyz[1] = xyz[1] > 0.9 ? 0.001 : xyz[1] + 0.001;
    }
}
BENCHMARK(BM_LabFromXYZ);

void BM_cmsXYZ2Lab(benchmark::State& state)
{
    cmsCIEXYZ white = {D65()->getXYZ()[0], D65()->getXYZ()[1], D65()->getXYZ()[2]};
    cmsCIEXYZ xyz = {0.2, 0.3, 0.4};
    cmsCIELab out;
    for (auto _ : state) {
        cmsXYZ2Lab(&white, &out, &xyz);
        benchmark::DoNotOptimize(out);
        xyz.Y = xyz.Y > 0.9 ? 0.001 : xyz.Y + 0.001;
    }
}
BENCHMARK(BM_cmsXYZ2Lab);

void BM_LabToXYZ(benchmark::State& state)
{
    IColorSpace* lab = CIEFactory::getInstance(CIE_D65, CIE_10Degree).getColorSpace(CIEFactory::CS_Lab);
    double in[3] = {50, 10, -20}, out[3];
    for (auto _ : state) {
        lab->toXYZ(in, out);
        benchmark::DoNotOptimize(out);
        in[0] = in[0] > 99 ? 1 : in[0] + 0.1;
    }
}
BENCHMARK(BM_LabToXYZ);

void BM_cmsLab2XYZ(benchmark::State& state)
{
    cmsCIEXYZ white = {D65()->getXYZ()[0], D65()->getXYZ()[1], D65()->getXYZ()[2]};
    cmsCIELab in = {50, 10, -20};
    cmsCIEXYZ out;
    for (auto _ : state) {
        cmsLab2XYZ(&white, &out, &in);
        benchmark::DoNotOptimize(out);
        in.L = in.L > 99 ? 1 : in.L + 0.1;
    }
}
BENCHMARK(BM_cmsLab2XYZ);

void BM_LChFromXYZ(benchmark::State& state)
{
    IColorSpace* lch = CIEFactory::getInstance(CIE_D65, CIE_10Degree).getColorSpace(CIEFactory::CS_LCh);
    double xyz[3] = {0.2, 0.3, 0.4}, out[3];
    for (auto _ : state) {
        lch->fromXYZ(xyz, out);
        benchmark::DoNotOptimize(out);
        xyz[1] = xyz[1] > 0.9 ? 0.001 : xyz[1] + 0.001;
    }
}
BENCHMARK(BM_LChFromXYZ);

void BM_LChToXYZ(benchmark::State& state)
{
    IColorSpace* lch = CIEFactory::getInstance(CIE_D65, CIE_10Degree).getColorSpace(CIEFactory::CS_LCh);
    double in[3] = {50, 30, 120}, out[3];
    for (auto _ : state) {
        lch->toXYZ(in, out);
        benchmark::DoNotOptimize(out);
        in[2] = in[2] > 359 ? 0 : in[2] + 0.7;
    }
}
BENCHMARK(BM_LChToXYZ);

void BM_SpectrumToXYZ(benchmark::State& state)
{
    ISpectralSpace* space = CIEFactory::getInstance(CIE_D65, CIE_10Degree).getSpectralSpace();
    double energy[16];
    for (int j = 0; j < 16; ++j)
        energy[j] = 5 + 5 * j;
    double xyz[3];
    for (auto _ : state) {
        space->toXYZ(energy, xyz);
        benchmark::DoNotOptimize(xyz);
        energy[3] = energy[3] > 90 ? 1 : energy[3] + 0.5;
    }
}
BENCHMARK(BM_SpectrumToXYZ);

void BM_Bare16x3(benchmark::State& state)
{
    const auto& weights = ccm::detail::SharedWhitePoint(CIE_D65, CIE_10Degree).getWeights();
    double energy[16];
    for (int j = 0; j < 16; ++j)
        energy[j] = 5 + 5 * j;
    double xyz[3];
    for (auto _ : state) {
        double x = 0, y = 0, z = 0;
        for (int j = 0; j < 16; ++j) {
            x += weights[j][0] * energy[j];
            y += weights[j][1] * energy[j];
            z += weights[j][2] * energy[j];
        }
        xyz[0] = 0.01 * x;
        xyz[1] = 0.01 * y;
        xyz[2] = 0.01 * z;
        benchmark::DoNotOptimize(xyz);
        energy[3] = energy[3] > 90 ? 1 : energy[3] + 0.5;
    }
}
BENCHMARK(BM_Bare16x3);

// Report only: the work of a pair's first use (checksum and weights).
void BM_FirstUseOfPair(benchmark::State& state)
{
    for (auto _ : state) {
        ccm::detail::CIEWhitePoint point(CIE_F11, CIE_2Degree);
        benchmark::DoNotOptimize(point.getXYZ());
    }
}
BENCHMARK(BM_FirstUseOfPair);

// Report only: a whole creation (open, two transform builds) against two bare builds.
void BM_CreateColorSpace(benchmark::State& state)
{
    ICCFactory& factory = ICCFactory::getInstance();
    for (auto _ : state)
        factory.destroyColorSpace(factory.createColorSpace(SrgbPath().c_str(), D65()));
}
BENCHMARK(BM_CreateColorSpace);

void BM_TwoBareCreateTransforms(benchmark::State& state)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(SrgbPath().c_str(), "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    for (auto _ : state) {
        cmsHTRANSFORM a = cmsCreateTransform(profile, CHANNELS_SH(3) | BYTES_SH(1), xyz, CHANNELS_SH(3) | BYTES_SH(2),
                                             INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        cmsHTRANSFORM b = cmsCreateTransform(xyz, CHANNELS_SH(3) | BYTES_SH(2), profile, CHANNELS_SH(3) | BYTES_SH(1),
                                             INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        cmsDeleteTransform(a);
        cmsDeleteTransform(b);
    }
    cmsCloseProfile(profile);
    cmsCloseProfile(xyz);
}
BENCHMARK(BM_TwoBareCreateTransforms);

}  // namespace
