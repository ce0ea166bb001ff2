// The field sequence of one colourway record (its header and a colour record with its base
// colour for each screen and the ground) written and read through the archiver's bare value
// calls, one call a field: the yardstick of the benchmarks that save and load colourways.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/BStr.h"

namespace colorwaybench {

// Writes and reads one fixed run of colourway fields with nothing but archiver calls, so that its
// time can serve as a baseline. SaveColorwayFields puts constant values, and LoadColorwayFields
// takes the same fields back in the same order and discards them. The two must change together,
// and a load needs the screen count that the save was given.
inline void SaveColorwayFields(CBinFileArchiver& a, int screens)
{
    const OLECHAR name[] = u"Colorway 1";
    // The commas between the calls are operators, which run left to right, so the fields are
    // written in source order.
    a.SaveValue(int16_t{0x4258}), a.SaveValue(int16_t{10}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{99});
    a.SaveString_U(name, 10);
    a.SaveValue(int32_t{0}), a.SaveValue(uint16_t{0}), a.SaveValue(int32_t{1}), a.SaveValue(uint16_t{0});
    a.SaveValue(int32_t{0});
    a.SaveString_U(name, 10), a.SaveString_U(name, 6), a.SaveString_U(name, 6);
    a.SaveValue(uint16_t{65}), a.SaveValue(uint64_t{113}), a.SaveValue(uint64_t{0}), a.SaveValue(uint8_t{0});
    // The bound is inclusive because the ground follows the screens: 64 screens give 65 rounds.
    for (int i = 0; i <= screens; ++i) {
        a.SaveValue(int16_t{0x4064}), a.SaveValue(int16_t{50}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{30});
        a.SaveValue(uint16_t(i)), a.SaveValue(uint64_t{1}), a.SaveValue(uint64_t{2}), a.SaveValue(uint16_t{1});
        a.SaveValue(uint16_t{0}), a.SaveValue(int32_t{1}), a.SaveValue(int32_t{1});
        a.SaveValue(int16_t{0x4064}), a.SaveValue(int16_t{10}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{256});
        a.SaveValue(int16_t{150}), a.SaveValue(int16_t{4000}), a.SaveValue(int16_t{6000});
        a.SaveString_U(nullptr, 10), a.SaveString_U(nullptr, 10), a.SaveValue(uint16_t{0}), a.SaveValue(uint64_t{0});
        a.SaveString_U(nullptr, 50), a.SaveString_U(nullptr, 50);
    }
}

inline void LoadColorwayFields(CBinFileArchiver& a, int screens)
{
    // The type of each variable selects the LoadValue overload and so the width read; it must
    // match the type saved at the same place.
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint64_t u64 = 0;
    uint8_t u8 = 0;
    // Each text arrives in a BSTR that is freed at once, so the cost of allocating it is part of
    // the measured time.
    const auto text = [&](UINT n) {
        BSTR t = nullptr;
        a.LoadString_U_AsBSTR(&t, n);
        SysFreeString(t);
    };
    a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
    text(10);
    a.LoadValue(s32), a.LoadValue(u16), a.LoadValue(s32), a.LoadValue(u16), a.LoadValue(s32);
    text(10), text(6), text(6);
    a.LoadValue(u16), a.LoadValue(u64), a.LoadValue(u64), a.LoadValue(u8);
    for (int i = 0; i <= screens; ++i) {
        a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
        a.LoadValue(u16), a.LoadValue(u64), a.LoadValue(u64), a.LoadValue(u16);
        a.LoadValue(u16), a.LoadValue(s32), a.LoadValue(s32);
        a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
        a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16);
        text(10), text(10), a.LoadValue(u16), a.LoadValue(u64), text(50), text(50);
    }
}

}  // namespace colorwaybench
