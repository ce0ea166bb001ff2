// velddrv-servicecode: the installer's tool for the service code of the board's "Test" page.
//
//   velddrv-servicecode set      reads the code (six letters followed by two digits) from the
//                                first line of standard input and sets it
//   velddrv-servicecode clear    removes the code: no code opens the service tabs then
//
// Only a salted hash of the code is kept ($TARVO_INSTALL/velddrv.servicecode). A code is never
// taken from the command line, where other users could read it. Exit status 0 on success, 1 on
// a failure (said on standard error), 2 for a wrong command line.
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Driver/VELDDrvCoInstaller/ServiceCode.h"

namespace {

int Usage()
{
    std::fputs("usage: velddrv-servicecode set     (the code on standard input)\n"
               "       velddrv-servicecode clear\n",
               stderr);
    return 2;
}

// The first line of standard input without its line end; false when it is longer than a code.
bool ReadCode(char (&code)[velddrv::kServiceCodeLength + 2])
{
    if (std::fgets(code, sizeof code, stdin) == nullptr)
        return false;
    const size_t length = std::strcspn(code, "\r\n");
    const bool ended = code[length] != '\0' || std::feof(stdin);
    code[length] = '\0';
    if (!ended) {
        // Longer than a code: drop the rest of the line, and refuse.
        int c = 0;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "set") != 0 && std::strcmp(argv[1], "clear") != 0))
        return Usage();
    std::string error;
    bool done = false;
    if (std::strcmp(argv[1], "set") == 0) {
        char code[velddrv::kServiceCodeLength + 2] = {};
        if (!ReadCode(code))
            error = "a service code is six letters followed by two digits";
        else
            done = velddrv::SetServiceCode(code, error);
        sodium_memzero(code, sizeof code);
    } else {
        done = velddrv::SetServiceCode(nullptr, error);
    }
    if (!done) {
        std::fprintf(stderr, "velddrv-servicecode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
