// The interface ids of the shared type library and of the host's services: the one table of
// interface GUIDs. No other file writes an interface GUID; an interface declaration takes its id
// from here by name:
//
//     struct ITDError : public IUnknown { ... };
//     DEFINE_INTERFACE_IID(ITDError, IIDTEXT_ITDError)
//
// which defines IID_ITDError and com::IidOf<ITDError>() where the interface is declared (the
// proxy generator finds the interface by that line). IIDTEXT_<name> is the id's text form;
// kOmbraInterfaceIids lists every id with its interface name, for look-ups and checks.
// Header-only constants; safe everywhere.
#pragma once

#include <string_view>

#include "platform/com/Guid.h"

// The interfaces of the module type libraries, X(name, IID text). IEndRenderer derives from
// IRenderer, IImageModelExt from IImageModel and IVectorObj from IPlugIn; the others from
// IUnknown.
#define OMBRA_TYPELIB_INTERFACES(X) \
    X(IArea, "A44DFCF2-8094-4EAE-9668-E2DCC586D023") \
    X(IAutoCutTag, "D9D052A3-4054-4434-BBF5-22085A7CA476") \
    X(IAutoPolygonHandler, "44C3AAD0-C2C4-4346-BBA3-E434A8E29423") \
    X(IBaseColor, "3C2DD1E3-F246-4997-BFC8-FC742CF8D10E") \
    X(IBlendPreprocessor, "1199CF96-8DDE-46D2-9991-9858F2A702AB") \
    X(ICOMHalftone, "9B7AD828-2C9A-49DF-86E2-E68D22C85EDA") \
    X(ICOMOverlay, "37882E88-E9B2-41D7-B274-DA50FFEFEB0C") \
    X(ICOMPXMFactory, "8FBA0FFE-4007-4CF9-9975-0402ECE4F970") \
    X(ICOMSimulation, "5111D123-E04B-4C3A-A955-DB336B3098AE") \
    X(IChannelSplitter, "863CC5A5-E595-4EDD-B8CF-3AAA6CAC909A") \
    X(IColorInfo, "7BFDC039-D164-4EB8-BC1D-580B135476B6") \
    X(IColorwayColor, "DDCB234C-F26A-41F1-ADE2-84E3BE661568") \
    X(IColorwayHeader, "61505D5D-E133-4BC1-A6C9-10AF8CADA5CF") \
    X(ICommandMgrForVecObjs, "FB40B241-9BC8-4CD6-9788-0EF008A62DE8") \
    X(IComments, "B9BB9469-B4AC-46B3-ACCB-8D4BC86E7457") \
    X(ICoordPair, "6005B018-D875-4651-B707-D0A444BDA660") \
    X(ICoordPolygon, "6B4E0D5D-1924-44F8-BB17-7562D412A5AB") \
    X(ICoordPool, "B5E9CA79-1C7E-4534-9804-035929500BB8") \
    X(ICoordinate, "DBEE4A78-0C0D-45A3-B689-C8992CE8B239") \
    X(IDIBVisualize, "172EEDD0-A505-462A-A720-8629A4B5DDC3") \
    X(IDeviceSettings, "3B0D489F-BECA-4D32-AD85-07409B629FCC") \
    X(IEditBasicDialog, "09A80591-4719-470D-8E44-6605A7DB4CE5") \
    X(IEditBasicModule, "314194CF-F51E-4A1C-9784-535C7DC2AA0F") \
    X(IEditSettings, "0D230503-0FDD-4255-9503-C23288349F26") \
    X(IEndRenderer, "BBCF10FE-1DFF-48CD-BE2F-6EE2E3B43B32") \
    X(IEngraveOutputParamReg, "F7E2B563-0A5C-4D5A-A64D-21D2CF15BB62") \
    X(IEventHandler, "D9828E8F-5D1F-42BD-8449-382361816CE2") \
    X(IExposeOutputParamReg, "D5839095-63FB-45B9-BB40-138C7703F82B") \
    X(IExtendedPrinterSettings, "4717FCA1-896F-4545-8534-06147D427DEB") \
    X(IFinalDestroy, "4F574E59-342B-4A7A-9E82-A0050FDA8F41") \
    X(IGeneralSettings, "514E0F2F-DDF1-4843-96A3-D94744551757") \
    X(IHistogramAnalyzer, "E4345EA9-EEDF-48B1-9AA2-1E53D5A06AB8") \
    X(IImageModel, "FD91567F-0355-489B-8276-448E46082F14") \
    X(IImageModelContainer, "150D15CD-DA16-4974-A375-6544485A58C5") \
    X(IImageModelContainerHeader, "A9E06AEB-15DE-4E9D-9A67-A58F26DE07EE") \
    X(IImageModelExt, "D22C945D-EE22-41CD-8B30-05FABA5095C3") \
    X(IImportFilter, "C45F1160-D354-4EFE-BA98-CC11DB141597") \
    X(IImportFilterDesc, "5E83DBA6-577F-471C-B763-E235A54BAC1A") \
    X(IImportFilterOmbra, "50C15B48-B543-4682-8F6A-5C8EE1C086E3") \
    X(ILineApplier, "4D31CEBF-1281-4375-B2EE-F521D983CC73") \
    X(ILineCopier, "E79F1109-A670-4F57-8B2C-7E047CF1F90E") \
    X(ILineData, "06F8D704-E6A7-471A-B0A8-E3EE9B879F0B") \
    X(ILineSetter, "F0F4AF5C-2BBB-4F5A-8129-7C32DA0E323B") \
    X(ILineShifter, "957AD345-EC01-4EB7-B1D4-98580A275F60") \
    X(ILineStepper, "D615861F-4923-43C8-8640-BB36DE4712B9") \
    X(ILockStatus, "2831360D-B455-45E9-963D-1898E9CE690D") \
    X(ILutApplierLUT, "FBBE9671-8C76-429E-9B78-9B49A1AEE5FD") \
    X(ILutApplierLUTToLUT, "A945F2F4-576B-45FA-8ADE-9FDFBC37F5C6") \
    X(ILutApplierTrcToLUT, "0F87C232-7612-42A6-9B4D-BAD1D5B1A4A2") \
    X(ILyrEmbeddedObjList, "2C99480D-74ED-4A7B-865F-51C22AC6CB1C") \
    X(ILyrEmbeddedObject, "CE2B80E7-4530-4689-AD5D-3EAAFCF703C5") \
    X(ILyrEmbeddedProfile, "98F97ED0-6C8A-491C-8B18-CBF1C286140E") \
    X(IMaskInfo, "7072215C-593F-4432-AAEF-329407124551") \
    X(IMaskInfoHeader, "B241C81D-7831-4D10-9764-72C1C78D7C85") \
    X(IMeasureHandler, "B8AF3A06-6692-4C25-85A0-E4E10407C6AE") \
    X(IMeasureHandlerSink, "233F9EDD-B9F2-4E52-9AFF-846E59112D61") \
    X(IMemMappedFile, "934C1766-E03B-44C9-A5E2-6290FEEC7B62") \
    X(IMemMgr, "F350C5FF-52B1-41AE-BFDE-E3D9AE079FA4") \
    X(IMemObject, "C2AD6BEB-AAA3-4826-AFF5-2AC3DA9AB9B6") \
    X(IMemorySettings, "8C7ADA23-811E-4E7D-9CBD-94FB4752653C") \
    X(IObserverSink, "C79B7858-EBD2-4C3F-9420-D1783DA9441C") \
    X(IObserving, "DE8A87C3-0942-49CB-8727-FF50239FDA5E") \
    X(IOmbraCreate, "A4642B5A-C8ED-40F8-BE03-85E22840BB14") \
    X(IOmbraView, "EE840619-9E37-41DA-AEE8-5F426C6B3D5C") \
    X(IOutputParam, "72D37F76-6409-4ACB-883F-0936D986EFFC") \
    X(IOverview, "4B633FD2-6747-45A0-BEFF-8E022E2DB7AC") \
    X(IPaintCursorMgr, "69F44B91-3657-4D6E-9192-46BFB9D52CD1") \
    X(IPattern, "E7D45C57-B675-4D80-B738-19942F0B9FC9") \
    X(IPatternCmds, "A4B17F4D-761B-46B3-BA5F-6421FA247A3B") \
    X(IPatternProxy, "6C76A09A-C48F-4A5B-9A16-515469F6C48D") \
    X(IPlotOutputParamReg, "27C60312-4881-4CD9-B950-CF9D9A6CC9A3") \
    X(IPlugIn, "03CF08BE-8EC6-4B9A-AF0B-B910314780BE") \
    X(IPlugInSettings, "AFD47516-EDE1-4A14-9794-0E165C1BE5F4") \
    X(IPolygonHandler, "216ABF55-FC72-440D-8BD2-66E96F1954DB") \
    X(IPolygonHandlerSink, "AFB8EAD2-0B4A-4A78-92D7-BB09A715F5F1") \
    X(IPolygonTag, "B8218D87-7628-44E7-8BA3-CE4412296834") \
    X(IQueryLine, "C4E70696-C1F1-4C72-AFC3-07FDD6870DF7") \
    X(IQuickMaskMgr, "129EA3EF-063D-4155-BB41-F5E77AE295CD") \
    X(IRawData, "642D76B1-A913-4A11-9533-FAF755BDAA27") \
    X(IRenderPipeline, "54FC2F2C-70B5-4966-99D0-19F89D7AD709") \
    X(IRenderer, "6C90F60B-287C-4F02-8B09-F062B15B2559") \
    X(IRenderingObj, "466805F1-06AD-48D3-953A-77E7178B12FD") \
    X(IRepeater, "306EB120-86C4-4349-8BE6-238097EC67E7") \
    X(IScreenInfo, "1E6297DB-DACE-4B61-B6B9-902D0F2F45D3") \
    X(IScreenInfoHeader, "9827EED6-D544-403D-A78D-74EB24EF9ACC") \
    X(ITDError, "E1FEF752-2D06-4BB4-A747-1D3EECA7F8E5") \
    X(ITRCHistogramAnalyzer, "226910F7-E22F-4209-9A8E-A97A6487E281") \
    X(ITagObject, "6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E") \
    X(ITextManager, "84245413-42DA-45CD-BF15-C28ECD9BB596") \
    X(IUndoRedoStorage, "91BD13E3-556D-41F5-853E-DB65F2679780") \
    X(IVectorObj, "D5E58BBD-A7FC-4596-A65C-B77E8B4366CC") \
    X(IVectorObjList, "0D9CC1B1-D9AA-42C8-A4FA-801862DF8201") \
    X(IViewWnd, "CCCEEB1A-177A-40A4-BBC2-32D72F81CDDE") \
    X(IVisualize, "6F583255-796F-4686-A484-D3B9D53A8916")

