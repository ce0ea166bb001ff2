// The pattern's file-name and record helpers (see PatternHelpers.h).
#include "Basic/APP/FileData/Pattern/detail/PatternHelpers.h"

#include <string>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Defines/AtlExt.h"
#include "Includes/OmbraException.h"
#include "platform/com/AtlBase.h"
#include "platform/mfc/Exception.h"
#include "platform/mfc/File.h"
#include "platform/utilities/Utilities.h"
#include "platform/win32/CodePage.h"

namespace designdoc {

namespace {

// The path in the file system's form; a path that does not convert is refused, never altered.
std::string FileSystemPath(const COmbraBSTR& path)
{
    std::optional<std::string> converted = win32::Utf16ToUtf8Strict(path.View());
    if (!converted)
        AfxThrowFileException(CFileException::badPath);
    return *converted;
}

}  // namespace

BSTR FindFreePatternName(BSTR name)
{
    COmbraBSTR taken;
    // Attach takes over the caller's string without a copy, so it is freed on every way out, also
    // when the path conversion throws.
    taken.Attach(name);
    COmbraBSTR candidate(taken);
    for (;;) {
        std::string probe = FileSystemPath(candidate) + ".lyr.tmp";
        if (!CFileArchiver::FileExists(probe.c_str()))
            return candidate.Detach();
        // IncrementTailNumber may replace the string behind the pointer, so candidate gives it up
        // first; otherwise both could free the same string.
        BSTR next = candidate.Detach();
        try {
            IncrementTailNumber(&next);
        } catch (...) {
            // At this point no object owns next, so it must be freed by hand before the exception
            // goes on.
            SysFreeString(next);
            throw;
        }
        candidate.Attach(next);
    }
}

BSTR MakeHiddenWorkName(BSTR path)
{
    COmbraBSTR taken;
    taken.Attach(path);
    COmbraBSTR hidden(taken);
    const std::u16string_view view = hidden.View();
    // Both separators end a folder: a path may have come from either side.
    size_t separator = view.find_last_of(u"\\/");
    // For C:\work\rose.lyr the last separator is at 7, so position is 8 and the result is
    // C:\work\~$rose.lyr. Without a separator the prefix goes to the front. The view must not be
    // used after the inserts, which may move the text.
    int position = separator == std::u16string_view::npos ? 0 : static_cast<int>(separator + 1);
    // Both inserts use the same position, so the second character goes in first and is pushed
    // right by the '~'.
    hidden.Insert(position, u'$');
    hidden.Insert(position, u'~');
    std::string fileName = FileSystemPath(hidden);
    // Remove throws for a missing file, so the usual case of no leftover work file is tested
    // first.
    if (CFileArchiver::FileExists(fileName.c_str()))
        CFile::Remove(fileName.c_str());
    return hidden.Detach();
}

void LookForEmbeddedProfile(ILyrEmbeddedProfile* profile, CBinFileArchiver* archiver)
{
    if (!profile || !archiver)
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    // The smart pointer releases the tag interface even when the search throws.
    CComPtr<ITagObject> tag;
    ThrowIfFailed(profile->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), profile);
    ThrowIfFailed(tag->LookFor_COM(archiver, FALSE), tag);
}

}  // namespace designdoc
