// The enumerations and records of the shared type library: values the components and stored
// files rely on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Defines/TypeLib.h"
#include "Basic/APP/Modifier/linekit/OptimizeMode.h"  // LineKit's copy of _EOptimizeMode coexists

namespace {

template <class... E>
constexpr bool AllInt32()
{
    return (std::is_same_v<std::underlying_type_t<E>, int32_t> && ...);
}

// Every enumeration is a 32-bit signed integer.
static_assert(AllInt32<_EOptimizeMode, _ELineCompareMode, _EDropKind, _EHalftoneMode, _ECompressMode, _EColorMode,
                       _EPatternAccess, _ECreationMode, _ELoadModelMode, _EDisplayMode, _EReopenFileMode,
                       _EBufferMode, _EBufferApplyMode, _EBufferApplyIteration, _EDirection, _ERoundMode,
                       _EPolygonBorder, _FlipMode, _EPolyHdlMode, _EQuickMaskStatus, _ESelectStatus, _EUpdateMode,
                       _EPixmapType, _EModelType, _EXXdoFlag, _EBaseColorProperties, _EPPStatus, _EColorwayProperty,
                       _EColorwayStatus, _EColorInfoMode, _OutputDevice, _ScreenType, _RasterMode, _RasterCorr,
                       _ERasterGraphMode, _EngraverMode, _PlotterMode, _ESoftType, _EBodyType,
                       _EPolygonMaskDirection, _EEyeDropperMode, _EOverlayCalcMethod, _EJobKind, _EUIJob,
                       _EObjRenderMode, _ERenderBufferType, _ERenderUse, _ERenderType, _EPriorityLevel, _EZooming,
                       _EZoomMode, _EPreviewInform, _EPreviewMode, _EObserverEvent, _EUndoMode,
                       _EQuickMaskDisplayMode, _EMattWhiteFactors, _ELengthUnit, _ECursorType, _ECursorColor,
                       _ELineStyle, _EColorModel, _EJoiningStatus, _EEditAlgorithm, _EEditHModify,
                       _EEditTransferTone, _EEditEmboss, _EAirBrushMode, _EShiftMode, _EChannelSplitMode>());

// The observer events run from 0 to 137 without gaps; a lost or added member moves these.
static_assert(ObserverEvent_Destroy == 0);
static_assert(ObserverEvent_AddScreen == 7);
static_assert(ObserverEvent_BeforeDocChanged == 62);
static_assert(ObserverEvent_MultipleToggleModel == 83);
static_assert(ObserverEvent_MultipleSelectModel == 95);
static_assert(ObserverEvent_HiddenPatternReopened == 137);

// Enumerations with values of their own.
static_assert(HalftoneMode_0 == 0 && HalftoneMode_2 == 2 && HalftoneMode_256 == 256 && HalftoneMode_4096 == 4096);
static_assert(EditAlgorithm_DrawNone == -1 && EditAlgorithm_DrawNormal == 0 && EditAlgorithm_Finger == 10 &&
              EditAlgorithm_Last == 11);
static_assert(RST_TYPE_MAGENTA == 2 && RST_TYPE_CHESSBOARD == 2 && RST_TYPE_HEX == 3 && RST_TYPE_LAST == 9);
static_assert(BCP_PigmentWhitePlus4 == 9 && BCP_Opaque == 100);
static_assert(CWP_Etch == 4 && CWP_PrintBackground == 8);
static_assert(PriorityLevel_High == 10 && PriorityLevel_Medium == 20 && PriorityLevel_Low == 30);
static_assert(ColorInfoMode_NoColorInfo == 64 && ColorInfoMode_NoEditColorOnPicture == 0 &&
              ColorInfoMode_SameBrushAndEyeState == 0);

// The screen's three output devices index its output parameter objects.
static_assert(DevicePlotter == 0 && DeviceEngraver == 1 && DeviceExposer == 2);
static_assert(PixmapType_TrCExpanded == 6 && ModelType_QuickMask == 9 && BufferApplyMode_None == 16);

// The window-message types are the platform's own.
static_assert(std::is_same_v<tagMSG, MSG> && std::is_same_v<tagPOINT, POINT>);
static_assert(std::is_same_v<wireHWND, _RemotableHandle*>);

TEST(TypeLibRecords, ErrorRecordKeepsItsFieldOrder)
{
    // The record is copied between modules field by field in this order.
    const size_t offsets[] = {
        offsetof(_TDComError, inErrNumber),        offsetof(_TDComError, inFileExceptionCause),
        offsetof(_TDComError, inModuleNumber),     offsetof(_TDComError, bstrLangIndependant),
        offsetof(_TDComError, ainAdditionalInfo),  offsetof(_TDComError, inSourceLineNumber),
        offsetof(_TDComError, szSourceFileName),
    };
    for (size_t i = 1; i < std::size(offsets); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
    _TDComError error{};
    EXPECT_EQ(std::size(error.ainAdditionalInfo), 5u);
    EXPECT_EQ(sizeof(error.szSourceFileName), 25u);
}

}  // namespace
