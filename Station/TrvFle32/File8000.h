// CFile8000: the tagged design files (.D08, .G08, .D16, .G16).
// Not read or written yet: its create, header, row and write operations fail with error 1027.
#pragma once

#include "Station/TrvFle32/detail/LaterFormat.h"

class TRVFLE32_LOCAL CFile8000 : public trvfle::detail::LaterFormat {
public:
    explicit CFile8000(const char* fileName) : LaterFormat(fileName, "CFile8000") {}
    // The second step of the construction that the tagged format needs; nothing to prepare yet.
    int Init() { return 1; }
};
