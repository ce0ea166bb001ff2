// The machine type and the machine predicates of the facade. Each query resolves afresh: the
// machine object's record while one exists, else the device name of the setup store looked up
// in the engraving-side table, the scanning-side table, or both (engraving side first).
#include <initializer_list>

#include "Station/TrvDevice/CheckString.h"
#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvDevice/detail/FacadeState.h"

namespace {

// The selectors matter only while no machine object exists; with one, both sides return its
// record.
constexpr WORD kEngravingSide = 0;
constexpr WORD kScanningSide = 1;

TRVMachineType Resolve(WORD selector)
{
    TRVMachineType type{};
    // The result can be ignored: a failed look-up leaves (0, 7, 0), whose group and type match
    // none of the values tested below.
    trvdev32::ResolveMachineType(selector, &type);
    return type;
}

// Engraving side first; the scanning side when that finds nothing.
TRVMachineType ResolveBoth()
{
    TRVMachineType type{};
    // A plotter listed in both tables stops here with group 1 and never reaches its scanning row
    // with group 0.
    if (trvdev32::ResolveMachineType(kEngravingSide, &type) == 1)
        return type;
    trvdev32::ResolveMachineType(kScanningSide, &type);
    return type;
}

// Each call resolves again, so a predicate that asks for both type and group does the look-up
// twice.
LONG EngravingType() { return Resolve(kEngravingSide).type; }
LONG EngravingGroup() { return Resolve(kEngravingSide).group; }

bool TypeIn(LONG type, std::initializer_list<LONG> types)
{
    for (LONG candidate : types)
        if (candidate == type)
            return true;
    return false;
}

}  // namespace

extern "C" {

TRVDEVIC_API WORD TRVDEVIC_GetMaschinenType()
{
    TRVDEVIC_ENTER();
    // 0 when neither table knows the device; the table types end at 42, so the cast loses nothing
    // of them.
    return static_cast<WORD>(ResolveBoth().type);
}

TRVDEVIC_API LONG TRVDEVIC_GetMaschinenGruppe()
{
    TRVDEVIC_ENTER();
    // 7 when no machine is found, and 0 for a device that only scans, such as WDS8001.
    return ResolveBoth().group;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstScanner()
{
    TRVDEVIC_ENTER();
    // With no machine object, a device such as WRP8001 is a scanner here and also a plotter in the
    // next predicate, since each looks in its own table.
    return Resolve(kScanningSide).group == 0 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstPlotter()
{
    TRVDEVIC_ENTER();
    return EngravingGroup() == 1 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstStandardKOX()
{
    TRVDEVIC_ENTER();
    return EngravingGroup() == 3 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstBelichter()
{
    TRVDEVIC_ENTER();
    // The condition joins group 3 with the multi-beam KOX types, which sit in group 4; the groups
    // 5 and 6 stay out.
    return EngravingGroup() == 3 || TRVDEVIC_MaschineIstMultiBeamKOX() == 1 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstMultiBeam()
{
    TRVDEVIC_ENTER();
    return TypeIn(EngravingGroup(), {4, 5, 6}) ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstZEB()
{
    TRVDEVIC_ENTER();
    return TypeIn(EngravingGroup(), {5, 6}) ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstMultiBeamKOX()
{
    TRVDEVIC_ENTER();
    // In the engraving table these five types are exactly the rows of group 4, so a new row in
    // that group needs its type added here.
    return TypeIn(EngravingType(), {24, 25, 26, 27, 35}) ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstFlexoZEB()
{
    TRVDEVIC_ENTER();
    return EngravingType() == 33 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstCerZEB()
{
    TRVDEVIC_ENTER();
    return EngravingType() == 34 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstFlexoKOR()
{
    TRVDEVIC_ENTER();
    return EngravingType() == 37 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR91xx_EL8000()
{
    TRVDEVIC_ENTER();
    // Wider than the two predicates that follow: type 40 also answers the first and type 41 the
    // second, while 38 answers only this one.
    return TypeIn(EngravingType(), {38, 40, 41}) ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR93xx_EL8000()
{
    TRVDEVIC_ENTER();
    return EngravingType() == 40 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR91xxR_EL8000()
{
    TRVDEVIC_ENTER();
    return EngravingType() == 41 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR7000R8000Upgr()
{
    TRVDEVIC_ENTER();
    return EngravingType() == 42 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_Is8000()
{
    TRVDEVIC_ENTER();
    // Both tables are searched, so a pure scanner of series 2, such as WDS8001, counts too.
    return ResolveBoth().series == 2 ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_IsGalvanoScreenPossible()
{
    TRVDEVIC_ENTER();
    // Types 22 and 23, KOX8012 and KOX8013, are not in the list although they share group 3 with
    // 20 and 21.
    return TypeIn(TRVDEVIC_GetMaschinenType(), {20, 21, 24, 25, 26, 27}) ? 1 : 0;
}

TRVDEVIC_API BOOL TRVDEVIC_IstSpindelVorne()
{
    TRVDEVIC_ENTER();
    // The answer is inverted: types 6 and 8 give 0, and everything else gives 1, including no
    // machine at all.
    return TypeIn(ResolveBoth().type, {6, 8}) ? 0 : 1;
}

TRVDEVIC_API BOOL TRVDEVIC_DevReadyValidWhenDrumStand()
{
    TRVDEVIC_ENTER();
    // Type 4 exists only in the scanning table (WDS7000 and WDS7010), so this relies on the type
    // query searching both sides. An unknown machine gives 1.
    return TRVDEVIC_GetMaschinenType() == 4 ? 0 : 1;
}

}  // extern "C"
