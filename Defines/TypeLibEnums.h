// The enumerations of the shared type library: the common core that every full module library
// carries, the additions of single libraries, and those of the smaller libraries. Every
// enumeration is a 32-bit signed integer, members and values as the libraries declare them
// (names keep the libraries' own spellings). Unscoped, as in the libraries, so members are
// used by their bare names. Header-only constants; safe everywhere.
#pragma once

#include <cstdint>

// ---- Common core and the full-library additions ----------------------------------------------

// LineKit carries the same declaration under the same guard, so either header may come first.
#ifndef TARVO_EOPTIMIZEMODE_DEFINED
#define TARVO_EOPTIMIZEMODE_DEFINED
enum _EOptimizeMode : int32_t {
    OptimizeMode_None = 0,
    OptimizeMode_Joinings = 1,
    OptimizeMode_Complete = 2,
    OptimizeMode_UniColored = 3,
};
#endif

enum _ELineCompareMode : int32_t {
    ELineCompareMode_Identical = 0,
    ELineCompareMode_ContentIdentical = 1,
};

enum _EDropKind : int32_t {
    DropKind_None = 0,
    DropKind_Side = 1,
    DropKind_Head = 2,
};

enum _EHalftoneMode : int32_t {
    HalftoneMode_0 = 0,
    HalftoneMode_2 = 2,
    HalftoneMode_256 = 256,
    HalftoneMode_4096 = 4096,
};

enum _ECompressMode : int32_t {
    CompressMode_Default = 0,
    CompressMode_Compressed = 1,
    CompressMode_Expanded = 2,
};

// Only in the ImportKit library.
enum _EColorMode : int32_t {
    ColorMode_None = 0,
    ColorMode_Layer = 1,
    ColorMode_TrueColor = 2,
    ColorMode_XYZColor = 3,
    ColorMode_HighColor = 4,
    ColorMode_DefinedColor = 5,
    ColorMode_IndexColor = 6,
    ColorMode_GreyShade = 7,
    ColorMode_BiLevel = 8,
    ColorMode_LABColor = 9,
};

enum _EPatternAccess : int32_t {
    PatternAccess_Create = 0,
    PatternAccess_ReadWrite = 1,
    PatternAccess_Read = 2,
};

enum _ECreationMode : int32_t {
    CreationMode_None = 0,
    CreationMode_New = 1,
    CreationMode_Open = 2,
    CreationMode_Import = 3,
    CreationMode_Preview = 4,
    CreationMode_Clone = 5,
};

enum _ELoadModelMode : int32_t {
    LoadModelMode_NoLoad = 0,
    LoadModelMode_MatchToMemory = 1,
    LoadModelMode_Full = 2,
    LoadModelMode_Min = 3,
    LoadModelMode_NotLess = 4,
};

enum _EDisplayMode : int32_t {
    DisplayMode_Normal = 0,
    DisplayMode_Overlay = 1,
    DisplayMode_Density = 2,
    DisplayMode_Dotsize = 3,
    DisplayMode_Flat = 4,
};

enum _EReopenFileMode : int32_t {
    ReopenFileMode_FileClosed = 0,
    ReopenFileMode_ReopenAllowed = 1,
    ReopenFileMode_ReopenDenied = 2,
};

enum _EBufferMode : int32_t {
    BufferMode_VertLines_OrgLB = 0,
    BufferMode_HorizLines_OrgLB = 1,
    BufferMode_VertLines_OrgLT = 2,
    BufferMode_HorizLines_OrgLT = 3,
};

enum _EBufferApplyMode : int32_t {
    BufferApplyMode_Blend = 0,
    BufferApplyMode_BlendDensity = 1,
    BufferApplyMode_BlendDensityFlat = 2,
    BufferApplyMode_Darker = 3,
    BufferApplyMode_Lighter = 4,
    BufferApplyMode_2Level = 5,
    BufferApplyMode_Rubber = 6,
    BufferApplyMode_AlphaRubber = 7,
    BufferApplyMode_Smudge = 8,
    BufferApplyMode_Sharpen = 9,
    BufferApplyMode_TransferTone = 10,
    BufferApplyMode_Clone = 11,
    BufferApplyMode_Emboss = 12,
    BufferApplyMode_Sponge = 13,
    BufferApplyMode_Finger = 14,
    BufferApplyMode_RubberInverted = 15,
    BufferApplyMode_None = 16,
};

