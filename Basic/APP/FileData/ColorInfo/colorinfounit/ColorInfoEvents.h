// The event data records that the colour info sends with its observer events: pointer-free
// records with fixed byte layouts (little-endian in memory), each built zeroed so that padding
// never carries stale memory. Header-only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Defines/TypeLibEnums.h"

namespace colorinfo {

// Mode bits beside the main mode (the low ten bits).
constexpr int32_t kMainModeMask = 0x3FF;
constexpr int32_t kEditModes = ColorInfoMode_Edit | ColorInfoMode_EditEdgeToEdge;  // 0x21
constexpr int32_t kNoFullToneBit = 1 << 12;         // full-tone screens take no part in plug-in selection
constexpr int32_t kOnlyPackage0Bit = 1 << 16;       // every package but 0 is Ignore
constexpr int32_t kSameBrushAndEyeBit = 1 << 17;    // selected status and toggle status kept equal

constexpr uint16_t kNoModel = 0xFFFF;
constexpr uint16_t kMaxScreens = 64;

#pragma pack(push, 1)
struct AddScreenData {
    uint16_t packageNr = 0;
    uint16_t screenNr = 0;
    uint16_t position = 0;
    uint8_t intoColorInfo = 0;
    uint8_t padding = 0;
    uint16_t modelInPackage = kNoModel;
    uint16_t modelInPackage0 = kNoModel;
};
static_assert(sizeof(AddScreenData) == 12);

struct RemoveScreenData {
    uint16_t packageNr = 0;
    uint16_t screenNr = 0;
};
static_assert(sizeof(RemoveScreenData) == 4);

struct CopyScreenData {
    uint16_t screenNr = 0;
};
static_assert(sizeof(CopyScreenData) == 2);

struct AddMaskData {
    uint16_t packageNr = 0;
    uint16_t maskNr = 0;
    uint16_t modelNr = kNoModel;
    uint16_t padding = 0;
    int32_t modelType = 0;
};
static_assert(sizeof(AddMaskData) == 12);

struct RemoveMaskData {
    uint16_t maskNr = 0;
    uint16_t packageNr = 0;
};
static_assert(sizeof(RemoveMaskData) == 4);

struct BaseColorData {
    uint8_t notAScreen = 0;
    uint8_t padding = 0;
    uint16_t screenNr = 0;
};
static_assert(sizeof(BaseColorData) == 4);

struct BaseColorForColorwayData {
    uint8_t notAScreen = 0;
    uint8_t padding = 0;
    uint16_t screenNr = 0;
    uint16_t colorwayNr = 0;
};
static_assert(sizeof(BaseColorForColorwayData) == 6);

struct ColorwayData {
    uint16_t colorwayNr = 0;
};
static_assert(sizeof(ColorwayData) == 2);

struct SequenceData {
    uint16_t oldPosition = 0;
    uint16_t newPosition = 0;
    uint16_t zero = 0;
};
static_assert(sizeof(SequenceData) == 6);

struct ModeData {
    int32_t mode = 0;
};
static_assert(sizeof(ModeData) == 4);

// The multiple-select record of a package is PatternKit's `_MultipleSelectInfo`.

struct SelectModelData {
    uint16_t packageNr = 0;
    uint16_t padding1 = 0;
    int32_t modelType = ModelType_Picture;
    int32_t status = 0;
    uint16_t zero = 0;
    uint8_t update = 0;
    uint8_t padding2 = 0;
};
static_assert(sizeof(SelectModelData) == 16);
#pragma pack(pop)

}  // namespace colorinfo
