// The enumerations of the shared type library: the common core that every full module library
// carries, the additions of single libraries, and those of the smaller libraries. Every
// enumeration is a 32-bit signed integer, members in declaration order with the libraries' own
// spellings. A plain list counts up from its first member, so it cannot have a gap; members that
// carry their own values (bit sets, levels) are written out. Unscoped, as in the libraries, so
// members are used by their bare names. Header-only constants; safe everywhere.
#pragma once

#include <cstdint>

// ---- Common core and the full-library additions ----------------------------------------------

// LineKit carries the same declaration under the same guard, so either header may come first.
#ifndef TARVO_EOPTIMIZEMODE_DEFINED
#define TARVO_EOPTIMIZEMODE_DEFINED
// The first of the two headers to be included supplies this enum and the other skips its copy
// silently, so a change here has to be made identically there. Otherwise the member values would
// depend on include order.
enum _EOptimizeMode : int32_t {
    OptimizeMode_None = 0,
    OptimizeMode_Joinings,
    OptimizeMode_Complete,
    OptimizeMode_UniColored,
};
#endif

// The fixed underlying type makes a cast from any 32-bit integer well defined, even when no member
// has that value: 7 converts without error and equals neither member. Values from storage or a
// caller need their own range check.
enum _ELineCompareMode : int32_t {
    ELineCompareMode_Identical = 0,
    ELineCompareMode_ContentIdentical,
};

enum _EDropKind : int32_t {
    DropKind_None = 0,
    DropKind_Side,
    DropKind_Head,
};

// Each value is the number in its member's name, so the list has gaps. It cannot serve as an array
// index or be checked with a simple upper bound: 3 lies between two members and is neither.
enum _EHalftoneMode : int32_t {
    HalftoneMode_0 = 0,
    HalftoneMode_2 = 2,
    HalftoneMode_256 = 256,
    HalftoneMode_4096 = 4096,
};

enum _ECompressMode : int32_t {
    CompressMode_Default = 0,
    CompressMode_Compressed,
    CompressMode_Expanded,
};

// Only in the ImportKit library.
enum _EColorMode : int32_t {
    ColorMode_None = 0,
    ColorMode_Layer,
    ColorMode_TrueColor,
    ColorMode_XYZColor,
    ColorMode_HighColor,
    ColorMode_DefinedColor,
    ColorMode_IndexColor,
    ColorMode_GreyShade,
    ColorMode_BiLevel,
    ColorMode_LABColor,
};

enum _EPatternAccess : int32_t {
    PatternAccess_Create = 0,
    PatternAccess_ReadWrite,
    PatternAccess_Read,
};

enum _ECreationMode : int32_t {
    CreationMode_None = 0,
    CreationMode_New,
    CreationMode_Open,
    CreationMode_Import,
    CreationMode_Preview,
    CreationMode_Clone,
};

// The numbers do not rank the modes by how much the names suggest is loaded: Full is 2, while Min
// is 3 and NotLess is 4. Compare with == or a switch, not with < or >.
enum _ELoadModelMode : int32_t {
    LoadModelMode_NoLoad = 0,
    LoadModelMode_MatchToMemory,
    LoadModelMode_Full,
    LoadModelMode_Min,
    LoadModelMode_NotLess,
};

enum _EDisplayMode : int32_t {
    DisplayMode_Normal = 0,
    DisplayMode_Overlay,
    DisplayMode_Density,
    DisplayMode_Dotsize,
    DisplayMode_Flat,
};

enum _EReopenFileMode : int32_t {
    ReopenFileMode_FileClosed = 0,
    ReopenFileMode_ReopenAllowed,
    ReopenFileMode_ReopenDenied,
};

// The order encodes two choices in two bits. Bit 0 separates VertLines (0) from HorizLines (1),
// and bit 1 separates OrgLB (0) from OrgLT (2), so HorizLines_OrgLT is 1 + 2 = 3. A member
// inserted in the middle would break that pattern.
enum _EBufferMode : int32_t {
    BufferMode_VertLines_OrgLB = 0,
    BufferMode_HorizLines_OrgLB,
    BufferMode_VertLines_OrgLT,
    BufferMode_HorizLines_OrgLT,
};

