// ASM_PollVorschub: one scan row from the scan electronics, with the stepper fed on the way.
#include <cstring>

#include "platform/ports/PortBackend.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/DebugOutput.h"

namespace {

constexpr WORD kSequenceStatus = 0x3F00;
constexpr WORD kRedGreen = 0x3B00;
constexpr WORD kBlue = 0x3700;
constexpr int kBusyReads = 20000;

bool WaitWhileBusy()
{
    for (int i = 0; i < kBusyReads; ++i)
        if ((ASM_Hin(kSequenceStatus) & 1) == 0)
            return true;
    return false;
}

}  // namespace

extern "C" {

int ASM_PollVorschub(void* buffer, DWORD samples, DWORD spiralSteps, DWORD /*mode*/, DWORD stepPort, int a, int b)
{
    (void)b;  // (0, 1) and (0, 0) store the same word; the caller has sized the count
    if (ports::IsEmulation())
        return 1;
    if (buffer == nullptr && samples != 0)
        return 0;
    const DWORD every = spiralSteps != 0 ? (samples / spiralSteps != 0 ? samples / spiralSteps : 1) : 0;
    DWORD stepsDone = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (DWORD i = 0; i < samples; ++i) {
        if (!WaitWhileBusy()) {
            OutputDebugString("trvasm32: ASM_PollVorschub scan electronics busy, row aborted\n");
            return 0;
        }
        const WORD redGreen = ASM_Hin(kRedGreen);
        if (a != 0) {
            const WORD blue = ASM_Hin(kBlue);
            const unsigned char pixel[4] = {static_cast<unsigned char>(redGreen & 0xFF),
                                            static_cast<unsigned char>(redGreen >> 8),
                                            static_cast<unsigned char>(blue & 0xFF), 0};
            std::memcpy(bytes + 4 * static_cast<size_t>(i), pixel, 4);
        } else {
            std::memcpy(bytes + 2 * static_cast<size_t>(i), &redGreen, 2);
        }
        if (every != 0 && stepsDone < spiralSteps && (i + 1) % every == 0) {
            ASM_Hout(static_cast<WORD>(stepPort), 0);
            ++stepsDone;
        }
    }
    // Fewer samples than steps: the rest of the steps follow the row.
    while (stepsDone < spiralSteps) {
        ASM_Hout(static_cast<WORD>(stepPort), 0);
        ++stepsDone;
    }
    return 1;
}

}  // extern "C"
