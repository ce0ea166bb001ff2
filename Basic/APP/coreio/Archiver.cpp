/*
 * Turns an archiver type into a new concrete archiver, reporting failures as archiver errors.
 */
#include "Basic/APP/coreio/Archiver.h"

#include <new>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/RegistryArchiver.h"
#include "Basic/APP/coreio/TextFileArchiver.h"
#include "Basic/APP/coreio/detail/Raise.h"

CArchiver* CArchiver::CreateArchiver(EArchiverType type)
{
    CArchiver* archiver = nullptr;
    try {
        switch (type) {
        case ArchiverType_Binary: archiver = new CBinFileArchiver(); break;
        case ArchiverType_Text: archiver = new CTextFileArchiver(); break;
        case ArchiverType_Registry: archiver = new CRegistryArchiver(); break;
        case ArchiverType_HeaderBinary: archiver = new CHeaderBinFileArchiver(); break;
        default: break;
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
    // A type such as 4 matches no case and arrives here still null. Raised inside the try, this
    // error would be caught above and translated to the out-of-memory code.
    if (!archiver)
        COREIO_RAISE(COREIO_E_ARCHIVERTYPE);
    return archiver;
}
