// ASM_MitMaskeVerknuepfen: a grey row combined with its mask row.
#include "platform/ports/Trvasm32.h"

extern "C" {

void ASM_MitMaskeVerknuepfen(BYTE* row, const BYTE* mask, int count)
{
    if (row == nullptr || mask == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        if (mask[i] > row[i])
            row[i] = mask[i];
}

}  // extern "C"
