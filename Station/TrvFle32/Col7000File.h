// CCol7000File: the grey and colour files (.GRT, .C08, .C15, .C24, .X24).
// Not read or written yet: its create, header, row and write operations fail with error 1027.
#pragma once

#include "Station/TrvFle32/detail/LaterFormat.h"

class TRVFLE32_LOCAL CCol7000File : public trvfle::detail::LaterFormat {
public:
    explicit CCol7000File(const char* fileName) : LaterFormat(fileName, "CCol7000File") {}
};
