// regsvr: registers server modules in the registry of the data root ($TARVO_HOME).
//   regsvr [/u] [/s] <module>...
// /u unregisters instead, /s prints nothing but errors. Exit code 0 when every module succeeded.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/Activation.h"

int main(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    int failures = 0;
    int modules = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "/u") == 0 || std::strcmp(argument, "-u") == 0) {
            unregister = true;
            continue;
        }
        if (std::strcmp(argument, "/s") == 0 || std::strcmp(argument, "-s") == 0) {
            silent = true;
            continue;
        }
        ++modules;
        HRESULT hr = unregister ? com::UnregisterServerModule(argument) : com::RegisterServerModule(argument);
        if (FAILED(hr)) {
            ++failures;
            std::string reason = com::ModuleLoadErrorText();
            std::fprintf(stderr, "regsvr: %s failed for %s (0x%08X)%s%s\n",
                         unregister ? "DllUnregisterServer" : "DllRegisterServer", argument,
                         static_cast<unsigned>(hr), reason.empty() ? "" : ": ", reason.c_str());
        } else if (!silent) {
            std::printf("regsvr: %s %s\n", unregister ? "unregistered" : "registered", argument);
        }
    }
    if (modules == 0) {
        std::fprintf(stderr, "usage: regsvr [/u] [/s] <module>...\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