enum _EBufferApplyIteration : int32_t {
    BufferApplyIteration_First = 0,
    BufferApplyIteration_Middle = 1,
    BufferApplyIteration_Last = 2,
    BufferApplyIteration_Single = 3,
    BufferApplyIteration_PreUndo = 4,
};

enum _EDirection : int32_t {
    Direction_X = 0,
    Direction_Y = 1,
};

enum _ERoundMode : int32_t {
    RoundMode_None = 0,
    RoundMode_FP = 1,
    RoundMode_CenterFP = 2,
};

enum _EPolygonBorder : int32_t {
    PolygonBorder_Surround = 0,
    PolygonBorder_ExtendX = 1,
    PolygonBorder_ExtendY = 2,
    PolygonBorder_SurroundWithFrame = 3,
};

enum _FlipMode : int32_t {
    SFlipNone = 0,
    SFlipVertical = 1,
    SFlipHorizontal = 2,
    SFlipBoth = 3,
};

enum _EPolyHdlMode : int32_t {
    PolyHdlMode_Polygon = 0,
    PolyHdlMode_Rect = 1,
    PolyHdlMode_Circle = 2,
    PolyHdlMode_Line = 3,
    PolyHdlMode_CLine = 4,
};

enum _EQuickMaskStatus : int32_t {
    QuickMaskStatus_None = 0,
    QuickMaskStatus_Off = 1,
    QuickMaskStatus_On = 2,
};

enum _ESelectStatus : int32_t {
    SelectStatus_Off = 0,
    SelectStatus_On = 1,
    SelectStatus_Ignore = 2,
};

enum _EUpdateMode : int32_t {
    UpdateMode_None = 0,
    UpdateMode_All = 1,
    UpdateMode_Rect = 2,
};

enum _EPixmapType : int32_t {
    PixmapType_None = 0,
    PixmapType_L08Compressed = 1,
    PixmapType_L08Expanded = 2,
    PixmapType_L12Compressed = 3,
    PixmapType_L12Expanded = 4,
    PixmapType_TrCCompressed = 5,
    PixmapType_TrCExpanded = 6,
};

enum _EModelType : int32_t {
    ModelType_Screen = 0,
    ModelType_Mask = 1,
    ModelType_Picture = 2,
    ModelType_AlphaMask = 3,
    ModelType_TemporaryScreen = 4,
    ModelType_TemporaryMask = 5,
    ModelType_TemporaryPicture = 6,
    ModelType_TemporaryAlphaMask = 7,
    ModelType_EditProtectionMask = 8,
    ModelType_QuickMask = 9,
};

enum _EXXdoFlag : int32_t {
    XXdoFlag_None = 0,
    XXdoFlag_Undo = 1,
    XXdoFlag_Redo = 2,
};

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

enum _EPPStatus : int32_t {
    ePPCorrect = 0,
    ePPNotFound = 1,
    ePPDataMissmatch = 2,
};

// A bit set.
enum _EColorwayProperty : int32_t {
    CWP_None = 0,
    CWP_Prepainted = 1,
    CWP_Released = 2,
    CWP_Etch = 4,
    CWP_PrintBackground = 8,
};

enum _EColorwayStatus : int32_t {
    cInDevelopment = 0,
    cSampled = 1,
    cApproved = 2,
    cReleased = 3,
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
    DeviceEngraver = 1,
    DeviceExposer = 2,
};

enum _ScreenType : int32_t {
    ScreenFlat = 0,
    ScreenLack = 1,
    ScreenGalvano = 2,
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
    RST_TYPE_LAST = 9,
};

enum _RasterCorr : int32_t {
    RasterCorrNone = 0,
    RasterCorrRaster = 1,
};

enum _ERasterGraphMode : int32_t {
    RasterGraphMode_Normal = 0,
    RasterGraphMode_Spline = 1,
};

