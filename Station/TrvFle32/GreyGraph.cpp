#include "Station/TrvFle32/GreyGraph.h"

#include <algorithm>
#include <cstring>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/KGVParameter.h"

namespace trvfle {

void FillGreyTranslationTable(CFileIO& file)
{
    BYTE* table = file.GraphTranslationTable();
    std::memset(table, 0, 256);
    const CKGVParameter* block = file.Parameters();
    if (block == nullptr)
        return;
    WORD kind = 0;
    file.GetParameter(71, kind, 0);
    if (kind == 0) {
        WORD threshold = 0;
        file.GetParameter(72, threshold, 0);
        FillTwoLevelTable(threshold, table);
        return;
    }
    for (int i = 0; i < 255; ++i)
        table[i] = static_cast<BYTE>(255 - std::min<int>(block->GetRastergraph(i), 255));
    table[255] = 255;
}

void FillTwoLevelTable(unsigned short threshold, BYTE out[256])
{
    const int t = std::min<int>(threshold, 256);
    std::memset(out, 255, static_cast<size_t>(t));
    std::memset(out + t, 0, static_cast<size_t>(256 - t));
}

}  // namespace trvfle
