// The MathKit kernels the line applier calls, one table per pixel unit: T = uint8_t (8-bit
// density), uint16_t (12-bit density in a 16-bit word) or uint32_t (colour). Each entry has the
// kernel's own signature; an applier takes the table of its unit when it is created, so a test
// can install a table of recording functions before it creates one and see every call with its
// arguments. The colour table has no two-level kernel (null).
//
// The installed tables are process-wide (atomic pointers); installing is meant for tests, which
// do it before they create the appliers that should use the table.
#pragma once

#include <cstdint>
#include <type_traits>

namespace lineworks_detail {

template <class T>
struct LineApplyKernels {
    static constexpr bool kColour = sizeof(T) == 4;
    // The value type of the density and colour kernels; the alpha kernel of colour lines takes
    // one byte.
    using Value = T;
    using AlphaValue = std::conditional_t<kColour, uint8_t, T>;

    // Each buffer is followed by its stride, height, x and y; the rectangle's width and height
    // come after the kernel's own arguments.
    using GreyBlend = void (*)(const T* src, const uint8_t* alpha, uint32_t, uint32_t, uint32_t, uint32_t, T* dst,
                               uint32_t, uint32_t, uint32_t, uint32_t, uint8_t opacity, uint8_t everywhere,
                               bool twoLevel, uint32_t w, uint32_t h, bool exact);
    using ColourBlend = void (*)(const T* src, uint32_t, uint32_t, uint32_t, uint32_t, T* dst, uint32_t, uint32_t,
                                 uint32_t, uint32_t, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
    using Blend = std::conditional_t<kColour, ColourBlend, GreyBlend>;
    template <class V>
    using MaskedOf = void (*)(V value, const uint8_t* mask, uint32_t, uint32_t, uint32_t, uint32_t, T* dst,
                              uint32_t, uint32_t, uint32_t, uint32_t, uint8_t opacity, uint32_t w, uint32_t h,
                              bool exact);
    using Masked = MaskedOf<Value>;
    using AlphaMasked = MaskedOf<AlphaValue>;
    using GreyFlat = void (*)(Value value, const uint8_t* mask, uint32_t, uint32_t, uint32_t, uint32_t, T* dst,
                              uint32_t, uint32_t, uint32_t, uint32_t, uint32_t w, uint32_t h);
    // The colour flat kernel blends with the opacity, like the other masked ones.
    using Flat = std::conditional_t<kColour, Masked, GreyFlat>;
    using Tone = void (*)(const uint8_t* mask, uint32_t, uint32_t, uint32_t, uint32_t, T* buf, uint32_t, uint32_t,
                          uint32_t, uint32_t, uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
    using TwoLevel = void (*)(const T* src, uint32_t, uint32_t, uint32_t, uint32_t, T* dst, uint32_t, uint32_t,
                              uint32_t, uint32_t, uint32_t w, uint32_t h);

    Blend blend;
    Masked blendDensity;
    Flat blendDensityFlat;
    Tone lighter;
    Tone darker;
    TwoLevel twoLevel;
    Masked rubber;
    AlphaMasked alphaRubber;
};

// MathKit's table of the unit.
template <class T>
const LineApplyKernels<T>& MathKitLineApplyKernels();

// The table appliers created from now on take: the installed one, else MathKit's.
template <class T>
const LineApplyKernels<T>& CurrentLineApplyKernels();

// Installs the table appliers created from now on take (null: MathKit's again) and returns the
// one installed before (null for MathKit's). The table must outlive those appliers.
template <class T>
const LineApplyKernels<T>* InstallLineApplyKernels(const LineApplyKernels<T>* table);

}  // namespace lineworks_detail
