// The 94 rows of the KGV parameter table: group, value type, unit class, the limits of the
// range step and the default.
#include "Station/TrvFle32/KGVParameter.h"

namespace {

using D = CKGVParameter::Definition;
// The short names keep each row of the table on one line; these six give the group column.
constexpr auto F = CKGVParameter::kFile;
constexpr auto E = CKGVParameter::kEngraver;
constexpr auto P = CKGVParameter::kPlotter;
constexpr auto S = CKGVParameter::kScanner;
constexpr auto R = CKGVParameter::kRaster;
constexpr auto M = CKGVParameter::kMachine;
// The unit class decides whether FromCaller and ToCaller convert a value. N rows pass through
// unchanged, while Res and Len rows use opposite factors, so a wrong class here would corrupt
// values exchanged in inches.
constexpr auto N = CKGVParameter::kNoUnit;
constexpr auto Res = CKGVParameter::kResolution;
constexpr auto Len = CKGVParameter::kLength;
// The type decides how SetText parses and GetText prints: US and UL as whole numbers, DB with
// three decimals (1207.5 prints as "1207.500"), TX as the stored text without any number.
constexpr PARTYPE US = kTypeUnsignedShort;
constexpr PARTYPE UL = kTypeUnsignedLong;
constexpr PARTYPE DB = kTypeDouble;
constexpr PARTYPE TX = kTypeText;

// A row's position is its parameter index; the numbers in the comments are not checked. Code
// elsewhere uses fixed indexes, such as 71 and 72 for the grey tables and 75 for the raster graph,
// so rows must not be inserted or reordered. A surplus row fails to compile, but a missing one
// would leave zeros at the end. Limits and defaults are in internal units: the 10 in row 5 is 254
// per inch. A default may lie below its lower limit, as in rows 16, 17 and 19, and limits are
// doubles even for whole-number types, as the 9.5 in row 53 shows.
constexpr D kTable[CKGVParameter::kCount] = {
    /* 0 */ {F, US, N, 0, 0, 0},
    /* 1 */ {F, TX, N, 0, 0, 0},
    /* 2 */ {F, UL, N, 1, 256000, 1000},
    /* 3 */ {F, UL, N, 1, 120000, 1000},
    /* 4 */ {F, UL, N, 0, 120000, 0},
    /* 5 */ {F, DB, Res, 0.01, 100, 10},
    /* 6 */ {F, DB, Res, 0.01, 100, 10},
    /* 7 */ {F, DB, Len, 0, 99999, 0},
    /* 8 */ {F, DB, Len, 0, 99999, 0},
    /* 9 */ {F, DB, Len, 0, 99999, 0},
    /* 10 */ {F, US, N, 0, 1, 0},
    /* 11 */ {F, DB, N, 0, 100, 0},
    /* 12 */ {F, TX, N, 0, 0, 0},
    /* 13 */ {F, US, N, 0, 32768, 200},
    /* 14 */ {F, US, N, 0, 0, 0},
    /* 15 */ {E, US, N, 0, 0, 0},
    /* 16 */ {E, DB, Len, 0.1, 6000, 0},
    /* 17 */ {E, DB, Len, 0.1, 3000, 0},
    /* 18 */ {E, DB, Len, 0, 3000, 0},
    /* 19 */ {E, UL, N, 1, 9999, 0},
    /* 20 */ {E, DB, Res, 5, 100, 13.3333333},
    /* 21 */ {E, DB, Res, 5, 100, 30},
    /* 22 */ {E, DB, Len, 0, 6000, 0},
    /* 23 */ {E, DB, Len, 0, 6000, 1600},
    /* 24 */ {E, US, N, 0, 5, 2},
    /* 25 */ {E, DB, N, 0.05, 25, 6.4},
    /* 26 */ {E, DB, N, 10, 500, 100},
    /* 27 */ {E, DB, N, 1, 1000, 500},
    /* 28 */ {E, DB, N, 0, 300, 0},
    /* 29 */ {E, DB, N, 0, 99999, 0},
    /* 30 */ {E, US, N, 0, 1, 0},
    /* 31 */ {E, US, N, 0, 65535, 0},
    /* 32 */ {E, US, N, 0, 0, 0},
    /* 33 */ {P, US, N, 0, 0, 0},
    /* 34 */ {P, DB, Len, 0.1, 6000, 100},
    /* 35 */ {P, DB, Len, 0.1, 3000, 100},
    /* 36 */ {P, DB, Len, 0, 3000, 0},
    /* 37 */ {P, DB, Res, 5, 100, 40},
    /* 38 */ {P, DB, Res, 5, 100, 40},
    /* 39 */ {P, DB, Len, 0, 6000, 100},
    /* 40 */ {P, DB, Len, 0, 6000, 100},
    /* 41 */ {P, DB, Len, 0, 6000, 0},
    /* 42 */ {P, US, N, 0, 3, 1},
    /* 43 */ {P, DB, Len, -2000, 2000, 0},
    /* 44 */ {P, DB, Len, 0, 1000, 0},
    /* 45 */ {P, DB, N, 0, 255, 100},
    /* 46 */ {P, DB, N, 1, 25, 18},
    /* 47 */ {P, DB, N, 15, 250, 40},
    /* 48 */ {P, DB, N, 0, 99999, 5},
    /* 49 */ {P, US, N, 0, 1, 0},
    /* 50 */ {P, US, N, 0, 65535, 0},
    /* 51 */ {P, US, N, 0, 0, 0},
    /* 52 */ {S, US, N, 0, 0, 0},
    /* 53 */ {S, US, N, 0, 9.5, 8},
    /* 54 */ {S, DB, Len, 1, 3000, 100},
    /* 55 */ {S, DB, Len, 1, 2000, 100},
    /* 56 */ {S, DB, Len, 0, 2000, 0},
    /* 57 */ {S, DB, Res, 5, 80, 5},
    /* 58 */ {S, DB, Res, 5, 80, 5},
    /* 59 */ {S, DB, Len, 0, 3000, 5},
    /* 60 */ {S, DB, Len, 0, 2000, 5},
    /* 61 */ {S, US, N, 0, 1, 0},
    /* 62 */ {S, DB, Len, 0.1, 3000, 100},
    /* 63 */ {S, DB, Len, 0.1, 2000, 100},
    /* 64 */ {S, DB, Len, 0, 3000, 0},
    /* 65 */ {S, DB, N, 30, 2400, 300},
    /* 66 */ {S, DB, N, 0, 2000, 900},
    /* 67 */ {S, DB, N, 0, 10, 1.1},
    /* 68 */ {S, DB, N, 0, 1000, 0},
    /* 69 */ {S, US, N, 0, 0, 0},
    /* 70 */ {R, US, N, 0, 0, 0},
    /* 71 */ {R, US, N, 0, 9, 1},
    /* 72 */ {R, US, N, 0, 255, 127},
    /* 73 */ {R, DB, N, 0.001, 100, 27},
    /* 74 */ {R, DB, N, 0, 90, 15},
    /* 75 */ {R, US, N, 0, 0, 0},
    /* 76 */ {R, TX, N, 0, 0, 0},
    /* 77 */ {R, US, N, 0, 0, 0},
    /* 78 */ {M, US, N, 0, 0, 0},
    /* 79 */ {M, DB, Len, 100, 3000, 640},
    /* 80 */ {M, DB, Len, 700, 2000, 1207.5},
    /* 81 */ {M, DB, Len, 100, 6000, 1140},
    /* 82 */ {M, DB, N, 0, 3000, 300},
    /* 83 */ {M, DB, N, 0, 3000, 1200},
    /* 84 */ {M, US, N, 0, 0, 0},
    /* 85 */ {F, US, N, 0, 0, 0},
    /* 86 */ {F, DB, Len, -6000, 6000, 0},
    /* 87 */ {F, DB, Len, 0, 3000, 0},
    /* 88 */ {F, DB, Len, 0.1, 1.9, 1},
    /* 89 */ {F, DB, Len, 0, 3000, 0},
    /* 90 */ {F, US, N, 0, 0, 0},
    /* 91 */ {F, US, N, 0, 0, 0},
    /* 92 */ {F, TX, N, 0, 0, 0},
    /* 93 */ {F, US, N, 0, 0, 0},
};

}  // namespace

const CKGVParameter::Definition* CKGVParameter::DefinitionOf(int index)
{
    // The pointer leads into the constant table and stays valid for the whole run. Callers must
    // test for null or check the index first, as the constructor does by counting only up to
    // kCount. A default changed with SetDefault does not show here.
    return InBlock(index) ? &kTable[index] : nullptr;
}