enum _EngraverMode : int32_t {
    ENGR_MODE_ZYLINDRISCH = 0,
    ENGR_MODE_SPIRAL = 1,
    ENGR_MODE_COMBINED = 2,
    ENGR_MODE_ZYLINDRISCH_INVERS = 3,
    ENGR_MODE_SPIRAL_INVERS = 4,
    ENGR_MODE_COMBINED_INVERS = 5,
    ENGR_MODE_LAST = 6,
};

enum _PlotterMode : int32_t {
    PLOT_MODE_ZYLINDRISCH = 0,
    PLOT_MODE_SPIRAL = 1,
    PLOT_MODE_ZYLINDRISCH_INVERS = 2,
    PLOT_MODE_SPIRAL_INVERS = 3,
    PLOT_MODE_LAST = 4,
};

enum _ESoftType : int32_t {
    SoftType_Linear = 0,
    SoftType_Sphere = 1,
    SoftType_SphereInvers = 2,
    SoftType_Cosinus = 3,
    SoftType_SoftCurve = 4,
};

enum _EBodyType : int32_t {
    BodyType_Box = 0,
    BodyType_Ellipse = 1,
};

enum _EPolygonMaskDirection : int32_t {
    PolygonMaskDirection_In = 0,
    PolygonMaskDirection_Out = 1,
    PolygonMaskDirection_Both = 2,
};

enum _EEyeDropperMode : int32_t {
    EyeDropperMode_None = 0,
    EyeDropperMode_ColorInfo = 1,
    EyeDropperMode_SingleColor = 2,
    EyeDropperMode_SingleAverageColor = 3,
    EyeDropperMode_LayerAverageColor = 4,
};

enum _EOverlayCalcMethod : int32_t {
    OverlayCalcMethod_Simple = 0,
    OverlayCalcMethod_Complex = 1,
};

enum _EJobKind : int32_t {
    JobKind_UI = 0,
    JobKind_Preview = 1,
    JobKind_DoCmd = 2,
    JobKind_UndoCmd = 3,
    JobKind_RedoCmd = 4,
};

enum _EUIJob : int32_t {
    UIJob_Create = 0,
    UIJob_Show = 1,
    UIJob_Hide = 2,
    UIJob_ShowPrintPreviewColorInfo = 3,
    UIJob_HidePrintPreviewColorInfo = 4,
    UIJob_CreateAddColorInfo = 5,
    UIJob_CreatePrintPreviewColorInfo = 6,
    UIJob_CreateCut = 7,
    UIJob_CreateMovePkg = 8,
};

enum _EObjRenderMode : int32_t {
    ObjRenderMode_Bitmap = 0,
    ObjRenderMode_Vector = 1,
    ObjRenderMode_TemporaryBitmap = 2,
    ObjRenderMode_Annotation = 3,
};

enum _ERenderBufferType : int32_t {
    RenderBufferType_RGB = 0,
    RenderBufferType_XYZ = 1,
    RenderBufferType_LAB = 2,
    RenderBufferType_RGB24 = 3,
};

enum _ERenderUse : int32_t {
    RenderUse_Normal = 0,
    RenderUse_Preview = 1,
    RenderUse_MultiColorwayDisplay = 2,
};

enum _ERenderType : int32_t {
    RenderType_Start = 0,
    RenderType_Texture = 1,
    RenderType_EditVector = 2,
    RenderType_EditBitmap = 3,
    RenderType_EditRender = 4,
    RenderType_Blend = 5,
    RenderType_Annotation = 6,
    RenderType_GDI = 7,
};

enum _EPriorityLevel : int32_t {
    PriorityLevel_High = 10,
    PriorityLevel_Medium = 20,
    PriorityLevel_Low = 30,
};

enum _EZooming : int32_t {
    Zooming_Cursor = 0,
    Zooming_Origin = 1,
    Zooming_Center = 2,
};

enum _EZoomMode : int32_t {
    ZoomMode_Zoom = 0,
    ZoomMode_Repeat = 1,
    ZoomMode_RealSize = 2,
};