// Several names recur in _EEditAlgorithm with other numbers: Smudge is 8 here and 5 there, Clone
// is 11 here and 7 there. Convert between the two by name, not by cast.
enum _EBufferApplyMode : int32_t {
    BufferApplyMode_Blend = 0,
    BufferApplyMode_BlendDensity,
    BufferApplyMode_BlendDensityFlat,
    BufferApplyMode_Darker,
    BufferApplyMode_Lighter,
    BufferApplyMode_2Level,
    BufferApplyMode_Rubber,
    BufferApplyMode_AlphaRubber,
    BufferApplyMode_Smudge,
    BufferApplyMode_Sharpen,
    BufferApplyMode_TransferTone,
    BufferApplyMode_Clone,
    BufferApplyMode_Emboss,
    BufferApplyMode_Sponge,
    BufferApplyMode_Finger,
    BufferApplyMode_RubberInverted,
    // None comes last, with value 16, unlike most lists here where it is 0. Zeroed memory
    // therefore reads as BufferApplyMode_Blend, and "no mode" has to be set explicitly.
    BufferApplyMode_None,
};

enum _EBufferApplyIteration : int32_t {
    BufferApplyIteration_First = 0,
    BufferApplyIteration_Middle,
    BufferApplyIteration_Last,
    BufferApplyIteration_Single,
    BufferApplyIteration_PreUndo,
};

enum _EDirection : int32_t {
    Direction_X = 0,
    Direction_Y,
};

enum _ERoundMode : int32_t {
    RoundMode_None = 0,
    RoundMode_FP,
    RoundMode_CenterFP,
};

enum _EPolygonBorder : int32_t {
    PolygonBorder_Surround = 0,
    PolygonBorder_ExtendX,
    PolygonBorder_ExtendY,
    PolygonBorder_SurroundWithFrame,
};

// The count makes Both (3) equal to Vertical (1) | Horizontal (2), so the values also work as two
// independent bits. Reordering the list, or inserting a member before SFlipBoth, would destroy
// that.
enum _FlipMode : int32_t {
    SFlipNone = 0,
    SFlipVertical,
    SFlipHorizontal,
    SFlipBoth,
};

enum _EPolyHdlMode : int32_t {
    PolyHdlMode_Polygon = 0,
    PolyHdlMode_Rect,
    PolyHdlMode_Circle,
    PolyHdlMode_Line,
    PolyHdlMode_CLine,
};

// Off is 1, not 0, so a plain truth test takes both Off and On as set. Test against
// QuickMaskStatus_On by name.
enum _EQuickMaskStatus : int32_t {
    QuickMaskStatus_None = 0,
    QuickMaskStatus_Off,
    QuickMaskStatus_On,
};

// The numbering differs from _EQuickMaskStatus: On is 1 here, which is Off there. Ignore is 2 and
// so also nonzero, which means a truth test does not single out On.
enum _ESelectStatus : int32_t {
    SelectStatus_Off = 0,
    SelectStatus_On,
    SelectStatus_Ignore,
};

enum _EUpdateMode : int32_t {
    UpdateMode_None = 0,
    UpdateMode_All,
    UpdateMode_Rect,
};

// After None, each format takes a pair of values with the compressed form first, so odd means
// compressed and even, other than 0, means expanded: L12Compressed is 3 and L12Expanded is 4. A
// new format has to be added as a pair at the end to keep this.
enum _EPixmapType : int32_t {
    PixmapType_None = 0,
    PixmapType_L08Compressed,
    PixmapType_L08Expanded,
    PixmapType_L12Compressed,
    PixmapType_L12Expanded,
    PixmapType_TrCCompressed,
    PixmapType_TrCExpanded,
};

// The first four types have a temporary counterpart exactly 4 higher: Picture is 2 and
// TemporaryPicture is 6. EditProtectionMask (8) and QuickMask (9) have none, so adding 4 is valid
// for 0 to 3 only.
enum _EModelType : int32_t {
    ModelType_Screen = 0,
    ModelType_Mask,
    ModelType_Picture,
    ModelType_AlphaMask,
    ModelType_TemporaryScreen,
    ModelType_TemporaryMask,
    ModelType_TemporaryPicture,
    ModelType_TemporaryAlphaMask,
    ModelType_EditProtectionMask,
    ModelType_QuickMask,
};

enum _EXXdoFlag : int32_t {
    XXdoFlag_None = 0,
    XXdoFlag_Undo,
    XXdoFlag_Redo,
};

