// The TRVFILE_ exports of handles, files, headers, rows, screens, caches and the message loop.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Station/StationUIBase/PathBase.h"
#include "Station/TrvFle32/Col7000File.h"
#include "Station/TrvFle32/File8000.h"
#include "Station/TrvFle32/Foreign.h"
#include "Station/TrvFle32/LyrFile.h"
#include "Station/TrvFle32/Mst6000File.h"
#include "Station/TrvFle32/PubFile.h"
#include "Station/TrvFle32/Sep7000File.h"
#include "Station/TrvFle32/TRVBitmapBase.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/detail/Exports.h"
#include "Station/TrvFle32/detail/FileKinds.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/imaging/ImagingKit.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Path.h"

namespace {

using trvfle::FindFile;

// Upper limit of the screen count handed out by TRVFILE_GetSchablonenanzahl. It equals the number
// of bits in the DWORD mask of the schablonenindex exports, so a change here has to be weighed
// against that type.
constexpr WORD kMostScreens = 32;

// Chooses the class by extension alone. The comparisons are exact, upper case with the dot, so
// they rely on ExtensionOf delivering that form; a name that matches none of them falls through to
// CForeign. Null comes back only when a CFile8000 fails its Init, and the caller has to test for
// it.
std::unique_ptr<CFileIO> MakeFileObject(const char* name)
{
    const std::string extension = trvfle::ExtensionOf(name);
    if (extension == ".SEP")
        return std::make_unique<CSep7000File>(name);
    if (extension == ".MST")
        return std::make_unique<CMst6000File>(name);
    if (extension == ".LYR")
        return std::make_unique<CLyrFile>(name);
    if (extension == ".PUB")
        return std::make_unique<CPubFile>(name);
    if (extension == ".D08" || extension == ".G08" || extension == ".D16" || extension == ".G16") {
        auto file = std::make_unique<CFile8000>(name);
        // This kind needs a second step after construction that can fail, so a half-made object is
        // dropped here and never reaches the handle table.
        if (!file->Init())
            return nullptr;
        return file;
    }
    if (extension == ".GRT" || extension == ".C08" || extension == ".C15" || extension == ".C24" ||
        extension == ".X24")
        return std::make_unique<CCol7000File>(name);
    // Every other picture goes through the imaging kit, whose libraries and filters are loaded
    // before each foreign file object.
    LBase::LoadLibraries(0x1FFF);
    LFileSettings::PreLoadFilters(5, 0, "TIF,CMP,PCD,BMP,PSD");
    return std::make_unique<CForeign>(name);
}

// A write export on a file opened read-only succeeds without writing.
bool WritesSilently(const CFileIO* file) { return file->IsReadOnly() != 0; }

}  // namespace

// A null name is treated as an empty one. The new object is owned by the handle table from
// RegisterFile on, and the caller ends its life with TRVFILE_DeleteHandle. Error 2107 is recorded
// here only when the table gives no handle; a file object that could not be made returns null
// before that point.
HTRV TRVFILE_GetHandle(const char* fileName)
{
    TRVFILE_ENTER();
    std::unique_ptr<CFileIO> file = MakeFileObject(fileName != nullptr ? fileName : "");
    if (!file)
        return nullptr;
    HTRV handle = trvfle::RegisterFile(std::move(file));
    if (handle == nullptr)
        TRVFLE_RECORD_ERROR(2107);
    return handle;
}

// Returns 1 for an unknown handle too, and drops the result of CloseTRV, so cleanup paths can call
// it without checking anything. The caller therefore cannot learn here whether closing worked.
int TRVFILE_DeleteHandle(HTRV handle)
{
    TRVFILE_ENTER();
    // The object leaves the table first, and this shared pointer keeps it alive until CloseTRV has
    // returned.
    std::shared_ptr<CFileIO> file = trvfle::UnregisterFile(handle);
    if (file)
        file->CloseTRV();
    return 1;
}

// Compares the file names, not the handles: two separate handles made for the same name give 1. An
// unknown handle gives 0, even when it is compared with itself.
int TRVFILE_CompareHandle(HTRV first, HTRV second)
{
    TRVFILE_ENTER();
    CFileIO* a = FindFile(first);
    CFileIO* b = FindFile(second);
    if (a == nullptr || b == nullptr)
        return 0;
    return win32::NamesEqualNoCase(a->GetTRVFileName(), b->GetTRVFileName()) ? 1 : 0;
}

FILETYPE TRVFILE_GetFiletype(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetFiletype() : -1;
}

