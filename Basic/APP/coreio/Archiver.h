// The archivers through which every framework component reads and writes its persistent data.
// Class tree:
//   CRefCountedObject
//     CArchiver                  the factory CreateArchiver
//       CFileArchiver            one file or memory block: open, seek, length, close (FileArchiver.h)
//         CBinFileArchiver       typed binary values (BinFileArchiver.h)
//           CHeaderBinFileArchiver   files with the 112-byte header (HeaderBinFileArchiver.h)
//         CTextFileArchiver      values as text lines (TextFileArchiver.h)
//       CRegistryArchiver        the host application's profile (RegistryArchiver.h)
// Every failure is a thrown COmbraException* with the archiver codes of utilities/ErrorCodes.h.
// An archiver belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/CoreIOApi.h"
#include "Basic/APP/coreio/RefCountedObject.h"

enum EArchiverType : int32_t {
    ArchiverType_Binary = 0,
    ArchiverType_Text = 1,
    ArchiverType_Registry = 2,
    ArchiverType_HeaderBinary = 3,
};

// The storage that CFileArchiver::Open creates.
enum EFileService : int32_t {
    FileService_File64 = 0,     // CFile64
    FileService_StdioFile = 1,  // CStdioFile (the text archiver's lines)
    FileService_MemFile = 2,    // CMemFile with 1024-byte growth; not opened by name
    FileService_SharedFile = 3, // CSharedFile (moveable, shareable memory) with 4096-byte growth
};

class COREIO_API CArchiver : public CRefCountedObject {
public:
    // A new archiver of the type with reference count 0, owned by the caller: CBinFileArchiver,
    // CTextFileArchiver, CRegistryArchiver or CHeaderBinFileArchiver for 0 to 3. Another type
    // raises 0x107C, no memory 1.
    static CArchiver* CreateArchiver(EArchiverType type);
};
