/*
 * Builds 256-entry lookup tables from a design file's KGV block: a two-level step when the raster
 * type is 0, otherwise the inverted raster graph.
 */
#include "Station/TrvFle32/GreyGraph.h"

#include <algorithm>
#include <cstring>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/KGVParameter.h"

void FillTwoLevelTable(unsigned short t, BYTE out[256])
{
    // Without this cap a threshold above 256 would run the first memset past the table and wrap
    // the size of the second.
    const size_t threshold = std::min<size_t>(t, 256);
    std::memset(out, 255, threshold);
    std::memset(out + threshold, 0, 256 - threshold);
}

void FillGreyTranslationTable(CFileIO& file)
{
    BYTE* table = file.GraphTranslationTable();
    std::memset(table, 0, 256);
    const CKGVParameter* block = file.Parameters();
    if (block == nullptr)
        return;
    WORD rasterType = 0;
    file.GetParameter(71, rasterType, 0);
    if (rasterType == 0) {
        WORD t = 0;
        file.GetParameter(72, t, 0);
        FillTwoLevelTable(t, table);
        return;
    }
    for (int i = 0; i <= 254; ++i)
        table[i] = static_cast<BYTE>(255 - std::min<WORD>(block->GetRastergraph(i), 255));
    table[255] = 255;
}