FILETYPE TRVFILE_GetFileType(HTRV handle)
{
    trvfle::g_libraryStart.Enter();
    CFileIO* file = FindFile(handle);
    return file ? file->GetFiletype() : -1;
}

namespace {

// Opens a file by name for one query and deletes its handle before anything leaves.
template <class Query>
auto QueryByName(const char* fileName, PARAMETERSET set, Query query, decltype(query(nullptr)) missing)
{
    // There are three ways out: the missing value when no file object could be made, a thrown
    // DWORD (1020 for opening, 1021 for the header), or the query's result. The type of missing is
    // taken from the query itself, so both returns of the auto function agree.
    HTRV handle = TRVFILE_GetHandle(fileName);
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return missing;
    // Asks for write access, but TRVFILE_OpenTRV turns that into read-only when the file or its
    // directory demands it, so queries work on write-protected files as well.
    if (!TRVFILE_OpenTRV(handle, 0)) {
        // The handle is a plain value with no destructor to clean up after it, so it has to be
        // deleted by hand before the throw; otherwise the file object would stay in the table.
        TRVFILE_DeleteHandle(handle);
        throw static_cast<DWORD>(1020);
    }
    if (!file->ReadHeader(set)) {
        TRVFILE_DeleteHandle(handle);
        throw static_cast<DWORD>(1021);
    }
    // The result is taken as a value before the handle goes, because the file pointer must not be
    // used after TRVFILE_DeleteHandle.
    auto result = query(file);
    TRVFILE_DeleteHandle(handle);
    return result;
}

}  // namespace

FILETYPE TRVFILE_GetFiletypeEx(const char* fileName, PARAMETERSET set)
{
    TRVFILE_ENTER();
    // QueryByName returns the last argument before it would call the query with null, so the -1 a
    // caller sees for a missing file comes from there and not from the lambda.
    return QueryByName(fileName, set, [](CFileIO* file) { return file ? file->GetFiletype() : -1; }, -1);
}

WORD TRVFILE_GetPubFileType(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetPubFileType() : 0;
}

WORD TRVFILE_GetPubFileTypeEx(const char* fileName)
{
    TRVFILE_ENTER();
    return QueryByName(fileName, 4, [](CFileIO* file) { return file ? file->GetPubFileType() : WORD{0}; }, WORD{0});
}

int TRVFILE_IsValid(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->IsValid() : 0;
}

// The two sizes are passed on in the order given. CCol7000File declares the first as rows and the
// second as pixels per row, so a call with width 3000 and height 2000 asks that class for 3000
// rows of 2000 pixels.
int TRVFILE_CreateTRV(HTRV handle, const DWORD& width, const DWORD& height, WORD screenCount, PUBTYPE pubType)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->CreateTRV(width, height, screenCount, pubType) : 0;
}

HTRV TRVFILE_CreateTRVEx(const char* fileName, const DWORD& width, const DWORD& height, WORD screenCount,
                         PUBTYPE pubType)
{
    TRVFILE_ENTER();
    CREATEPARAMS params;
    if (fileName != nullptr)
        std::strncpy(params.szFileName, fileName, sizeof params.szFileName - 1);
    params.dwPixelX = width;
    params.dwPixelY = height;
    params.wScreenCount = screenCount;
    params.PubType = pubType;
    params.ParameterSet = 1;
    return TRVFILE_CreateTRVStruct(&params);
}

