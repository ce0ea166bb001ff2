// Scenes of up to four buffers for the kernel tests, and the macro that spells out a buffer's
// argument group (pointer, stride, height, x, y).
#pragma once

#include "Basic/APP/MathKit/tests/KernelTestSupport.h"

// A buffer as the kernels take it: the pointer followed by its four geometry values.
#define MK_BUF(b) (b).p(), (b).g.stride, (b).g.height, (b).g.x, (b).g.y
// A buffer's geometry values alone.
#define MK_GEO(b) (b).g.stride, (b).g.height, (b).g.x, (b).g.y

namespace mktest {

template <class A, class B = A, class C = uint8_t, class D = uint8_t>
struct Scene {
    Buf<A> a;
    Buf<B> b;
    Buf<C> c;
    Buf<D> d;
    bool operator==(const Scene&) const = default;
};

// The seeds every random test runs.
inline constexpr uint32_t kSeeds[] = {1, 2, 3};

}  // namespace mktest
