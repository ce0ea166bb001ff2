// The library's strings.
#include <iterator>

#include "Station/hwconf32/detail/Sheet.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"

namespace {

const AFX_STRING_RESOURCE kStrings[] = {
    {hwconf32::kStringSheetCaption, "Tarvo Quenlar Device settings"},
    {hwconf32::kStringNumber, "Number"},
    {hwconf32::kStringSpeed, "Speed"},
    {hwconf32::kStringMoves, "Moves"},
    {hwconf32::kStringFrequence, "Frequence"},
    {hwconf32::kStringEmulationIs, "Emulation is:"},
};

HINSTANCE Module() { return AfxGetStaticModuleState()->m_hCurrentInstanceHandle; }

}  // namespace

namespace hwconf32 {

void RegisterLibraryStrings()
{
    AfxRegisterStringTable(Module(), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), kStrings, std::size(kStrings));
}

CString LibraryString(UINT id)
{
    // The strings are there before the library starts, for pages made by a test.
    static const bool registered = (RegisterLibraryStrings(), true);
    (void)registered;
    LPCSTR text = AfxFindString(Module(), id);
    return text != nullptr ? CString(text) : CString();
}

}  // namespace hwconf32
