// The stand-in base of the design file formats that the library does not read or write yet:
// their create, header, row and write operations fail with error 1027 and one log line naming
// the class, so that nothing passes as read or written. Everything else keeps CFileIO's
// behaviour (opening, closing, parameters).
#pragma once

#include "Station/TrvFle32/FileIO.h"

namespace trvfle::detail {

class TRVFLE32_LOCAL LaterFormat : public CFileIO {
public:
    LaterFormat(const char* fileName, const char* className) : CFileIO(fileName), m_pszClass(className) {}

    int CreateTRV(const DWORD&, const DWORD&, WORD, PUBTYPE) override { return NotBuilt("CreateTRV"); }
    int ReadHeader(PARAMETERSET) override { return NotBuilt("ReadHeader"); }
    int WriteHeader() override { return NotBuilt("WriteHeader"); }
    int ReadRowlenInfo() override { return NotBuilt("ReadRowlenInfo"); }
    int WriteRowlenInfo() override { return NotBuilt("WriteRowlenInfo"); }
    int HeaderToKGV(PARAMETERSET) override { return NotBuilt("HeaderToKGV"); }
    int KGVToHeader(PARAMETERSET) override { return NotBuilt("KGVToHeader"); }
    int ReadRow(DWORD, CBuffer&, DWORD& length, ROWTYPE) override
    {
        length = 0;
        return NotBuilt("ReadRow");
    }
    int WriteRow(DWORD, CBuffer&, DWORD) override { return NotBuilt("WriteRow"); }

private:
    int NotBuilt(const char* operation);

    const char* m_pszClass;
};

}  // namespace trvfle::detail