enum _EPreviewInform : int32_t {
    PreviewInform_Init = 0,
    PreviewInform_Terminate = 1,
    PreviewInform_Reset = 2,
    PreviewInform_ReleasePattern = 3,
    PreviewInform_Stop = 4,
    PreviewInform_ShowWindow = 5,
    PreviewInform_HideWindow = 6,
    PreviewInform_DrawSrc = 7,
    PreviewInform_DrawDst = 8,
};

enum _EPreviewMode : int32_t {
    PreviewMode_None = 0,
    PreviewMode_Repeat = 1,
    PreviewMode_Zoom1 = 2,
    PreviewMode_AnyZoom = 3,
    PreviewMode_Zoom1MoreDest = 4,
    PreviewMode_AnyZoomMoreDest = 5,
    PreviewMode_RepeatAndNoAdaptAddPatterns = 6,
    PreviewMode_AnyZoomAndNoAdaptAddPatterns = 7,
};

enum _EObserverEvent : int32_t {
    ObserverEvent_Destroy = 0,
    ObserverEvent_ScreenSequenceChanged = 1,
    ObserverEvent_MaskSequenceChanged = 2,
    ObserverEvent_PackageSequenceChanged = 3,
    ObserverEvent_BaseColorChanged = 4,
    ObserverEvent_MarkAreaChanged = 5,
    ObserverEvent_ProtectAreaChanged = 6,
    ObserverEvent_AddScreen = 7,
    ObserverEvent_RemoveScreen = 8,
    ObserverEvent_CopyScreen = 9,
    ObserverEvent_AddMask = 10,
    ObserverEvent_RemoveMask = 11,
    ObserverEvent_AddColorway = 12,
    ObserverEvent_RemoveColorway = 13,
    ObserverEvent_AddPicture = 14,
    ObserverEvent_RemovePicture = 15,
    ObserverEvent_AddPackage = 16,
    ObserverEvent_RemovePackage = 17,
    ObserverEvent_BlotchChanged = 18,
    ObserverEvent_SendEventFromHandler = 19,
    ObserverEvent_UndoRedoListChanged = 20,
    ObserverEvent_MarkChanged = 21,
    ObserverEvent_ProtectChanged = 22,
    ObserverEvent_MarkColorChanged = 23,
    ObserverEvent_ScreenNameChanged = 24,
    ObserverEvent_MaskNameChanged = 25,
    ObserverEvent_PictureNameChanged = 26,
    ObserverEvent_PackageNameChanged = 27,
    ObserverEvent_ColorwayNameChanged = 28,
    ObserverEvent_CursorTypeChanged = 29,
    ObserverEvent_CursorColorChanged = 30,
    ObserverEvent_LineStyleChanged = 31,
    ObserverEvent_ProgressInitialized = 32,
    ObserverEvent_ProgressUpdated = 33,
    ObserverEvent_ProgressTerminated = 34,
    ObserverEvent_ProgressPreTerminated = 35,
    ObserverEvent_AutoProgressing = 36,
    ObserverEvent_CreateDestPattern = 37,
    ObserverEvent_PatternLockChanged = 38,
    ObserverEvent_ThreadTerminated = 39,
    ObserverEvent_ShowPreview = 40,
    ObserverEvent_ProgressError = 41,
    ObserverEvent_ColorwayChanged = 42,
    ObserverEvent_UpdatePreviewSlider = 43,
    ObserverEvent_ResizePreview = 44,
    ObserverEvent_ResetPreview = 45,
    ObserverEvent_HidePreview = 46,
    ObserverEvent_ColorInfoLoaded = 47,
    ObserverEvent_ModelCompress = 48,
    ObserverEvent_ModelOpacityChanged = 49,
    ObserverEvent_BlendOpacityChanged = 50,
    ObserverEvent_OutputParameterChanged = 51,
    ObserverEvent_ToggleScreen = 52,
    ObserverEvent_ToggleMask = 53,
    ObserverEvent_TogglePicture = 54,
    ObserverEvent_PatternChanged = 55,
    ObserverEvent_MaskOverviewChanged = 56,
    ObserverEvent_PreviewPartSelected = 57,
    ObserverEvent_StartPreviewPartSelect = 58,
    ObserverEvent_StartPreviewPartSet = 59,
    ObserverEvent_SelectModel = 60,
    ObserverEvent_CurrentPackageChanged = 61,
    ObserverEvent_BeforeDocChanged = 62,
    ObserverEvent_DocChanged = 63,
    ObserverEvent_OverlayStructChanged = 64,
    ObserverEvent_AddItemsToOverlayStruct = 65,
    ObserverEvent_UpdatePreview = 66,
    ObserverEvent_DropChanged = 67,
    ObserverEvent_PictureEditColorChanged = 68,
    ObserverEvent_ScreenEditColorChanged = 69,
    ObserverEvent_MaskEditColorChanged = 70,
    ObserverEvent_RawDataChanged = 71,
    ObserverEvent_ColorInfoModeChanged = 72,
    ObserverEvent_EyeDropperChanged = 73,
    ObserverEvent_EyeDropperColorChanged = 74,
    ObserverEvent_PreviewDisplayModeChanged = 75,
    ObserverEvent_CursorChanged = 76,
    ObserverEvent_ProtectMarkClipboardChanged = 77,
    ObserverEvent_ProgressNrOfThreadsChanged = 78,
    ObserverEvent_EditUpdateReady = 79,
    ObserverEvent_EntireModel = 80,
    ObserverEvent_RemoveAllTemporaryModels = 81,
    ObserverEvent_ScreenShadingChanged = 82,
    ObserverEvent_MultipleToggleModel = 83,
    ObserverEvent_PreviewPartAborted = 84,
    ObserverEvent_StartGlobalSelection = 85,
    ObserverEvent_DisableEditPlugin = 86,
    ObserverEvent_GlobalFetchingStatusChanged = 87,
    ObserverEvent_ColorwayPropertyChanged = 88,
    ObserverEvent_SPMNewColor = 89,
    ObserverEvent_DisplayModeChanged = 90,
    ObserverEvent_RubberStatusChanged = 91,
    ObserverEvent_SetPatternToRenderPipeline = 92,
    ObserverEvent_AnnotationStatusChanged = 93,
    ObserverEvent_RegistrySettingsChanged = 94,
    ObserverEvent_MultipleSelectModel = 95,
    ObserverEvent_SaveCIStructs = 96,
    ObserverEvent_LoadCIStructs = 97,
    ObserverEvent_DestroyAdditionalPattern = 98,
    ObserverEvent_UnitChanged = 99,
    ObserverEvent_OverlayProtectionChanged = 100,
    ObserverEvent_EyeDropperSelectionChanged = 101,
    ObserverEvent_ColorModelChanged = 102,
    ObserverEvent_PreChangePatternOfDocAndView = 103,
    ObserverEvent_OpenColorwayView = 104,
    ObserverEvent_BaseColorForColorwayNrChanged = 105,
    ObserverEvent_ColorPickTargetChanged = 106,
    ObserverEvent_ConfirmationSettingsChanged = 107,
    ObserverEvent_ColorBookColorClicked = 108,
    ObserverEvent_HalftoneXYZChanged = 109,
    ObserverEvent_ColorSetChanged = 110,
    ObserverEvent_ColorPickerLButtonUp = 111,
    ObserverEvent_PreviewZoomChanged = 112,
    ObserverEvent_MultipleBaseColorChanged = 113,
    ObserverEvent_PackagePosChanged = 114,
    ObserverEvent_NewColorSetCreated = 115,
    ObserverEvent_ColorSetDeleted = 116,
    ObserverEvent_ColorSetRenamed = 117,
    ObserverEvent_ColorSetDuplicated = 118,
    ObserverEvent_ColorSetImported = 119,
    ObserverEvent_EngravingModeChanged = 120,
    ObserverEvent_CWOnlineChanged = 121,
    ObserverEvent_StartPaste = 122,
    ObserverEvent_EndPaste = 123,
    ObserverEvent_RemoveModel = 124,
    ObserverEvent_RemoveTemporaryModel = 125,
    ObserverEvent_MaskContentChanged = 126,
    ObserverEvent_MaskContentEmpty = 127,
    ObserverEvent_QuickMaskDisplayModeChanged = 128,
    ObserverEvent_LastUsedPrinterChanged = 129,
    ObserverEvent_ColorwaySequenceChanged = 130,
    ObserverEvent_HotKeyPressed = 131,
    ObserverEvent_ModelContainerDestroy = 132,
    ObserverEvent_PrinterProfileChanged = 133,
    ObserverEvent_StartReorgMemory = 134,
    ObserverEvent_EndReorgMemory = 135,
    ObserverEvent_PatternValidityChanged = 136,
    ObserverEvent_HiddenPatternReopened = 137,
};