// Works in two passes over the same name: the first handle creates the file and, if wanted, stores
// the resolutions; then it is deleted and a fresh handle opens the result. What the caller
// receives is thus read back from the file and not left over from creating it. Each failure after
// a handle exists deletes that handle before null is returned.
HTRV TRVFILE_CreateTRVStruct(CREATEPARAMS* params)
{
    TRVFILE_ENTER();
    if (params == nullptr)
        return nullptr;
    // The record's name may arrive without its terminating zero.
    const std::string name(params->szFileName, strnlen(params->szFileName, sizeof params->szFileName));
    HTRV handle = TRVFILE_GetHandle(name.c_str());
    if (handle == nullptr)
        return nullptr;
    if (!TRVFILE_CreateTRV(handle, params->dwPixelX, params->dwPixelY, params->wScreenCount, params->PubType)) {
        TRVFILE_DeleteHandle(handle);
        return nullptr;
    }
    // Both resolutions must be nonzero. If either one is 0, the whole block is skipped and the
    // file keeps what CreateTRV gave it.
    if (params->dResX != 0 && params->dResY != 0) {
        const WORD valid = 1;
        const double x = params->dResX, y = params->dResY;
        // The parameters are filled through set 1 whatever set the record names; the record's own
        // set comes in only when the header is built below.
        bool ok = TRVFILE_OpenTRVEx(handle, 0, 1) != 0;
        if (ok) {
            TRVFILE_SetParameter(handle, 5, x, valid);
            TRVFILE_SetParameter(handle, 6, y, valid);
            TRVFILE_CalcDefaultEngravingParameter(handle);
            TRVFILE_CalcDefaultPlottingParameter(handle);
            // These pairs are set after the two default calculations, so they end up as x and y
            // whatever the calculations put there. The first number of a pair takes x, the second
            // y.
            for (auto [ix, iy] : {std::pair{57, 58}, std::pair{20, 21}, std::pair{37, 38}}) {
                TRVFILE_SetParameter(handle, ix, x, valid);
                TRVFILE_SetParameter(handle, iy, y, valid);
            }
            // Set 1 goes into the header first and the record's set after it, so where both touch
            // the same field the record's set has the last word. The first failing step stops the
            // chain, and the header is then not written.
            ok = TRVFILE_KGVToHeader(handle, 1) && TRVFILE_KGVToHeader(handle, params->ParameterSet) &&
                 TRVFILE_WriteHeaderEx(handle);
        }
        if (!ok) {
            TRVFILE_DeleteHandle(handle);
            return nullptr;
        }
    }
    TRVFILE_DeleteHandle(handle);
    handle = TRVFILE_GetHandle(name.c_str());
    if (handle == nullptr)
        return nullptr;
    if (!TRVFILE_OpenTRVEx(handle, 0, params->ParameterSet)) {
        TRVFILE_DeleteHandle(handle);
        return nullptr;
    }
    return handle;
}

// A readOnly of 0 is a request, not a guarantee: it becomes 1 if the file carries the read-only
// attribute or its directory is read-only. A request for read-only is never loosened. The return
// value does not tell which mode was chosen, and the write exports later return 1 without writing
// in read-only mode.
int TRVFILE_OpenTRV(HTRV handle, int readOnly)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    if (!readOnly) {
        CPathBase path(TRUE);
        path.SetPath(file->GetTRVFileName().c_str());
        CFileStatus status{};
        // GetStatus fails for a file that does not exist. The attribute is then not looked at, and
        // the directory alone decides.
        if (CFile::GetStatus(path.GetPath(), status) && (status.m_attribute & CFile::readOnly))
            readOnly = 1;
        else if (HELPER_IsPathReadOnly(path.GetDirectory()))
            readOnly = 1;
    }
    return file->OpenTRV(readOnly);
}

// The order is fixed: the header can be read only from an open file, and HeaderToKGV works on the
// header just read. When a later step fails, nothing is closed here, so the caller still has to
// close or delete the handle, as TRVFILE_CreateTRVStruct does.
int TRVFILE_OpenTRVEx(HTRV handle, int readOnly, PARAMETERSET set)
{
    TRVFILE_ENTER();
    return TRVFILE_OpenTRV(handle, readOnly) && TRVFILE_ReadHeaderEx(handle, set) && TRVFILE_HeaderToKGV(handle, set)
               ? 1
               : 0;
}

int TRVFILE_CloseTRV(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->CloseTRV() : 0;
}

int TRVFILE_CloseTRVEx(HTRV handle)
{
    TRVFILE_ENTER();
    CREATEPARAMS params;
    return TRVFILE_CloseTRVStruct(handle, &params);
}

// Saves before it closes: the parameters go into the header, the header into the file, and only
// then is the handle deleted. If saving fails the handle stays valid, and the caller must still
// delete it. Of the record only ParameterSet is used; a null record means set 1.
int TRVFILE_CloseTRVStruct(HTRV handle, CREATEPARAMS* params)
{
    TRVFILE_ENTER();
    if (FindFile(handle) == nullptr)
        return 0;
    const PARAMETERSET set = params != nullptr ? params->ParameterSet : 1;
    if (!TRVFILE_KGVToHeader(handle, set) || !TRVFILE_WriteHeaderEx(handle))
        return 0;
    return TRVFILE_DeleteHandle(handle);
}

int TRVFILE_TempClose(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->TempClose() : 0;
}

int TRVFILE_TempOpen(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->TempOpen() : 0;
}

int TRVFILE_LoadImage(HTRV handle, int page, bool first, bool second)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    const int result = file->LoadImage(page, first, second);
    // The general error 4793 is recorded only if none is pending, so a more precise one set during
    // loading is not covered up.
    if (!result && !TRVERROR_IsError())
        TRVFLE_RECORD_ERROR(4793);
    return result;
}

int TRVFILE_FreeImage(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->FreeImage() : 0;
}

