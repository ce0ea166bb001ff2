// The model tables and the resolution of the machine type.
#include "Station/TrvDevice/CheckString.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/TrvDriver.h"

namespace trvdev32 {

namespace {

// Columns are name, series, group and type. Types may repeat, as 24 does for KOX80MB and KOX8002M,
// but the predicates in Predicates.cpp compare these group and type numbers literally, so a
// changed number here changes their answers.
constexpr EngraverModel kEngraverModels[] = {
    {"KO7000", 1, 2, 2},
    {"QQV7000", 1, 2, 3},
    {"KOR8002", 2, 2, 14},
    {"KOR8003", 2, 2, 15},
    {"KOR8012", 2, 2, 16},
    {"KOR8013", 2, 2, 17},
    {"KOR8022", 2, 2, 18},
    {"KOR8023", 2, 2, 19},
    {"KOR9232", 2, 4, 35},
    {"KOR9212", 2, 2, 39},
    {"KOR9112_EL8000", 2, 2, 38},
    {"KOR9112R_EL8000", 2, 2, 41},
    {"KOR9113_EL8000", 2, 2, 38},
    {"KOR9113R_EL8000", 2, 2, 41},
    {"KOR7000R8000Upgr", 2, 2, 42},
    {"KOR9312_EL8000", 2, 2, 40},
    {"KOR9313_EL8000", 2, 2, 40},
    {"KOX8002", 2, 3, 20},
    {"KOX8003", 2, 3, 21},
    {"KOX8012", 2, 3, 22},
    {"KOX8013", 2, 3, 23},
    {"KOX80MB", 2, 4, 24},
    {"KOX8002M", 2, 4, 24},
    {"KOX8003M", 2, 4, 25},
    {"KOX8102M", 2, 4, 26},
    {"KOX8103M", 2, 4, 27},
    {"ZEB8000", 2, 5, 28},
    {"ZEB8002", 2, 5, 29},
    {"ZEB8003", 2, 5, 30},
    {"ZEB8102", 2, 5, 31},
    {"ZEB8103", 2, 5, 32},
    {"CERZEB8001", 2, 6, 34},
    {"PANVEX", 2, 6, 33},
    {"GFE8131", 2, 6, 37},
    {"WRP70x1", 1, 1, 5},
    {"WRP70x2", 1, 1, 6},
    {"WRP8001", 2, 1, 11},
    {"WRP8002", 2, 1, 12},
    {"WRP8011", 2, 1, 13},
    {"FZ7001", 1, 1, 7},
    {"FZ7002", 1, 1, 8},
};

// The WRP and FZ rows repeat the series and type of the engraving table. A changed number has to
// be changed in both, or the same device resolves differently by side.
constexpr ScannerModel kScannerModels[] = {
    {"WDS7000", 1, 4}, {"WDS7010", 1, 4}, {"WDS8001", 2, 9},  {"WDS8011", 2, 10},
    {"WRP70x1", 1, 5}, {"WRP70x2", 1, 6}, {"WRP8001", 2, 11}, {"WRP8002", 2, 12},
    {"WRP8011", 2, 13}, {"FZ7001", 1, 7}, {"FZ7002", 1, 8},
};

// The lengths of the table names, so that a look-up compares only the names as long as the
// device name; the first match in table order still wins.
template <class Model, size_t N>
constexpr std::array<size_t, N> NameLengths(const Model (&models)[N])
{
    // The braces are needed because a constexpr function may not leave a local uninitialised
    // before C++20.
    std::array<size_t, N> lengths{};
    for (size_t i = 0; i < N; ++i)
        lengths[i] = std::char_traits<char>::length(models[i].name);
    return lengths;
}

// Computed at compile time from the table itself, so a new row needs no length kept by hand.
constexpr auto kEngraverLengths = NameLengths(kEngraverModels);
constexpr auto kScannerLengths = NameLengths(kScannerModels);

// The index of the first model named exactly `name`, or -1.
template <class Model, size_t N>
int FindModel(const char* name, const Model (&models)[N], const std::array<size_t, N>& lengths)
{
    // Equal lengths make the match a whole-name one and keep memcmp inside both strings: "KOX8002"
    // (7) is never compared with "KOX8002M" (8). An empty name matches no row and gives -1.
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < N; ++i)
        if (lengths[i] == length && std::memcmp(name, models[i].name, length) == 0)
            return static_cast<int>(i);
    return -1;
}

// No row uses type 0 or group 7. Group 0 could not serve as the empty mark, because it is what
// identifies a scanner.
constexpr TRVMachineType kNoMachine{0, 7, 0};
// The device name is read as at most this many characters into a field one longer, so that
// it is always terminated.
constexpr int kDeviceNameLength = 25;

}  // namespace

const EngraverModel* EngraverModels(int* count)
{
    // The tables have no end marker, so a caller that walks the rows needs the count; one that
    // does not may pass null.
    if (count != nullptr)
        *count = static_cast<int>(std::size(kEngraverModels));
    return kEngraverModels;
}

const ScannerModel* ScannerModels(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(std::size(kScannerModels));
    return kScannerModels;
}

BOOL ResolveMachineType(WORD selector, TRVMachineType* out)
{
    // A local record keeps the caller's untouched unless the driver answers 1.
    TRVMachineType current{};
    if (TRVDRIVER_GetMaschinenType(&current) == 1) {
        if (out != nullptr)
            *out = current;
        return 1;
    }
    // The longest table name, "KOR7000R8000Upgr", has 16 characters, so the 25 read here cover
    // every row.
    char name[kDeviceNameLength + 1] = {};
    HDWSETUP_GetDevice(name, kDeviceNameLength);
    CCheckString check;
    // The look-up writes the record even when it fails, so the caller then holds (0, 7, 0).
    return selector == 0 ? check.MapEngraverName(name, out) : check.MapScannerName(name, out);
}

}  // namespace trvdev32

BOOL CCheckString::MapEngraverName(const char* deviceName, TRVMachineType* out)
{
    TRVMachineType type = trvdev32::kNoMachine;
    const int found =
        deviceName != nullptr ? trvdev32::FindModel(deviceName, trvdev32::kEngraverModels, trvdev32::kEngraverLengths)
                              : -1;
    if (found >= 0) {
        const trvdev32::EngraverModel& model = trvdev32::kEngraverModels[found];
        // The order follows the record, series then group then type: "KOX8002" gives (2, 3, 20).
        type = {model.series, model.group, model.type};
    }
    if (out != nullptr)
        *out = type;
    return IsMachineTypeFound(type) ? 1 : 0;
}

BOOL CCheckString::MapScannerName(const char* deviceName, TRVMachineType* out)
{
    TRVMachineType type = trvdev32::kNoMachine;
    const int found =
        deviceName != nullptr ? trvdev32::FindModel(deviceName, trvdev32::kScannerModels, trvdev32::kScannerLengths)
                              : -1;
    if (found >= 0) {
        const trvdev32::ScannerModel& model = trvdev32::kScannerModels[found];
        // Scanner rows carry no group of their own; the 0 set here is what
        // TRVDEVIC_MaschineIstScanner tests for.
        type = {model.series, 0, model.type};
    }
    if (out != nullptr)
        *out = type;
    // Scanner types start at 4, so a non-zero type means a row matched.
    return type.type != 0 ? 1 : 0;
}
