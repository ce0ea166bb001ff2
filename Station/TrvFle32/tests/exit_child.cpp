// A station program that ends with a design file still open: it creates a .PUB through the
// shared library's exports and returns from main without closing it, so the library closes it
// from its own end at process exit. Run by the library test in a process of its own, with the
// test's data root, so that nothing of the platform exists before the library's first call.
#include <cstdio>

#include "Station/TrvFle32/TrvFle32.h"

int main()
{
    const DWORD width = 64;
    const DWORD height = 8;
    HTRV h = TRVFILE_CreateTRVEx("C:\\EXIT.PUB", width, height, 1, 1);
    if (h == nullptr) {
        std::fputs("exit_child: the create failed\n", stderr);
        return 3;
    }
    std::puts("exit_child: leaving C:\\EXIT.PUB open");
    return 0;
}