// Number 1 leaves at once, with nothing logged or recorded. Any other number is logged and
// recorded as error 4793. The result is 1 in both cases and says nothing about the error.
int TRVFILE_GetLeadToolsErrorInformation(int errorNumber)
{
    trvfle::g_libraryStart.Enter();
    if (errorNumber == 1)
        return 1;
    const char* text = LBase::GetErrorString(errorNumber);
    TRVERROR_WriteToLOGFile("TRVFILE_GetLeadToolsErrorInformation: ErrorNr: %d  Text:' %s ' \n", errorNumber, text);
    // The kit's text is shown only while a kit bitmap of the library exists.
    if (LTRVBitmapBase::LiveCount() > 0)
        LBase::DisplayError(nullptr, errorNumber);
    TRVFLE_RECORD_ERROR(4793);
    return 1;
}

int TRVFILE_ReadHeader(HTRV handle, PARAMETERSET set)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->ReadHeader(set) : 0;
}

// Succeeds only if both the header and the row length information could be read; the second is not
// tried when the first fails. The result is brought to 1 or 0.
int TRVFILE_ReadHeaderEx(HTRV handle, PARAMETERSET set)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file && file->ReadHeader(set) && file->ReadRowlenInfo() ? 1 : 0;
}

int TRVFILE_WriteHeader(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    return WritesSilently(file) ? 1 : file->WriteHeader();
}

// Writes in the reverse order of TRVFILE_ReadHeaderEx: the row length information first, then the
// header. If the first part fails, the header in the file is left alone. On a read-only file both
// are skipped and 1 is returned.
int TRVFILE_WriteHeaderEx(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    if (WritesSilently(file))
        return 1;
    return file->WriteRowlenInfo() && file->WriteHeader() ? 1 : 0;
}

int TRVFILE_ReadRowlenInfo(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->ReadRowlenInfo() : 0;
}

int TRVFILE_WriteRowlenInfo(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    return WritesSilently(file) ? 1 : file->WriteRowlenInfo();
}

int TRVFILE_HeaderToKGV(HTRV handle, PARAMETERSET set)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->HeaderToKGV(set) : 0;
}

int TRVFILE_KGVToHeader(HTRV handle, PARAMETERSET set)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->KGVToHeader(set) : 0;
}

DWORD TRVFILE_GetRowlen(HTRV handle, DWORD row)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetRowlen(row) : 0;
}

DWORD TRVFILE_GetRowpos(HTRV handle, DWORD row)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetRowpos(row) : 0;
}

// The handle must be known, but the estimate comes from the arguments alone. Bits become bytes by
// the factor 0.125, and a fixed 1000000 bytes are added: 8 bits at 1000 x 2000 give 2000000 +
// 1000000 = 3000000. The product is built as a double from the left, so large sizes do not wrap as
// they would in DWORD.
double TRVFILE_GetRequiredFileSize(HTRV handle, FILETYPE type, DWORD width, DWORD height)
{
    TRVFILE_ENTER();
    if (FindFile(handle) == nullptr)
        return 0.0;
    // A type outside the table counts no bits rather than reading past it.
    return trvfle::BitsPerPixelOf(type) * 0.125 * width * height + 1000000.0;
}

int TRVFILE_ReadRow(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->ReadRow(row, buffer, length, 0) : 0;
}

int TRVFILE_ReadRowEx(HTRV handle, DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->ReadRow(row, buffer, length, rowType) : 0;
}

int TRVFILE_ReadRowMax(HTRV, DWORD, CBuffer&, DWORD&, DWORD)
{
    trvfle::g_libraryStart.Enter();
    return 1;
}

// A result of 1 does not prove that the row reached the file, since a read-only file gives the
// same answer without writing.
int TRVFILE_WriteRow(HTRV handle, DWORD row, CBuffer& buffer, DWORD length)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    return WritesSilently(file) ? 1 : file->WriteRow(row, buffer, length);
}

int TRVFILE_ReadFullInformationRow(HTRV handle, DWORD, CBuffer&, DWORD&)
{
    TRVFILE_ENTER();
    return FindFile(handle) ? 1 : 0;
}

int TRVFILE_WriteFullInformationRow(HTRV handle, DWORD, CBuffer&, DWORD&)
{
    TRVFILE_ENTER();
    return FindFile(handle) ? 1 : 0;
}

void TRVFILE_UseMask(HTRV handle, WORD value)
{
    TRVFILE_ENTER();
    if (CFileIO* file = FindFile(handle))
        file->UseMask(value);
}

