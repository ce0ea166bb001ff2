// The type libraries of the framework's COM modules: one row per module with its library name,
// LIBID and description. Every library has version 1.0, locale 0x409 (1033) and system kind
// win32. No binary type library is built: a module's library exists as these headers and as its
// registration (TypeLibRegistration.h). The vector object list module (ShapeListUnit) carries
// none. Header-only constants; safe everywhere.
#pragma once

#include <string_view>

#include "platform/com/Guid.h"
#include "platform/win32/WinTypes.h"

inline constexpr WORD kOmbraTypeLibMajorVersion = 1;
inline constexpr WORD kOmbraTypeLibMinorVersion = 0;
inline constexpr DWORD kOmbraTypeLibLocale = 0x409;

// X(module, library name, LIBID text, description).
#define OMBRA_TYPE_LIBRARIES(X) \
    X(ImportKit, IMPORTKITLib, "C54CB8DC-3424-48C1-8BE7-61E7F2D7587A", "ImportKit 1.0 Type Library") \
    X(DesignDocUnit, DESIGNDOCUNITLib, "F90957D0-C70C-4C1E-84F2-E8C0475A3739", "DesignDocUnit 1.0 Type Library") \
    X(Model, MODELLib, "F5815F74-7B54-4B3F-BD6A-1FD195E3864C", "Model 1.0 Type Library") \
    X(LineWorks, LINEWORKSLib, "75D353B4-EB71-4DCA-9F68-6586EDFAB75D", "LineWorks 1.0 Type Library") \
    X(ScreenInfoUnit, SCREENINFOUNITLib, "09A73EAF-86C2-42CC-9B4F-9688F35D6D40", "ScreenInfoUnit 1.0 Type Library") \
    X(RegistryUnit, REGISTRYUNITLib, "7551CFC2-40A8-4294-A0FB-68DFFCF0D1F6", "RegistryUnit 1.0 Type Library") \
    X(CoordUnit, COORDUNITLib, "77C641F4-D5AC-4864-AA3A-99A515FB554F", "CoordUnit 1.0 Type Library") \
    X(DesignInfoUnit, DESIGNINFOUNITLib, "066DC274-27C4-4A6C-9ABA-FB834D2836E1", "DesignInfoUnit 1.0 Type Library") \
    X(ColorInfoUnit, COLORINFOUNITLib, "A1DB80DA-24BE-4907-9FE6-5BECAAC34322", "ColorInfoUnit 1.0 Type Library") \
    X(Lines, LINESLib, "5E7F7FCB-469A-4983-B7B8-A02B49BC5A60", "Lines 1.0 Type Library") \
    X(ColorwayUnit, COLORWAYUNITLib, "4090C629-5EE9-4FBC-B0C6-630B242C82DA", "ColorwayUnit 1.0 Type Library") \
    X(PXM, PXMLib, "96971AAA-D889-42CA-AF3B-26D067E826AF", "PXM 1.0 Type Library") \
    X(OutputParamUnit, OUTPUTPARAMUNITLib, "28D034D5-4551-4117-A750-B6DD3B244CFB", "OutputParamUnit 1.0 Type Library") \
    X(RawDataUnit, RAWDATAUNITLib, "53C77049-0000-4C92-BDAC-C34663383933", "RawDataUnit 1.0 Type Library") \
    X(TextHub, TEXTHUBLib, "BEF742CB-D869-49E5-851F-216F2215ACD2", "TextHub 1.0 Type Library") \
    X(MemoryHub, MEMORYHUBLib, "5160977F-DE02-4E1E-A137-D709FAC57409", "MemoryHub 1.0 Type Library")

// One module's library. `libid` is the LIBID_<library name> constant.
struct OmbraTypeLib {
    const char* module;
    const char* name;
    const GUID* libid;
    const char* description;
};

// LIBID_<library name> (LIBID_IMPORTKITLib, ...) and TypeLib_<module> (TypeLib_ImportKit, ...),
// the row a module hands to its registration.
#define OMBRA_DEFINE_TYPE_LIBRARY(module, name, text, description) \
    DEFINE_GUID_TEXT(LIBID_##name, text);                          \
    inline constexpr OmbraTypeLib TypeLib_##module{#module, #name, &LIBID_##name, description};
OMBRA_TYPE_LIBRARIES(OMBRA_DEFINE_TYPE_LIBRARY)
#undef OMBRA_DEFINE_TYPE_LIBRARY

#define OMBRA_TYPE_LIBRARY_ENTRY(module, name, text, description) TypeLib_##module,
inline constexpr OmbraTypeLib kOmbraTypeLibs[] = {OMBRA_TYPE_LIBRARIES(OMBRA_TYPE_LIBRARY_ENTRY)};
#undef OMBRA_TYPE_LIBRARY_ENTRY
