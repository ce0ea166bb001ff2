/*
 * Builds a model package over three real files in the working directory, with byte helpers for
 * making and checking their contents. The constructor only sets the geometry and points the base
 * class at this object's own archivers, free list and error record; the archivers have no file
 * until OpenFiles runs. FileBytes can look at a file between model calls because it puts the
 * archiver back where it stood. The two scope classes pair entering an apartment with leaving it.
 */
#include "testing/model/TestModelContainerRoot.h"

#include <fstream>
#include <iterator>

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace modeltest {

namespace {

void WriteFile(const char* name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr UINT kUpdateInPlace = 0x0002;  // read and write, no create: the file is updated in place

}  // namespace

// Lines run along the width: 10 lines of 200 pixels give width 10 and height 200, for shape and
// design alike.
TestModelContainerRoot::TestModelContainerRoot(uint32_t lines, uint32_t lineLength, _EPixmapType type, int models)
{
    m_uiShapeWidth = lines;
    m_uiShapeHeight = lineLength;
    m_uiDesignWidth = lines;
    m_uiDesignHeight = lineLength;
    m_vModelProperties.resize(static_cast<size_t>(models));
    for (int i = 0; i < models; ++i) {
        _ModelProperties& p = m_vModelProperties[static_cast<size_t>(i)];
        p = _ModelProperties{};
        p.usModelPosition = static_cast<unsigned short>(i);
        p.usPixmapType = static_cast<unsigned short>(type);
        p.usOpacity = 100;
        p.boLoaded = 1;
    }
    m_vui64LineInfoOffsets.assign(static_cast<size_t>(models), 0);
    m_vui64FirstBitmapOffsets.assign(static_cast<size_t>(models), 0);
    m_pFreeList = &freeList;
    m_pErrorRecord = &errors;
    m_pArchiver = &mainFile;
    m_pTmpArchiver = &tmpFile;
    m_pTagArchiver = &tagFile;
}

TestModelContainerRoot::~TestModelContainerRoot()
{
    CloseFiles();
}

void TestModelContainerRoot::OpenFiles(const std::vector<uint8_t>& main, const std::vector<uint8_t>& tmp,
                                       const std::vector<uint8_t>& tag)
{
    CloseFiles();
    WriteFile("main.bin", main);
    WriteFile("tmp.bin", tmp);
    WriteFile("tag.bin", tag);
    mainFile.Open("main.bin", FileService_File64, kUpdateInPlace);
    tmpFile.Open("tmp.bin", FileService_File64, kUpdateInPlace);
    tagFile.Open("tag.bin", FileService_File64, kUpdateInPlace);
}

void TestModelContainerRoot::CloseFiles()
{
    for (CBinFileArchiver* a : {&mainFile, &tmpFile, &tagFile}) {
        if (a->IsOpen()) {
            a->Close();
        }
    }
}

std::vector<uint8_t> TestModelContainerRoot::FileBytes(const char* name)
{
    // A name other than the first two picks the tag archiver, but the bytes still come from the
    // file named.
    CBinFileArchiver* archiver = std::string(name) == "main.bin" ? &mainFile
                                 : std::string(name) == "tmp.bin" ? &tmpFile
                                                                  : &tagFile;
    const bool wasOpen = archiver->IsOpen();
    ULONGLONG position = 0;
    if (wasOpen) {
        // Taken before the close, because the reopened archiver stands at 0 and the next model
        // call counts on the old position.
        position = archiver->GetPosition();
        archiver->Close();
    }
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (wasOpen) {
        archiver->Open(name, FileService_File64, kUpdateInPlace);
        archiver->Seek(static_cast<LONGLONG>(position), 0, true);
    }
    return bytes;
}

ModelsScope::ModelsScope()
{
    m_apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_registered = com::RegisterServerModule(TARVO_LINES_SERVER);
    // LineWorks is tried only after Lines gave S_OK, so Ready is true only when both did.
    if (m_registered == S_OK) {
        m_registered = com::RegisterServerModule(TARVO_LINEWORKS_SERVER);
    }
}

ModelsScope::~ModelsScope()
{
    CoFreeUnusedLibraries();
    // S_FALSE, for an apartment already entered, is a success too and needs its own
    // CoUninitialize; a failed entry must not be balanced.
    if (SUCCEEDED(m_apartment)) {
        CoUninitialize();
    }
}

ThreadApartment::ThreadApartment() : m_apartment(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}

ThreadApartment::~ThreadApartment()
{
    if (SUCCEEDED(m_apartment)) {
        CoUninitialize();
    }
}

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void AppendU64(std::vector<uint8_t>& bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // at() throws std::out_of_range when fewer than four bytes remain.
        value |= uint32_t{bytes.at(at + static_cast<size_t>(i))} << (8 * i);
    }
    return value;
}

uint64_t ReadU64(const std::vector<uint8_t>& bytes, size_t at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        // Widened to 64 bits before the shift, since a byte promoted to int cannot be shifted by
        // 32 or more.
        value |= uint64_t{bytes.at(at + static_cast<size_t>(i))} << (8 * i);
    }
    return value;
}

// With three lines the sizes start at byte 24 and the table is 36 bytes long; the two counts are
// not compared.
std::vector<uint8_t> LineInfoTableBytes(const std::vector<uint64_t>& offsets, const std::vector<uint32_t>& sizes)
{
    std::vector<uint8_t> bytes;
    for (uint64_t o : offsets) {
        AppendU64(bytes, o);
    }
    for (uint32_t s : sizes) {
        AppendU32(bytes, s);
    }
    return bytes;
}

}  // namespace modeltest
