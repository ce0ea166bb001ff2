// CMst6000File: the pattern files (.MST).
// Not read or written yet: its create, header, row and write operations fail with error 1027.
#pragma once

#include "Station/TrvFle32/detail/LaterFormat.h"

class TRVFLE32_LOCAL CMst6000File : public trvfle::detail::LaterFormat {
public:
    explicit CMst6000File(const char* fileName) : LaterFormat(fileName, "CMst6000File") {}
};
