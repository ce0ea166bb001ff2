// CForeign: foreign pictures read through the imaging kit.
// Not read or written yet: its create, header, row and write operations fail with error 1027.
#pragma once

#include "Station/TrvFle32/detail/LaterFormat.h"

class TRVFLE32_LOCAL CForeign : public trvfle::detail::LaterFormat {
public:
    explicit CForeign(const char* fileName) : LaterFormat(fileName, "CForeign") {}
};
