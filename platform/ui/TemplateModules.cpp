/*
 * Keeps a process-wide set of module names behind one mutex; marking a name twice changes nothing,
 * and a null name is ignored or reported as not installed.
 */
#include "platform/ui/TemplateModules.h"

#include <mutex>
#include <set>
#include <string>

namespace ui {

namespace {

std::mutex gMutex;
std::set<std::string>& Modules()
{
    static std::set<std::string> modules;
    return modules;
}

}  // namespace

void MarkTemplatesInstalled(const char* module)
{
    if (!module)
        return;
    std::lock_guard lock(gMutex);
    Modules().insert(module);
}

bool TemplatesInstalled(const char* module)
{
    if (!module)
        return false;
    std::lock_guard lock(gMutex);
    return Modules().count(module) != 0;
}

}  // namespace ui