// From 1 to 9 the value minus 5 is the step in the name: PigmentWhiteMinus4 is 1 (-4),
// PigmentWhite150gPerKg is 5 (0) and PigmentWhitePlus4 is 9 (+4). None (0) and Opaque (100) lie
// outside that scale and have to be handled before such arithmetic.
enum _EBaseColorProperties : int32_t {
    BCP_None = 0,
    BCP_PigmentWhiteMinus4 = 1,
    BCP_PigmentWhiteMinus3 = 2,
    BCP_PigmentWhiteMinus2 = 3,
    BCP_PigmentWhiteMinus1 = 4,
    BCP_PigmentWhite150gPerKg = 5,
    BCP_PigmentWhitePlus1 = 6,
    BCP_PigmentWhitePlus2 = 7,
    BCP_PigmentWhitePlus3 = 8,
    BCP_PigmentWhitePlus4 = 9,
    BCP_Opaque = 100,
};

// Zero is the good result and the other values are failures, so a truth test reads the opposite
// way from a bool.
enum _EPPStatus : int32_t {
    ePPCorrect = 0,
    ePPNotFound,
    ePPDataMissmatch,
};

// A bit set.
enum _EColorwayProperty : int32_t {
    CWP_None = 0,
    CWP_Prepainted = 1,
    CWP_Released = 2,
    CWP_Etch = 4,
    CWP_PrintBackground = 8,
};

// This is a single state, not a bit set, and is unrelated in number to _EColorwayProperty:
// cReleased is 3, while CWP_Released is the bit 2. Zeroed memory reads as cInDevelopment.
enum _EColorwayStatus : int32_t {
    cInDevelopment = 0,
    cSampled,
    cApproved,
    cReleased,
};

// A bit set. The last eight members hold 0 here, as in the type library; the colour info
// keeps its own bit constants for them.
enum _EColorInfoMode : int32_t {
    ColorInfoMode_Edit = 1,
    ColorInfoMode_Plugin = 2,
    ColorInfoMode_PluginDst = 4,
    ColorInfoMode_PluginNoPicture = 8,
    ColorInfoMode_PluginNoScreens = 16,
    ColorInfoMode_EditEdgeToEdge = 32,
    ColorInfoMode_NoColorInfo = 64,
    // With the value 0 these names cannot be told apart in a mode: | with one adds nothing, & with
    // one gives 0, and == with one is true for every empty mode. Two of them as case labels in one
    // switch do not compile.
    ColorInfoMode_NoEditColorOnPicture = 0,
    ColorInfoMode_NoEditColorOnScreens = 0,
    ColorInfoMode_PluginNoFulltone = 0,
    ColorInfoMode_CurrentPackage = 0,
    ColorInfoMode_NeedPicture = 0,
    ColorInfoMode_NeedScreen = 0,
    ColorInfoMode_OnlyPackage0Aktiv = 0,
    ColorInfoMode_SameBrushAndEyeState = 0,
};

enum _OutputDevice : int32_t {
    DevicePlotter = 0,
    DeviceEngraver,
    DeviceExposer,
};

enum _ScreenType : int32_t {
    ScreenFlat = 0,
    ScreenLack,
    ScreenGalvano,
};

// RST_TYPE_MAGENTA and RST_TYPE_CHESSBOARD share the value 2.
enum _RasterMode : int32_t {
    RST_TYPE_TWOLEVEL = 0,
    RST_TYPE_CROSSLINE = 1,
    RST_TYPE_MAGENTA = 2,
    RST_TYPE_CHESSBOARD = 2,
    RST_TYPE_HEX = 3,
    RST_TYPE_RANDOM = 4,
    RST_TYPE_CIRCLE = 5,
    RST_TYPE_CROSS_SYM = 6,
    RST_TYPE_USERDEF = 7,
    RST_TYPE_ROUND_CHESS = 8,
    // One past the highest mode, for use as an exclusive bound. The modes 0 to 8 are nine distinct
    // values under ten names.
    RST_TYPE_LAST = 9,
};

enum _RasterCorr : int32_t {
    RasterCorrNone = 0,
    RasterCorrRaster,
};

enum _ERasterGraphMode : int32_t {
    RasterGraphMode_Normal = 0,
    RasterGraphMode_Spline,
};