// The services the host registers with the service locator that the type libraries do not hold
// (those that they hold are in the list above), X(name, IID text). IOmbraModule, the module
// object that IModuleMgr hands out, is the host's too; its id is this system's own choice,
// as are those of IPlugInMgr, the plug-in manager it hands out, and of ISimpleZoneMover, the
// drawing tools' image zone.
#define OMBRA_HOST_INTERFACES(X) \
    X(IObserver, "CCD92548-EB9C-4F9D-9730-4CB2CB2DB93A") \
    X(ILogger, "82FE18F8-27F9-4BB5-B3D3-29328EC84714") \
    X(IModuleMgr, "EB3FFC67-42F3-4A7A-AB7A-B12CCCF5E6E4") \
    X(IOmbraModule, "91DC293D-68EE-4478-A87A-520822D0D04F") \
    X(IPlugInMgr, "C9495315-675C-4027-BAFE-5044CBBAA264") \
    X(IColorPicker, "9A6AF2EB-D2EF-4DBF-A0F0-CD69C37E5C72") \
    X(ISpectroPhotoMeter, "DF7F5327-F66B-46C6-9DB4-4ACCFC6F7447") \
    X(IProgress, "00DA49FB-BFFF-4725-9767-399109EE85B7") \
    X(IFontManager, "1F63E9DB-42C7-4786-91F5-B73049146B3E") \
    X(ITimeRegistration, "CF38FEA2-B0CB-4EB6-BF17-D3594638EC99") \
    X(ITrash, "8D45DD07-829F-449D-A727-18DD5CE98573") \
    X(IProtectMarkClipboard, "1DB7D16C-5B5B-416A-A869-0AC760A6CB1D") \
    X(IColorClipboard, "1B50A83F-2EC2-49F2-B068-70866CEE286A") \
    X(IColorViewManager, "702B0400-7BD4-4C8C-B481-4A1A8FAD478E") \
    X(IColorSet, "9A9521D6-8EEC-40E4-BFE9-0E472E6EB515") \
    X(ICalibrator, "3B6ED36F-FE10-4448-8084-15C1590EAB38") \
    X(IPlugInRegistrar, "48A215E8-6C13-4727-80A8-0F255A00F76B") \
    X(ISimpleZoneMover, "8DC9D8DE-C9CB-4E6F-82B3-B30688D26CD4")

