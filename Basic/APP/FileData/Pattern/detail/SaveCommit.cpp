// The file operations of a pattern's save and of its recovery (see SaveCommit.h).
#include "Basic/APP/FileData/Pattern/detail/SaveCommit.h"

#include <atomic>
#include <memory>
#include <optional>

#include "Basic/APP/FileData/Pattern/detail/FileSetNames.h"
#include "Basic/APP/FileData/Pattern/detail/PatternHelpers.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "platform/com/Unknown.h"
#include "platform/mfc/Exception.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/utilities/Utilities.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/RangeCopy.h"
#include "platform/win32/WinError.h"

namespace designdoc {

namespace {

// Atomic because the hook may be installed on one thread while another reaches a step.
std::atomic<SaveStepHook> g_hook{nullptr};

constexpr char kSource[] = "SaveCommit";

// The Windows error is turned into a file exception cause and the name becomes the
// language-independent text. The exception is thrown as a pointer, so whoever catches it must call
// Delete. The recorded line is the one in this helper, so callers are told apart by error number
// and name.
[[noreturn]] void RaiseFileError(int error, DWORD windowsError, const std::string& name)
{
    auto* e = new COmbraException(error, CFileException::OsErrorToException(static_cast<LONG>(windowsError)), kSource,
                                  __LINE__);
    e->SetLangIndepString(name.c_str());
    throw e;
}

}  // namespace

void SetSaveStepHook(SaveStepHook hook) noexcept
{
    g_hook.store(hook);
}

void ReachSaveStep(int step) noexcept
{
    // One load into a local: the pointer tested is the pointer called, even when another thread
    // clears the hook in between.
    if (SaveStepHook hook = g_hook.load())
        hook(step);
}

std::string FileSystemName(const COmbraBSTR& name)
{
    std::optional<std::string> converted = win32::Utf16ToUtf8Strict(name.View());
    if (!converted)
        AfxThrowFileException(CFileException::badPath);
    return *converted;
}

COmbraBSTR SideFileName(const COmbraBSTR& mainName)
{
    std::u16string_view view = mainName.View();
    std::u16string_view part = FilePart(view);
    // Cutting by length works because the file part is the tail of the name: "C:\d\a.lyr" gives
    // "C:\d\", then "~$" and "a.lyr" are added.
    std::u16string side(view.substr(0, view.size() - part.size()));
    side += u"~$";
    side += part;
    return MakeBstr(side);
}

COmbraBSTR MarkerName(const COmbraBSTR& tagName)
{
    return MakeBstr(std::u16string(tagName.View()) + u"~");
}

bool FileExists(const COmbraBSTR& name)
{
    // A null or empty name counts as no file and never reaches the conversion, which can raise.
    if (!name || name.Length() == 0)
        return false;
    return CFileArchiver::FileExists(FileSystemName(name).c_str());
}

void DeleteIfExists(const COmbraBSTR& name)
{
    if (!FileExists(name))
        return;
    std::string path = FileSystemName(name);
    if (!::DeleteFile(path.c_str())) {
        DWORD error = ::GetLastError();
        // The file may vanish between the check and the delete. Both codes then mean that the
        // wanted state is already reached.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                                  static_cast<LONG>(error), path.c_str());
    }
}

DWORD ReplaceByRename(const COmbraBSTR& from, const COmbraBSTR& to, bool acrossVolumes)
{
    std::string source = FileSystemName(from);
    std::string target = FileSystemName(to);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
    // and a delete, which is not one atomic step.
    DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH | (acrossVolumes ? MOVEFILE_COPY_ALLOWED : 0u);
    if (::MoveFileEx(source.c_str(), target.c_str(), flags))
        return 0;
    DWORD error = ::GetLastError();
    // Zero means success to the caller, so a failure that left no error code must still return
    // something else.
    return error ? error : ERROR_GEN_FAILURE;
}

void CopyFront(const COmbraBSTR& source, const COmbraBSTR& target, uint64_t length)
{
    std::string from = FileSystemName(source);
    std::string to = FileSystemName(target);
    win32::HostPath fromHost = win32::ToHostPath(from);
    win32::HostPath toHost = win32::ToHostPath(to);
    if (!fromHost)
        RaiseFileError(COREIO_E_WRITE, fromHost.error, from);
    if (!toHost)
        RaiseFileError(COREIO_E_WRITE, toHost.error, to);
    // A failed copy is reported under the target's name, whichever of the two files caused it.
    if (DWORD error = win32::CopyFileRange(fromHost.path, toHost.path, length))
        RaiseFileError(COREIO_E_WRITE, error, to);
}

void FlushFile(const COmbraBSTR& name)
{
    std::string path = FileSystemName(name);
    win32::HostPath host = win32::ToHostPath(path);
    if (!host)
        RaiseFileError(COREIO_E_WRITE, host.error, path);
    if (DWORD error = win32::FlushFileData(host.path))
        RaiseFileError(COREIO_E_WRITE, error, path);
}

struct FileReplacement::State {
    std::unique_ptr<win32::AtomicReplace> replace;
};

FileReplacement::FileReplacement(const COmbraBSTR& name) : m_state(new State)
{
    try {
        std::string path = FileSystemName(name);
        win32::HostPath host = win32::ToHostPath(path);
        if (!host)
            RaiseFileError(COREIO_E_OPEN, host.error, path);
        // A failed start is held in the object and not thrown, so Error() has to be asked before
        // the temporary's name is used.
        m_state->replace =
            std::make_unique<win32::AtomicReplace>(host.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL);
        if (DWORD error = m_state->replace->Error())
            RaiseFileError(COREIO_E_OPEN, error, path);
        // The temporary's name as the framework spells it: beside the file.
        std::u16string_view view = name.View();
        // Only the file name is taken from the host path; the folder keeps the caller's spelling.
        // For "C:\d\a.tag" and a temporary called "x" the result is "C:\d\x".
        std::u16string temporary(view.substr(0, view.size() - FilePart(view).size()));
        temporary += win32::Utf8ToUtf16(m_state->replace->Temporary().filename().string());
        m_temporary = MakeBstr(temporary);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the raw pointer is freed here.
        delete m_state;
        throw;
    }
}

FileReplacement::~FileReplacement()
{
    // State is complete only in this source file, so the delete has to stay here and not move to
    // the header.
    delete m_state;
}

void FileReplacement::Commit()
{
    // The error carries the temporary's name, the only one this object keeps.
    if (DWORD error = m_state->replace->Commit())
        RaiseFileError(COREIO_E_WRITE, error, FileSystemName(m_temporary));
}

bool SideFileComplete(const COmbraBSTR& name, ILyrEmbeddedProfile* profile) noexcept
{
    try {
        if (!FileExists(name))
            return false;
        CHeaderBinFileArchiver side;
        side.Open(FileSystemName(name).c_str(), FileService_File64,
                  CFileArchiver::kModeRead | CFileArchiver::kShareDenyWrite);
        bool complete = false;
        // The two extra bytes are the main ID read below: with the first tag at 112, the file
        // needs at least 114 bytes.
        if (side.GetLength() >= side.GetOffsetToFirstTag() + 2) {
            side.Seek(side.GetOffsetToFirstTag(), 0);
            int16_t mainId = 0;
            side.LoadValue(mainId);
            if (mainId == 0x4208) {
                // Its return without an exception is the proof of completeness; a raised exception
                // ends in the handlers below and gives false.
                LookForEmbeddedProfile(profile, &side);
                complete = true;
            }
        }
        // Closed before the result is returned, so a failure to close also counts as incomplete.
        side.Close();
        return complete;
    } catch (COmbraException* e) {
        // Exceptions thrown by pointer must be deleted by the catcher; the catch-all alone would
        // leak them.
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

}  // namespace designdoc

// The save-step seam's installer, for test and helper programs that load the module.
extern "C" __attribute__((visibility("default"))) void DesignDocSetSaveStepHook(void (*hook)(int step))
{
    // C linkage and default visibility let a program find this function by its plain name with
    // dlsym, so renaming it breaks those callers at run time and not at build time.
    designdoc::SetSaveStepHook(hook);
}
