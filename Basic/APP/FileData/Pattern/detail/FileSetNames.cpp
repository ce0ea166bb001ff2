// The names of a pattern's file set (see FileSetNames.h).
#include "Basic/APP/FileData/Pattern/detail/FileSetNames.h"

#include <cwctype>
#include <optional>

#include "Basic/APP/coreio/FileArchiver.h"
#include "platform/mfc/Exception.h"
#include "platform/utilities/Utilities.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace designdoc {

namespace {

char16_t LowerUnit(char16_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return unit;
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
}

}  // namespace

std::u16string_view FilePart(std::u16string_view path)
{
    size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

std::u16string TitleOf(std::u16string_view path)
{
    std::u16string title(FilePart(path));
    if (title.size() >= 4) {
        static constexpr char16_t kExtension[] = u".lyr";
        bool lyr = true;
        for (size_t i = 0; i < 4; ++i) {
            char16_t unit = title[title.size() - 4 + i];
            if (unit >= u'A' && unit <= u'Z')
                unit = static_cast<char16_t>(unit - u'A' + u'a');
            lyr = lyr && unit == kExtension[i];
        }
        if (lyr)
            title.resize(title.size() - 4);
    }
    return title;
}

bool SameNameIgnoringCase(BSTR a, BSTR b)
{
    if (!a || !b)
        return !a && !b;
    std::u16string_view left = com::BstrView(a);
    std::u16string_view right = com::BstrView(b);
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); ++i)
        if (LowerUnit(left[i]) != LowerUnit(right[i]))
            return false;
    return true;
}

void ReserveReadOnlyCompanions(std::u16string_view scratchDir, std::u16string_view mainName, COmbraBSTR& tmpName,
                               COmbraBSTR& tagName)
{
    // Only the file part loses its last four characters (its ".lyr"): a short file part must
    // not eat into the scratch directory.
    std::u16string_view part = FilePart(mainName);
    part = part.substr(0, part.size() > 4 ? part.size() - 4 : 0);
    COmbraBSTR base = MakeBstr(std::u16string(scratchDir) + std::u16string(part));
    bool madeFolders = false;
    for (;;) {
        std::u16string tmp = std::u16string(base.View()) + u".lyr.tmp";
        std::optional<std::string> path = win32::Utf16ToUtf8Strict(tmp);
        if (!path)
            AfxThrowFileException(CFileException::badPath);
        // Checking first and creating later would let two processes take one name: the
        // temporary file is created anew or the next name is tried.
        HANDLE file = ::CreateFile(path->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            tmpName = MakeBstr(tmp);
            tagName = MakeBstr(std::u16string(base.View()) + u".lyr.tag");
            return;
        }
        DWORD error = ::GetLastError();
        if (error == ERROR_PATH_NOT_FOUND && !madeFolders) {
            // The scratch directory is made on first use, as an archiver makes a file's folders.
            madeFolders = true;
            if (CFileArchiver::CreatePath(path->c_str()))
                continue;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                                  static_cast<LONG>(error), path->c_str());
        BSTR next = base.Detach();
        try {
            IncrementTailNumber(&next);
        } catch (...) {
            SysFreeString(next);
            throw;
        }
        base.Attach(next);
    }
}

}  // namespace designdoc
