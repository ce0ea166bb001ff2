// hwconf-accesscodes: the installer's tool for the access codes of the operator modes.
//
//   hwconf-accesscodes set <mode>     reads the code (1 to 9 characters) from the first line of
//                                     standard input and gives it to the mode (0 to 5)
//   hwconf-accesscodes clear <mode>   takes the mode's code away: no code reaches it then
//
// Only a salted hash of each code is kept, in the installation folder's access-code file
// ($TARVO_INSTALL/opmode.codes, mode 0644). A code is never taken from the command line, where
// other users could read it. Each run also makes the operator-mode marker file (zero-filled, in
// the Windows directory of $TARVO_HOME) when there is none. Exit status 0 on success, 1 on a
// failure (said on standard error), 2 for a wrong command line.
#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Station/hwconf32/AccessCodes.h"
#include "Station/hwconf32/OperatorMarker.h"

namespace {

int Usage()
{
    std::fputs("usage: hwconf-accesscodes set <mode 0-5>   (the code on standard input)\n"
               "       hwconf-accesscodes clear <mode 0-5>\n",
               stderr);
    return 2;
}

// The first line of standard input without its line end; false when it does not fit a code.
bool ReadCode(char (&code)[hwconf32::kMaxAccessCodeLength + 2])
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
    return length > 0 && length <= hwconf32::kMaxAccessCodeLength;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "set") != 0 && std::strcmp(argv[1], "clear") != 0) ||
        std::strlen(argv[2]) != 1 || argv[2][0] < '0' || argv[2][0] >= '0' + hwconf32::kOperatorModeCount)
        return Usage();
    const int mode = argv[2][0] - '0';
    const bool set = std::strcmp(argv[1], "set") == 0;

    std::string error;
    bool done = false;
    if (set) {
        char code[hwconf32::kMaxAccessCodeLength + 2] = {};
        if (!ReadCode(code))
            error = "the code on standard input must have 1 to 9 characters";
        else
            done = hwconf32::SetAccessCode(mode, code, error);
        sodium_memzero(code, sizeof code);
    } else {
        done = hwconf32::SetAccessCode(mode, nullptr, error);
    }
    if (!done) {
        std::fprintf(stderr, "hwconf-accesscodes: %s\n", error.c_str());
        return 1;
    }
    if (!hwconf32::CreateMarkerFile()) {
        std::fprintf(stderr, "hwconf-accesscodes: cannot make the marker file %s\n",
                     hwconf32::MarkerFilePath().c_str());
        return 1;
    }
    return 0;
}
