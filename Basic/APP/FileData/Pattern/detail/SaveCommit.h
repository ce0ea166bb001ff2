// The file operations of a pattern's save and of its recovery: the names of the side file and of
// the commit's marker, deletes and renames by the framework's names, the range copy of a main
// file's front into a new side file, the check that a side file is complete, and the numbered
// save-step seam.
//
// A save writes the whole new main file into the side file ("~$" + the main file's file part,
// beside it) and then commits over the three files in numbered steps. The marker "<tag file
// name>~" exists only while a commit that replaces the image data runs: it is the old tag file,
// moved aside before the side file replaces the main file. An open that finds the marker and no
// tag file finishes the commit when the side file is complete (OpenFile, write access).
//
// The seam: a test or helper program installs a hook (DesignDocSetSaveStepHook, exported by the
// module) that is called with the number of each step as the save reaches it, so that it can
// stop the process there. Without a hook the steps cost nothing. Stateless but for the hook;
// safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "Defines/AtlExt.h"
#include "Includes/DesignInfoItf.h"
#include "platform/mfc/Exception.h"

namespace designdoc {

// The numbered steps of a save, in the order a save reaches them.
enum SaveStep : int {
    kSaveStepSideFileWritten = 1,    // the side file is complete and flushed; nothing committed yet
    kSaveStepTagFileMarked = 2,      // the tag file was moved to its marker name
    kSaveStepMainFileReplaced = 3,   // the side file replaced the main file: the save counts
    kSaveStepTmpFileReset = 4,       // the temporary file was emptied (or kept)
    kSaveStepTagFileRenewed = 5,     // the marker is gone and the tag file is empty again
    kSaveStepMainFileReopened = 6,   // the commit is done
    kSaveStepOldTagFileDeleted = 7,  // save as: the old name's tag file is gone
    kSaveStepTmpFileMoved = 8,       // save as: the temporary file has the new name
    kSaveStepNewTagFileMade = 9,     // save as: the new name's tag file exists
    kSaveStepTagFileReplaced = 10,   // quick save: the fresh tag file replaced the old one
};

// The hook called at each step (null for none).
using SaveStepHook = void (*)(int step);
void SetSaveStepHook(SaveStepHook hook) noexcept;
void ReachSaveStep(int step) noexcept;

// The name in the file system's form; a name that does not convert raises CFileException
// (bad path).
std::string FileSystemName(const COmbraBSTR& name);

// "~$" in front of the file part of `mainName` (nothing is deleted).
COmbraBSTR SideFileName(const COmbraBSTR& mainName);
// The marker of an interrupted commit: the tag file name with "~" appended.
COmbraBSTR MarkerName(const COmbraBSTR& tagName);

bool FileExists(const COmbraBSTR& name);
// Deletes the file when it exists; a failure raises CFileException.
void DeleteIfExists(const COmbraBSTR& name);
// Renames `from` over `to` (replacing it) and flushes the folder; 0 or the Windows error.
// `acrossVolumes` lets a move to another file system copy the file.
DWORD ReplaceByRename(const COmbraBSTR& from, const COmbraBSTR& to, bool acrossVolumes = false);
// Copies the first `length` bytes of `source` into the new file `target`, flushed; a failure
// raises COmbraException 0x1043 (write) with the file exception cause.
void CopyFront(const COmbraBSTR& source, const COmbraBSTR& target, uint64_t length);
// Flushes a written file to disk; a failure raises COmbraException 0x1043.
void FlushFile(const COmbraBSTR& name);

// The whole-file replace of a named file through the platform's file-replace helper: the new
// content goes into a temporary beside the file (named by TemporaryName, made empty by the
// constructor), and Commit flushes it and renames it over the file. Ended without a successful
// Commit, the temporary goes and the file stays as it was. Raises COmbraException 0x1040 with
// the cause when the replace cannot start (a read-only file, a file another process holds).
class FileReplacement {
public:
    explicit FileReplacement(const COmbraBSTR& name);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    const COmbraBSTR& TemporaryName() const { return m_temporary; }
    // Raises COmbraException 0x1043 with the cause when the rename fails (the file stays).
    void Commit();

private:
    struct State;
    State* m_state;
    COmbraBSTR m_temporary;
};

// True when the file opens as a tagged file whose first record is a container header record and
// whose chain of records reaches the embedded profile's record. Never raises.
bool SideFileComplete(const COmbraBSTR& name, ILyrEmbeddedProfile* profile) noexcept;

// Runs a clean-up step on the way out of a failure; its own failure changes nothing then.
template <class Step>
void Quietly(Step&& step) noexcept
{
    try {
        step();
    } catch (COmbraException* e) {
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}

}  // namespace designdoc