enum _EUndoMode : int32_t {
    UndoMode_None = 0,
    UndoMode_All = 1,
};

enum _EQuickMaskDisplayMode : int32_t {
    QuickMaskDisplayMode_Contour = 0,
    QuickMaskDisplayMode_Bitmap = 1,
};

// Only in the PXM library.
enum _EMattWhiteFactors : int32_t {
    UpperLCorr0 = 0,
    UpperLCorr1 = 1,
    UpperLCorr2 = 2,
    UpperCCorrWhite0 = 3,
    UpperCCorrWhite1 = 4,
    UpperCCorrWhite2 = 5,
    UpperLCorrWhite = 6,
    LowerLCorr0 = 7,
    LowerLCorr1 = 8,
    LowerLCorr2 = 9,
    LowerCCorrWhite0 = 10,
    LowerCCorrWhite1 = 11,
    LowerCCorrWhite2 = 12,
    LowerLCorrWhite = 13,
};

// ---- Smaller libraries only --------------------------------------------------------------------

// RegistryUnit library.
enum _ELengthUnit : int32_t {
    LengthUnit_Pixel = 0,
    LengthUnit_mm = 1,
    LengthUnit_inch = 2,
};

// RegistryUnit library.
enum _ECursorType : int32_t {
    CursorType_Arrow = 0,
    CursorType_Cross = 1,
    CursorType_CrossHair = 2,
    CursorType_CircleCross = 3,
    CursorType_Shape = 4,
};

