// What the kernel tests share: pixel buffers with their geometry, seeded random contents that
// favour the edge values, the table of rectangle geometries (origins at and beyond the edges,
// empty and huge sizes, sums beyond 32 bits, line-applier rows, small masks, random ones), and
// the comparison of a kernel with its reference model on every vector path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/MathKit/detail/KernelPath.h"
#include "Basic/APP/MathKit/tests/reference/ReferenceKernels.h"

// Calls the kernel `name`, or its reference model when useRef is true, with the same arguments.
#define MK_CALL(useRef, name, ...) ((useRef) ? ref::name(__VA_ARGS__) : ::name(__VA_ARGS__))

namespace mktest {

using mathkit::detail::KernelPath;

// A buffer's stride, height and the rectangle's origin in it.
struct Geom {
    uint32_t stride = 1;
    uint32_t height = 1;
    uint32_t x = 0;
    uint32_t y = 0;
    bool operator==(const Geom&) const = default;
};

// One rectangle over up to three buffers.
struct Case {
    Geom g[3];
    uint32_t w = 0;
    uint32_t h = 0;
    std::string name;
};

// A pixel buffer of stride * height elements (at least one) and its geometry.
template <class T>
struct Buf {
    std::vector<T> data;
    Geom g;
    T* p() { return data.data(); }
    bool operator==(const Buf&) const = default;
};

std::mt19937& Rng();
void Seed(uint32_t seed);

// Random values; about a quarter are taken from the edge values of the width.
uint8_t RandomByte();
// 12-bit values with their edges, and now and then a value above 4095 as files may hold.
uint16_t RandomL12();
uint32_t RandomColour();
// One of 0, 1, 127, 128, 254, 255 or a random byte.
uint8_t RandomOpacity();

template <class T>
Buf<T> MakeBuf(const Geom& g, T (*fill)())
{
    Buf<T> b;
    b.g = g;
    const size_t n = static_cast<size_t>(g.stride) * g.height;
    b.data.resize(n == 0 ? 1 : n);
    for (T& v : b.data) v = fill();
    return b;
}

Buf<uint8_t> Bytes(const Geom& g);
Buf<uint16_t> Words(const Geom& g);
Buf<uint32_t> Colours(const Geom& g);

// The geometry table for kernels with `buffers` geometries (1 to 3).
std::vector<Case> GeometryCases(int buffers);

// The paths the processor supports.
std::vector<KernelPath> Paths();
const char* PathName(KernelPath path);

// Runs `body` once per supported path with that path forced, then restores the load-time choice.
void ForEachPath(const std::function<void(KernelPath)>& body);

// The opacity values every blend test covers.
std::vector<uint8_t> Opacities();

// Runs `run(false, kernelScene)` and `run(true, refScene)` on copies of scene, for every path,
// and expects the scenes to be equal afterwards. Scene must be copyable and comparable.
template <class Scene, class Run>
void ExpectSameAsReference(const Scene& scene, Run run, const std::string& what)
{
    Scene expected = scene;
    run(true, expected);
    ForEachPath([&](KernelPath path) {
        Scene actual = scene;
        run(false, actual);
        EXPECT_TRUE(actual == expected) << what << " on the " << PathName(path) << " path";
    });
}

}  // namespace mktest