// An inverse mode is its plain mode plus 3: SPIRAL is 1 and SPIRAL_INVERS is 4. ENGR_MODE_LAST (6)
// is the exclusive bound, so a mode added before it shifts the bound, and one added among the
// plain modes changes the offset.
enum _EngraverMode : int32_t {
    ENGR_MODE_ZYLINDRISCH = 0,
    ENGR_MODE_SPIRAL,
    ENGR_MODE_COMBINED,
    ENGR_MODE_ZYLINDRISCH_INVERS,
    ENGR_MODE_SPIRAL_INVERS,
    ENGR_MODE_COMBINED_INVERS,
    ENGR_MODE_LAST,
};

// Without a combined mode the inverse offset is 2 here, not 3 as for the engraver. The same number
// therefore means different things: 2 is PLOT_MODE_ZYLINDRISCH_INVERS here and ENGR_MODE_COMBINED
// there.
enum _PlotterMode : int32_t {
    PLOT_MODE_ZYLINDRISCH = 0,
    PLOT_MODE_SPIRAL,
    PLOT_MODE_ZYLINDRISCH_INVERS,
    PLOT_MODE_SPIRAL_INVERS,
    PLOT_MODE_LAST,
};

enum _ESoftType : int32_t {
    SoftType_Linear = 0,
    SoftType_Sphere,
    SoftType_SphereInvers,
    SoftType_Cosinus,
    SoftType_SoftCurve,
};

enum _EBodyType : int32_t {
    BodyType_Box = 0,
    BodyType_Ellipse,
};

enum _EPolygonMaskDirection : int32_t {
    PolygonMaskDirection_In = 0,
    PolygonMaskDirection_Out,
    PolygonMaskDirection_Both,
};

enum _EEyeDropperMode : int32_t {
    EyeDropperMode_None = 0,
    EyeDropperMode_ColorInfo,
    EyeDropperMode_SingleColor,
    EyeDropperMode_SingleAverageColor,
    EyeDropperMode_LayerAverageColor,
};

enum _EOverlayCalcMethod : int32_t {
    OverlayCalcMethod_Simple = 0,
    OverlayCalcMethod_Complex,
};

enum _EJobKind : int32_t {
    JobKind_UI = 0,
    JobKind_Preview,
    JobKind_DoCmd,
    JobKind_UndoCmd,
    JobKind_RedoCmd,
};

enum _EUIJob : int32_t {
    UIJob_Create = 0,
    UIJob_Show,
    UIJob_Hide,
    UIJob_ShowPrintPreviewColorInfo,
    UIJob_HidePrintPreviewColorInfo,
    UIJob_CreateAddColorInfo,
    UIJob_CreatePrintPreviewColorInfo,
    UIJob_CreateCut,
    UIJob_CreateMovePkg,
};

enum _EObjRenderMode : int32_t {
    ObjRenderMode_Bitmap = 0,
    ObjRenderMode_Vector,
    ObjRenderMode_TemporaryBitmap,
    ObjRenderMode_Annotation,
};

// The order differs from _EColorModel: RGB is 0 and LAB is 2 here, while LAB is 0 and RGB is 1
// there. Map between them by name.
enum _ERenderBufferType : int32_t {
    RenderBufferType_RGB = 0,
    RenderBufferType_XYZ,
    RenderBufferType_LAB,
    RenderBufferType_RGB24,
};

enum _ERenderUse : int32_t {
    RenderUse_Normal = 0,
    RenderUse_Preview,
    RenderUse_MultiColorwayDisplay,
};

enum _ERenderType : int32_t {
    RenderType_Start = 0,
    RenderType_Texture,
    RenderType_EditVector,
    RenderType_EditBitmap,
    RenderType_EditRender,
    RenderType_Blend,
    RenderType_Annotation,
    RenderType_GDI,
};

// A smaller number is a higher priority, so an ascending sort puts High first. No member is 0, so
// a zeroed field holds no named level, and the steps of 10 leave room for levels in between.
enum _EPriorityLevel : int32_t {
    PriorityLevel_High = 10,
    PriorityLevel_Medium = 20,
    PriorityLevel_Low = 30,
};

enum _EZooming : int32_t {
    Zooming_Cursor = 0,
    Zooming_Origin,
    Zooming_Center,
};

enum _EZoomMode : int32_t {
    ZoomMode_Zoom = 0,
    ZoomMode_Repeat,
    ZoomMode_RealSize,
};