int TRVFILE_MaskRow(HTRV handle, char* row, DWORD length, DWORD rowNumber)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->MaskRow(row, length, rowNumber) : 0;
}

WORD TRVFILE_GetSchablonenanzahl(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    // A file reporting 40 screens is shown as 32. std::min needs both arguments of one type, which
    // is why the limit is a WORD.
    return file ? std::min(file->GetSchablonenanzahl(), kMostScreens) : 0;
}

void TRVFILE_SetSchablonenindexEx(HTRV handle, DWORD mask)
{
    TRVFILE_ENTER();
    if (CFileIO* file = FindFile(handle))
        file->SetSchablonenindexEx(mask);
}

// The 16-bit mask is widened with zeros, so this call passes bits 16 to 31 as cleared. Callers
// that use those bits need the Ex form.
void TRVFILE_SetSchablonenindex(HTRV handle, WORD mask)
{
    TRVFILE_ENTER();
    TRVFILE_SetSchablonenindexEx(handle, mask);
}

DWORD TRVFILE_GetSchablonenindexEx(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetSchablonenindexEx() : 0;
}

// Returns the low half of the mask only: 0x00010003 comes back as 0x0003, with no sign that a
// higher bit was set.
WORD TRVFILE_GetSchablonenindex(HTRV handle)
{
    TRVFILE_ENTER();
    return static_cast<WORD>(TRVFILE_GetSchablonenindexEx(handle) & 0xFFFF);
}

const char* TRVFILE_GetScreenName(HTRV handle, int screen)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetScreenName(screen) : "";
}

CBuffer* TRVFILE_GetOverviewBuffer(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetOverviewBuffer() : nullptr;
}

// Opens the file itself, directly as read-only and without the checks of TRVFILE_OpenTRV, and does
// not close it again. If the handle is unknown or opening fails, width and height are not written,
// so callers must test the pointer first.
CBuffer* TRVFILE_GetOverviewBufferEx(HTRV handle, DWORD* width, DWORD* height)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr || !file->OpenTRV(1))
        return nullptr;
    return file->GetOverviewBufferEx(width, height);
}

int TRVFILE_GenerateOverview(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GenerateOverview() : 0;
}

Srgb TRVFILE_GetPalettenEintrag(HTRV handle, WORD index)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetPalettenEintrag(index) : Srgb{0, 0, 0};
}

void TRVFILE_SetPalettenEintrag(HTRV handle, WORD index, const Srgb& entry)
{
    TRVFILE_ENTER();
    if (CFileIO* file = FindFile(handle))
        file->SetPalettenEintrag(index, entry);
}

DWORD TRVFILE_EnableReadCache(HTRV handle, DWORD size, int flag)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->EnableReadCache(size, flag) : 0;
}

DWORD TRVFILE_EnableWriteCache(HTRV handle, DWORD size, int flag)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->EnableWriteCache(size, flag) : 0;
}

int TRVFILE_RefreshCache(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->RefreshCache() : 0;
}

int TRVFILE_RefreshCache(HTRV handle, DWORD row)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->RefreshCache(row) : 0;
}

DWORD TRVFILE_GetActReadCachePos(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetActReadCachePos() : 0;
}

DWORD TRVFILE_GetFirstRowNrInCache(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetFirstRowNrInCache() : 0;
}

DWORD TRVFILE_GetLastRowNrInCache(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetLastRowNrInCache() : 0;
}

DWORD TRVFILE_GetRealPatternLength(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    return file ? file->GetRealPatternLength() : 0;
}

// The file's method returns nothing, so 1 means only that the handle was known. The same holds for
// the two exports below.
int TRVFILE_Recalculate2LVGraph(HTRV handle, WORD value, unsigned char* table)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    file->Recalculate2LVGraph(value, table);
    return 1;
}

int TRVFILE_SetGraphValues(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    file->SetGraphValues();
    return 1;
}

int TRVFILE_GenerateGraphTranslationTable(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    file->GenerateGraphTranslationTable();
    return 1;
}

// Without an application object the answer is FALSE, which in MFC means the message was not
// handled and the caller should go on to translate and dispatch it.
BOOL TRVFILE_PreTranslateMessage(MSG* message)
{
    TRVFILE_ENTER();
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->PreTranslateMessage(message) : FALSE;
}

void TRVFILE_OnIdle()
{
    TRVFILE_ENTER();
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    // MFC's OnIdle returns nonzero while it wants more idle time, and the count tells it how far
    // it has got. The loop runs until it returns 0, so one call does all the pending idle work
    // before it comes back.
    for (LONG count = 0; app->OnIdle(count); ++count) {
    }
}
