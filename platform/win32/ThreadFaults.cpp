// The fault switch of CreateThread (see ThreadFaults.h).
#include "platform/win32/ThreadFaults.h"

#include <atomic>

namespace win32 {

namespace {

std::atomic<int> armed{-1};

}  // namespace

void FailThreadCreation(int skip)
{
    armed = skip;
}

bool ThreadCreationFails()
{
    int current = armed.load();
    while (current >= 0) {
        int next = current == 0 ? -1 : current - 1;
        if (armed.compare_exchange_weak(current, next))
            return current == 0;
    }
    return false;
}

}  // namespace win32
