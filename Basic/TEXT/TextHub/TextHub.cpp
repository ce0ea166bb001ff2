// The TextHub module: the class TextManager, its registration, its type library, its string
// table (100 the project's name, 102-104 the brand codes of the extended error text) and the
// start of the language resources.
#include "Basic/TEXT/TextHub/TextManager.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "platform/com/AtlCom.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"
#include "platform/texts/TextLibraries.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TextManager, CTextManager)
END_OBJECT_MAP()

OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_TextHub)

namespace {

constexpr AFX_STRING_RESOURCE kStrings[] = {
    {100, "TextHub"},
    {102, "TRV"},
    {103, "TVD"},
    {104, "DOR"},
};

struct TextHubStart {
    TextHubStart()
    {
        AfxRegisterStringTable(AfxGetStaticModuleState()->m_hCurrentInstanceHandle, MAKELANGID(LANG_ENGLISH, 1),
                               kStrings, std::size(kStrings));
        InitBaseLanguageExtDll();
    }
    ~TextHubStart() { AfxUnregisterStringTables(AfxGetStaticModuleState()->m_hCurrentInstanceHandle); }
} textHubStart;

}  // namespace
