// TestModelContainerRoot: a package for the model tests, over real archivers on three files of
// the test's data root ("main.bin", "tmp.bin", "tag.bin"), with settable geometry, shape, drop,
// properties, main ID, flags and colour information type, its own free list and error record.
// ModelsScope enters an apartment and registers the Lines module, whose LineData the models'
// blocks are made of, and LineWorks, whose line shifter converts 32-bit legacy lines. Golden builders write line-information tables the way files hold them.
//
// Threads: build and inspect the fixture on the test's thread while no model call runs; the
// models themselves may be used from any thread (each thread enters an apartment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Basic/APP/FileData/model/ModelContainerRoot.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/TDErrorImpl.h"

namespace modeltest {

// The package's error record, outside any COM object.
class ModelErrorRecord : public ITDErrorImpl {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The recorded error number, 0 when none.
    int Number() const { return m_pError ? m_pError->inErrNumber : 0; }
};

class TestModelContainerRoot : public CModelContainerRoot {
public:
    // A package zero of `models` models of `lines` lines of `lineLength` pixels, of the pixmap
    // type, in a design of that width and height, with the free list and the error record set.
    TestModelContainerRoot(uint32_t lines, uint32_t lineLength, _EPixmapType type, int models = 1);
    ~TestModelContainerRoot() override;

    // Writes the files with the bytes given and opens all three archivers for update in place,
    // each standing at 0.
    void OpenFiles(const std::vector<uint8_t>& main = {}, const std::vector<uint8_t>& tmp = {},
                   const std::vector<uint8_t>& tag = {});
    void CloseFiles();
    // A file's bytes as they are now (its archiver is flushed by closing and reopening it).
    std::vector<uint8_t> FileBytes(const char* name);

    int LastError() const { return errors.Number(); }

    CFreeListInTmpFile freeList;
    ModelErrorRecord errors;
    CBinFileArchiver mainFile;
    CBinFileArchiver tmpFile;
    CBinFileArchiver tagFile;
};

// Enters a single-threaded apartment and registers Lines and LineWorks in the test's data root.
class ModelsScope {
public:
    ModelsScope();
    ~ModelsScope();
    ModelsScope(const ModelsScope&) = delete;
    ModelsScope& operator=(const ModelsScope&) = delete;
    bool Ready() const { return m_registered == S_OK; }

private:
    HRESULT m_apartment = E_FAIL;
    HRESULT m_registered = E_FAIL;
};

// A thread's apartment for the duration of a scope (the multi-threaded one).
class ThreadApartment {
public:
    ThreadApartment();
    ~ThreadApartment();
    ThreadApartment(const ThreadApartment&) = delete;
    ThreadApartment& operator=(const ThreadApartment&) = delete;

private:
    HRESULT m_apartment;
};

// Little-endian bytes of values, for golden files.
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value);
void AppendU64(std::vector<uint8_t>& bytes, uint64_t value);
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at);
uint64_t ReadU64(const std::vector<uint8_t>& bytes, size_t at);

// A normal line-information table: the offsets (bit 63 marks the temporary file), then the sizes.
std::vector<uint8_t> LineInfoTableBytes(const std::vector<uint64_t>& offsets, const std::vector<uint32_t>& sizes);

}  // namespace modeltest