enum _EPreviewInform : int32_t {
    PreviewInform_Init = 0,
    PreviewInform_Terminate,
    PreviewInform_Reset,
    PreviewInform_ReleasePattern,
    PreviewInform_Stop,
    PreviewInform_ShowWindow,
    PreviewInform_HideWindow,
    PreviewInform_DrawSrc,
    PreviewInform_DrawDst,
};

// The variants follow no common offset: MoreDest adds 2 to its zoom mode (Zoom1 2 to 4, AnyZoom 3
// to 5), but NoAdaptAddPatterns turns Repeat 1 into 6 and AnyZoom 3 into 7. Test for the members
// themselves, not for bits or differences.
enum _EPreviewMode : int32_t {
    PreviewMode_None = 0,
    PreviewMode_Repeat,
    PreviewMode_Zoom1,
    PreviewMode_AnyZoom,
    PreviewMode_Zoom1MoreDest,
    PreviewMode_AnyZoomMoreDest,
    PreviewMode_RepeatAndNoAdaptAddPatterns,
    PreviewMode_AnyZoomAndNoAdaptAddPatterns,
};

// Events travel between objects as these numbers, through InformObservers to InformedAction, so
// sender and receiver must be built with the same list. A member inserted in the middle renumbers
// all that follow it; adding at the end does not.
enum _EObserverEvent : int32_t {
    // Zero is a real event, not "none": a zeroed event variable reads as Destroy.
    // ReleaseObservedByID sends it, with null data and size 0, after it has let go of a matching
    // object, and a class's InformedAction compares with it to decide when to do so.
    ObserverEvent_Destroy = 0,
    ObserverEvent_ScreenSequenceChanged,
    ObserverEvent_MaskSequenceChanged,
    ObserverEvent_PackageSequenceChanged,
    ObserverEvent_BaseColorChanged,
    ObserverEvent_MarkAreaChanged,
    ObserverEvent_ProtectAreaChanged,
    ObserverEvent_AddScreen,
    ObserverEvent_RemoveScreen,
    ObserverEvent_CopyScreen,
    ObserverEvent_AddMask,
    ObserverEvent_RemoveMask,
    ObserverEvent_AddColorway,
    ObserverEvent_RemoveColorway,
    ObserverEvent_AddPicture,
    ObserverEvent_RemovePicture,
    ObserverEvent_AddPackage,
    ObserverEvent_RemovePackage,
    ObserverEvent_BlotchChanged,
    ObserverEvent_SendEventFromHandler,
    ObserverEvent_UndoRedoListChanged,
    ObserverEvent_MarkChanged,
    ObserverEvent_ProtectChanged,
    ObserverEvent_MarkColorChanged,
    ObserverEvent_ScreenNameChanged,
    ObserverEvent_MaskNameChanged,
    ObserverEvent_PictureNameChanged,
    ObserverEvent_PackageNameChanged,
    ObserverEvent_ColorwayNameChanged,
    ObserverEvent_CursorTypeChanged,
    ObserverEvent_CursorColorChanged,
    ObserverEvent_LineStyleChanged,
    ObserverEvent_ProgressInitialized,
    ObserverEvent_ProgressUpdated,
    ObserverEvent_ProgressTerminated,
    ObserverEvent_ProgressPreTerminated,
    ObserverEvent_AutoProgressing,
    ObserverEvent_CreateDestPattern,
    ObserverEvent_PatternLockChanged,
    ObserverEvent_ThreadTerminated,
    ObserverEvent_ShowPreview,
    ObserverEvent_ProgressError,
    ObserverEvent_ColorwayChanged,
    ObserverEvent_UpdatePreviewSlider,
    ObserverEvent_ResizePreview,
    ObserverEvent_ResetPreview,
    ObserverEvent_HidePreview,
    ObserverEvent_ColorInfoLoaded,
    ObserverEvent_ModelCompress,
    ObserverEvent_ModelOpacityChanged,
    ObserverEvent_BlendOpacityChanged,
    ObserverEvent_OutputParameterChanged,
    ObserverEvent_ToggleScreen,
    ObserverEvent_ToggleMask,
    ObserverEvent_TogglePicture,
    ObserverEvent_PatternChanged,
    ObserverEvent_MaskOverviewChanged,
    ObserverEvent_PreviewPartSelected,
    ObserverEvent_StartPreviewPartSelect,
    ObserverEvent_StartPreviewPartSet,
    ObserverEvent_SelectModel,
    ObserverEvent_CurrentPackageChanged,
    ObserverEvent_BeforeDocChanged,
    ObserverEvent_DocChanged,
    // This event has the value 64, so from here on an event no longer fits as one bit in a 64-bit
    // mask. A set of events needs a wider container.
    ObserverEvent_OverlayStructChanged,
    ObserverEvent_AddItemsToOverlayStruct,
    ObserverEvent_UpdatePreview,
    ObserverEvent_DropChanged,
    ObserverEvent_PictureEditColorChanged,
    ObserverEvent_ScreenEditColorChanged,
    ObserverEvent_MaskEditColorChanged,
    ObserverEvent_RawDataChanged,
    ObserverEvent_ColorInfoModeChanged,
    ObserverEvent_EyeDropperChanged,
    ObserverEvent_EyeDropperColorChanged,
    ObserverEvent_PreviewDisplayModeChanged,
    ObserverEvent_CursorChanged,
    ObserverEvent_ProtectMarkClipboardChanged,
    ObserverEvent_ProgressNrOfThreadsChanged,
    ObserverEvent_EditUpdateReady,
    ObserverEvent_EntireModel,
    ObserverEvent_RemoveAllTemporaryModels,
    ObserverEvent_ScreenShadingChanged,
    ObserverEvent_MultipleToggleModel,
    ObserverEvent_PreviewPartAborted,
    ObserverEvent_StartGlobalSelection,
    ObserverEvent_DisableEditPlugin,
    ObserverEvent_GlobalFetchingStatusChanged,
    ObserverEvent_ColorwayPropertyChanged,
    ObserverEvent_SPMNewColor,
    ObserverEvent_DisplayModeChanged,
    ObserverEvent_RubberStatusChanged,
    ObserverEvent_SetPatternToRenderPipeline,
    ObserverEvent_AnnotationStatusChanged,
    ObserverEvent_RegistrySettingsChanged,
    ObserverEvent_MultipleSelectModel,
    ObserverEvent_SaveCIStructs,
    ObserverEvent_LoadCIStructs,
    ObserverEvent_DestroyAdditionalPattern,
    ObserverEvent_UnitChanged,
    ObserverEvent_OverlayProtectionChanged,
    ObserverEvent_EyeDropperSelectionChanged,
    ObserverEvent_ColorModelChanged,
    ObserverEvent_PreChangePatternOfDocAndView,
    ObserverEvent_OpenColorwayView,
    ObserverEvent_BaseColorForColorwayNrChanged,
    ObserverEvent_ColorPickTargetChanged,
    ObserverEvent_ConfirmationSettingsChanged,
    ObserverEvent_ColorBookColorClicked,
    ObserverEvent_HalftoneXYZChanged,
    ObserverEvent_ColorSetChanged,
    ObserverEvent_ColorPickerLButtonUp,
    ObserverEvent_PreviewZoomChanged,
    ObserverEvent_MultipleBaseColorChanged,
    ObserverEvent_PackagePosChanged,
    ObserverEvent_NewColorSetCreated,
    ObserverEvent_ColorSetDeleted,
    ObserverEvent_ColorSetRenamed,
    ObserverEvent_ColorSetDuplicated,
    ObserverEvent_ColorSetImported,
    ObserverEvent_EngravingModeChanged,
    ObserverEvent_CWOnlineChanged,
    ObserverEvent_StartPaste,
    ObserverEvent_EndPaste,
    ObserverEvent_RemoveModel,
    ObserverEvent_RemoveTemporaryModel,
    ObserverEvent_MaskContentChanged,
    ObserverEvent_MaskContentEmpty,
    ObserverEvent_QuickMaskDisplayModeChanged,
    ObserverEvent_LastUsedPrinterChanged,
    ObserverEvent_ColorwaySequenceChanged,
    ObserverEvent_HotKeyPressed,
    // A separate event with the value 132. Code that compares the reason with
    // ObserverEvent_Destroy does not match it.
    ObserverEvent_ModelContainerDestroy,
    ObserverEvent_PrinterProfileChanged,
    ObserverEvent_StartReorgMemory,
    ObserverEvent_EndReorgMemory,
    ObserverEvent_PatternValidityChanged,
    // The highest event, 137, which makes 138 in all. The list has no end marker, so a table sized
    // by event has to be extended by hand when one is added.
    ObserverEvent_HiddenPatternReopened,
};

