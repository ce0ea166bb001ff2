// CPubFile: the publication files (.PUB).
// Not read or written yet: its create, header, row and write operations fail with error 1027.
#pragma once

#include "Station/TrvFle32/detail/LaterFormat.h"

class TRVFLE32_LOCAL CPubFile : public trvfle::detail::LaterFormat {
public:
    explicit CPubFile(const char* fileName) : LaterFormat(fileName, "CPubFile") {}
};
