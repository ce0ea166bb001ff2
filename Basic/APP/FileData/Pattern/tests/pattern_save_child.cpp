// pattern_save_child: the helper program of the killed-save tests, started by fork and exec so
// that it begins with a single thread. In the data root it inherits ($TARVO_HOME, the current
// directory) it opens a design read-write as a host does, makes the edits its command line names
// (SaveCrashDesign.h) and saves it under its own name. With a step number it kills itself
// (SIGKILL) when the save reaches that numbered step of its commit; with "edited" it kills
// itself after the edits, before the save (what the design holds then is the state before it).
//
//   pattern_save_child <design> <step, 0 for none, or "edited"> <edit>...
//
// Exit code 0 when the save succeeded, 1 when a step failed, 2 for a bad command line.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Basic/APP/FileData/Pattern/tests/SaveCrashDesign.h"

namespace {

int g_killStep = 0;
bool g_killEdited = false;

void KillAtStep(int step)
{
    if (step == g_killStep)
        kill(getpid(), SIGKILL);
}

using SetHook = void (*)(void (*)(int));

int Save(int argc, char** argv)
{
    filestest::FilesHost host;
    CComPtr<IPattern> pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
    if (!pattern)
        return 1;
    void* module = dlopen(TARVO_DESIGNDOC_SERVER, RTLD_NOW | RTLD_NOLOAD);
    SetHook setHook = module != nullptr ? reinterpret_cast<SetHook>(dlsym(module, "DesignDocSetSaveStepHook")) : nullptr;
    if (g_killStep != 0 && setHook == nullptr) {
        std::fprintf(stderr, "pattern_save_child: the module has no save-step hook\n");
        filestest::EndPattern(pattern);
        return 1;
    }
    int result = 0;
    if (pattern->SetName(filestest::Bstr(argv[1])) != S_OK || pattern->OpenFile(PatternAccess_ReadWrite) != S_OK) {
        std::fprintf(stderr, "pattern_save_child: %s does not open (%d)\n", argv[1], filestest::ErrorOf(pattern));
        result = 1;
    }
    for (int i = 3; result == 0 && i < argc; ++i) {
        if (!savecrash::ApplyEdit(pattern, argv[i])) {
            std::fprintf(stderr, "pattern_save_child: edit %s failed\n", argv[i]);
            result = 1;
        }
    }
    if (result == 0 && g_killEdited)
        kill(getpid(), SIGKILL);
    // Only the save's own steps count (an open may rewrite the main file too).
    if (setHook != nullptr)
        setHook(g_killStep != 0 ? &KillAtStep : nullptr);
    if (result == 0 && pattern->SaveFile(filestest::Bstr(argv[1])) != S_OK) {
        std::fprintf(stderr, "pattern_save_child: the save failed (%d)\n", filestest::ErrorOf(pattern));
        result = 1;
    }
    if (result == 0 && pattern->CloseFile(FALSE) != S_OK)
        result = 1;
    if (setHook != nullptr)
        setHook(nullptr);
    filestest::EndPattern(pattern);
    if (module != nullptr)
        dlclose(module);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    g_killEdited = std::string(argv[2]) == "edited";
    char* end = nullptr;
    g_killStep = g_killEdited ? 0 : static_cast<int>(std::strtol(argv[2], &end, 10));
    if (!g_killEdited && (end == argv[2] || *end != '\0' || g_killStep < 0))
        return 2;
    return Save(argc, argv);
}