// RegistryUnit library.
enum _ECursorColor : int32_t {
    CursorColor_Black = 0,
    CursorColor_White = 1,
    CursorColor_Color = 2,
};

// RegistryUnit library.
enum _ELineStyle : int32_t {
    LineStyle_Normal = 0,
    LineStyle_Stippled = 1,
};

// RegistryUnit library.
enum _EColorModel : int32_t {
    ColorModel_LAB = 0,
    ColorModel_RGB = 1,
    ColorModel_LCH = 2,
};

// RegistryUnit library.
enum _EJoiningStatus : int32_t {
    JoiningStatus_None = 0,
    JoiningStatus_Black = 1,
    JoiningStatus_White = 2,
    JoiningStatus_Color = 3,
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
    EditAlgorithm_Last = 11,
};

// RegistryUnit library.
enum _EEditHModify : int32_t {
    EditHModity_Lighten = 0,
    EditHModity_Darken = 1,
};

// RegistryUnit library.
enum _EEditTransferTone : int32_t {
    EditTransferTone_Copy = 0,
    EditTransferTone_Move = 1,
};

// RegistryUnit library.
enum _EEditEmboss : int32_t {
    EditEmboss_Create = 0,
    EditEmboss_Lighten = 1,
    EditEmboss_Darken = 2,
};

// RegistryUnit library.
enum _EAirBrushMode : int32_t {
    AirBrushMode_Soft = 0,
    AirBrushMode_DottedSingleShade = 1,
    AirBrushMode_DottedRandomShade = 2,
    AirBrushMode_DottedCenterShade = 3,
};

// LineWorks library.
enum _EShiftMode : int32_t {
    ShiftMode_8BitRight = 0,
    ShiftMode_8BitLeft = 1,
};

// LineWorks library.
enum _EChannelSplitMode : int32_t {
    ChannelSplitMode_Red = 0,
    ChannelSplitMode_Green = 1,
    ChannelSplitMode_Blue = 2,
    ChannelSplitMode_Yellow = 3,
    ChannelSplitMode_Magenta = 4,
    ChannelSplitMode_Cyan = 5,
    ChannelSplitMode_Black = 6,
    ChannelSplitMode_Grey = 7,
};