// Framework interfaces that no type library holds, X(name, IID text).
#define OMBRA_FRAMEWORK_INTERFACES(X) \
    X(ILineFlipper, "BF360F83-0B37-4313-A7D6-2C3B26DB4A97") \
    X(IModelLoadProgress, "32DE419A-F52B-439D-A009-F17475D07165") \
    X(IMemMgrSync, "29387332-5DBE-4609-8F6A-3F20D2EC99AB")

#define OMBRA_DEFINE_IID_TEXT(name, text) inline constexpr std::string_view IIDTEXT_##name = text;
OMBRA_TYPELIB_INTERFACES(OMBRA_DEFINE_IID_TEXT)
OMBRA_HOST_INTERFACES(OMBRA_DEFINE_IID_TEXT)
OMBRA_FRAMEWORK_INTERFACES(OMBRA_DEFINE_IID_TEXT)
#undef OMBRA_DEFINE_IID_TEXT

// One interface of the table: its name as declared and its id.
struct OmbraInterfaceIid {
    const char* name;
    GUID iid;
};

#define OMBRA_IID_ENTRY(name, text) OmbraInterfaceIid{#name, ::com::GuidFromText(text)},
inline constexpr OmbraInterfaceIid kOmbraInterfaceIids[] = {
    OMBRA_TYPELIB_INTERFACES(OMBRA_IID_ENTRY)
    OMBRA_HOST_INTERFACES(OMBRA_IID_ENTRY)
    OMBRA_FRAMEWORK_INTERFACES(OMBRA_IID_ENTRY)
};
#undef OMBRA_IID_ENTRY
