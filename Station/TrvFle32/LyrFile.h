// CLyrFile: the layer files (.LYR).
// Not read or written yet: its create, header, row and write operations fail with error 1027.
#pragma once

#include "Station/TrvFle32/detail/LaterFormat.h"

class TRVFLE32_LOCAL CLyrFile : public trvfle::detail::LaterFormat {
public:
    explicit CLyrFile(const char* fileName) : LaterFormat(fileName, "CLyrFile") {}
};