enum _EUndoMode : int32_t {
    UndoMode_None = 0,
    UndoMode_All,
};

enum _EQuickMaskDisplayMode : int32_t {
    QuickMaskDisplayMode_Contour = 0,
    QuickMaskDisplayMode_Bitmap,
};

// Only in the PXM library.
enum _EMattWhiteFactors : int32_t {
    UpperLCorr0 = 0,
    UpperLCorr1,
    UpperLCorr2,
    UpperCCorrWhite0,
    UpperCCorrWhite1,
    UpperCCorrWhite2,
    UpperLCorrWhite,
    LowerLCorr0,
    LowerLCorr1,
    LowerLCorr2,
    LowerCCorrWhite0,
    LowerCCorrWhite1,
    LowerCCorrWhite2,
    LowerLCorrWhite,
};

// ---- Smaller libraries only --------------------------------------------------------------------

// RegistryUnit library.
enum _ELengthUnit : int32_t {
    LengthUnit_Pixel = 0,
    LengthUnit_mm,
    LengthUnit_inch,
};

// RegistryUnit library.
enum _ECursorType : int32_t {
    CursorType_Arrow = 0,
    CursorType_Cross,
    CursorType_CrossHair,
    CursorType_CircleCross,
    CursorType_Shape,
};

// RegistryUnit library.
enum _ECursorColor : int32_t {
    CursorColor_Black = 0,
    CursorColor_White,
    CursorColor_Color,
};

// RegistryUnit library.
enum _ELineStyle : int32_t {
    LineStyle_Normal = 0,
    LineStyle_Stippled,
};

// RegistryUnit library.
enum _EColorModel : int32_t {
    ColorModel_LAB = 0,
    ColorModel_RGB,
    ColorModel_LCH,
};

// RegistryUnit library.
enum _EJoiningStatus : int32_t {
    JoiningStatus_None = 0,
    JoiningStatus_Black,
    JoiningStatus_White,
    JoiningStatus_Color,
};

// RegistryUnit library.
enum _EEditAlgorithm : int32_t {
    EditAlgorithm_DrawNone = -1,
    EditAlgorithm_DrawNormal = 0,
    EditAlgorithm_DrawFlat = 1,
    EditAlgorithm_Rubber = 2,
    EditAlgorithm_HModify = 3,
    EditAlgorithm_TransferTone = 4,
    EditAlgorithm_Smudge = 5,
    EditAlgorithm_Sharpen = 6,
    EditAlgorithm_Clone = 7,
    EditAlgorithm_Emboss = 8,
    EditAlgorithm_Sponge = 9,
    EditAlgorithm_Finger = 10,
    // The exclusive bound: valid algorithms run from 0 to 10, eleven in all. The values are
    // written out, so this one has to be raised by hand when an algorithm is added.
    EditAlgorithm_Last = 11,
};

// RegistryUnit library.
enum _EEditHModify : int32_t {
    EditHModity_Lighten = 0,
    EditHModity_Darken,
};

// RegistryUnit library.
enum _EEditTransferTone : int32_t {
    EditTransferTone_Copy = 0,
    EditTransferTone_Move,
};

// RegistryUnit library.
enum _EEditEmboss : int32_t {
    EditEmboss_Create = 0,
    EditEmboss_Lighten,
    EditEmboss_Darken,
};

// RegistryUnit library.
enum _EAirBrushMode : int32_t {
    AirBrushMode_Soft = 0,
    AirBrushMode_DottedSingleShade,
    AirBrushMode_DottedRandomShade,
    AirBrushMode_DottedCenterShade,
};

// LineWorks library.
enum _EShiftMode : int32_t {
    ShiftMode_8BitRight = 0,
    ShiftMode_8BitLeft,
};

// LineWorks library.
enum _EChannelSplitMode : int32_t {
    ChannelSplitMode_Red = 0,
    ChannelSplitMode_Green,
    ChannelSplitMode_Blue,
    ChannelSplitMode_Yellow,
    ChannelSplitMode_Magenta,
    ChannelSplitMode_Cyan,
    ChannelSplitMode_Black,
    ChannelSplitMode_Grey,
};
