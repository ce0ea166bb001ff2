/*
 * Gives the design file formats a common base: opening and closing on top of CFile, temporary
 * closing, and access to the KGV parameter block. The constructor decides from the file name's
 * extension whether the object becomes valid, and OpenTRV then sets m_bOpen, which the closing and
 * flushing paths test. CloseTRV flushes the write cache before it closes, and TempClose and
 * TempOpen wrap the same pair while keeping the file position and a counter. Operations that
 * depend on a format have placeholder bodies here, to be overridden. The rest checks values:
 * parameters against their definitions, and separation headers field by field.
 */
#include "Station/TrvFle32/FileIO.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Station/TrvFle32/Caches.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/SepHeader.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/FileKinds.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/Format.h"

// The object becomes valid only when the extension is known and the overview buffer got its
// memory. With an unknown extension no overview is made, the parameter block still exists, and
// m_bValid stays FALSE.
CFileIO::CFileIO(const char* fileName) : m_strTRVFileName("NONAME.NON")
{
    if (fileName != nullptr)
        SetFileName(fileName);
    if (m_bExtensionKnown)
        m_pOverview = new CBuffer(kOverviewBufferBytes);
    m_pKGV = new CKGVParameter;
    if (m_pOverview != nullptr) {
        if (m_pOverview->IsValid() && m_pKGV != nullptr) {
            m_bValid = TRUE;
        } else {
            // An overview buffer without usable memory takes the parameter block down with it, so
            // the parameter methods must cope with a null m_pKGV.
            delete m_pOverview;
            m_pOverview = nullptr;
            delete m_pKGV;
            m_pKGV = nullptr;
        }
    }
    m_nMachineGroup = trvfle::MachineGroup();
}

CFileIO::~CFileIO()
{
    if (m_bOpen) {
        TRVERROR_WriteToLOGFile("File closed in CFileIO with destructor\n");
        // Virtual calls no longer reach a derived class at this point, so only the base close
        // runs. A format with its own way of closing must finish that in its own destructor and
        // clear m_bOpen. The close also has to come before the write cache is deleted, because it
        // flushes the rows held there.
        CFileIO::CloseTRV();
    }
    delete m_pReadCache;
    delete m_pWriteCache;
    delete m_pOverview;
    delete m_pKGV;
}

void CFileIO::SetFileName(const char* name)
{
    m_strTRVFileName = name;
    const FILETYPE type = trvfle::FileTypeOfExtension(trvfle::ExtensionOf(name));
    // A negative type means the extension was not recognised. The flag then stays FALSE and
    // GetFiletype answers -1.
    if (type >= 0) {
        m_bExtensionKnown = TRUE;
        m_nFileType = type;
        m_nBitsPerPixel = trvfle::BitsPerPixelOf(type);
    }
}

void CFileIO::SetFilePath(LPCSTR lpszNewName)
{
    m_strFileName = lpszNewName != nullptr ? lpszNewName : "";
}

CFileIO* CFileIO::GetSelf(int) { return this; }

int CFileIO::CreateTRV(const DWORD&, const DWORD&, WORD, PUBTYPE) { return 1; }

// An object that is already open is closed first, through the virtual CloseTRV, so reopening
// flushes gathered rows too. Returns 1 on success; on failure error 1020 is recorded and the
// object counts as closed.
int CFileIO::OpenTRV(int readOnly)
{
    if (m_bOpen)
        CloseTRV();
    // Kept even if the open fails, since TempOpen reopens with this same mode.
    m_nReadOnly = readOnly;
    // shareDenyNone lets other handles read and write the file while it is open here.
    const UINT flags = (readOnly ? CFile::modeRead : CFile::modeReadWrite) | CFile::shareDenyNone | CFile::typeBinary;
    CFileException error;
    BOOL opened = FALSE;
    try {
        opened = Open(m_strTRVFileName.c_str(), flags, &error);
    } catch (CException* e) {
        // Class library exceptions are caught by pointer and must be released with Delete().
        e->Delete();
        opened = FALSE;
    }
    if (!opened) {
        TRVFLE_RECORD_ERROR(1020);
        TRVERROR_WriteToLOGFile("Error in OpenTRV File: %s\n", m_strTRVFileName.c_str());
        m_bOpen = FALSE;
        return 0;
    }
    m_bOpen = TRUE;
    return 1;
}

int CFileIO::FlushWriteCache()
{
    // Nothing to flush counts as success, so callers need not ask first whether a cache exists or
    // the file is open.
    if (m_pWriteCache == nullptr || !m_bOpen)
        return 1;
    if (m_pWriteCache->Flush())
        return 1;
    TRVFLE_RECORD_ERROR(1022);
    TRVERROR_WriteToLOGFile("Fehler in WriteRow()\n");
    return 0;
}

// The cache is deleted even when its flush failed. The return value is then the only sign to the
// caller that rows did not reach the file.
int CFileIO::DropWriteCache()
{
    const int flushed = FlushWriteCache();
    delete m_pWriteCache;
    m_pWriteCache = nullptr;
    return flushed;
}

void CFileIO::DropReadCache()
{
    delete m_pReadCache;
    m_pReadCache = nullptr;
}

// `end` is the position just past the row: one ending at 1000 fits a file of 1000 bytes. A
// read-only file is not measured again, so the caller must have put its length into `known`
// before. Otherwise the length is taken anew only when `known` is too small, which spares a file
// query for most rows.
bool CFileIO::WithinFile(uint64_t end, uint64_t& known)
{
    if (end <= known)
        return true;
    if (m_nReadOnly)
        return false;
    try {
        known = GetLength();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return end <= known;
}

// Closing a closed object returns 1, so repeated calls do no harm. A failed flush does not stop
// the close; its 0 is passed on as the result. If Close itself throws, m_bOpen stays TRUE and
// error 1024 is recorded.
int CFileIO::CloseTRV()
{
    if (!m_bOpen)
        return 1;
    // Rows still gathered in the write cache go to the file before it closes.
    int result = FlushWriteCache();
    try {
        Close();
        m_bOpen = FALSE;
    } catch (CException* e) {
        e->Delete();
        TRVFLE_RECORD_ERROR(1024);
        TRVERROR_WriteToLOGFile("Fehler bei Close\n");
        return 0;
    }
    return result;
}

int CFileIO::TempClose()
{
    if (!m_bOpen)
        return 1;
    int result = 1;
    try {
        // The position has to be read before the close, as a closed file has none to give. Failure
        // here still lets the close go ahead but turns the result into 0.
        m_dwSavedPosition = GetPosition();
    } catch (CException* e) {
        e->Delete();
        TRVFLE_RECORD_ERROR(1023);
        TRVERROR_WriteToLOGFile("Error during Seek in TempClose()\n");
        result = 0;
    }
    const int closed = CloseTRV();
    // Counts the temporary close even when it failed, so that the matching TempOpen finds a count
    // to take back. A call on a file already closed returns earlier and is not counted.
    ++m_wTempClosedCounter;
    TRVERROR_WriteToLOGFile(closed ? "TempClose with OK\n" : "TempClose with ERROR\n");
    return closed && result ? 1 : 0;
}

// Reverses TempClose: takes one off the counter, reopens in the stored mode and seeks to the saved
// position. With one TempClose before it, the counter goes from 1 to 0.
int CFileIO::TempOpen()
{
    if (m_bOpen)
        return 1;
    int result = 1;
    // Without a matching TempClose the result is 0, yet the file is still opened below. The test
    // also keeps the unsigned counter from wrapping below 0.
    if (m_wTempClosedCounter == 0) {
        TRVERROR_WriteToLOGFile("Error in TempOpen, m_wTempClosedCounter isn't closed\n");
        result = 0;
    } else {
        --m_wTempClosedCounter;
    }
    if (!OpenTRV(m_nReadOnly)) {
        TRVERROR_WriteToLOGFile("Error in TempOpen() after OpenTRV()\n");
        result = 0;
    } else {
        try {
            Seek(static_cast<LONG>(m_dwSavedPosition), CFile::begin);
        } catch (CException* e) {
            e->Delete();
            TRVERROR_WriteToLOGFile("Error during Seek in TempOpen()\n");
            result = 0;
        }
    }
    TRVERROR_WriteToLOGFile(result ? "TempOpen with OK\n" : "TempOpen with ERROR\n");
    return result;
}

// These defaults do nothing and report success, while row lengths and positions answer 0. A format
// that leaves one out therefore gets no error from calling it.
int CFileIO::LoadImage(int, bool, bool) { return 1; }
int CFileIO::FreeImage() { return 1; }
int CFileIO::ReadHeader(PARAMETERSET) { return 1; }
int CFileIO::WriteHeader() { return 1; }
int CFileIO::ReadRowlenInfo() { return 1; }
int CFileIO::WriteRowlenInfo() { return 1; }
int CFileIO::HeaderToKGV(PARAMETERSET) { return 1; }
int CFileIO::KGVToHeader(PARAMETERSET) { return 1; }
DWORD CFileIO::GetRowlen(DWORD) { return 0; }
DWORD CFileIO::GetRowpos(DWORD) { return 0; }
int CFileIO::ReadRow(DWORD, CBuffer&, DWORD&, ROWTYPE) { return 1; }
int CFileIO::WriteRow(DWORD, CBuffer&, DWORD) { return 1; }
WORD CFileIO::GetSchablonenanzahl() { return m_wScreenCount; }

void CFileIO::SetSchablonenindexEx(DWORD mask)
{
    m_dwScreenMask = mask;
    TRVERROR_WriteToLOGFile("Screenindex set to %d from %d\n", static_cast<int>(mask), static_cast<int>(m_wScreenCount));
}

DWORD CFileIO::GetSchablonenindexEx() { return m_dwScreenMask; }
const char* CFileIO::GetScreenName(int) { return ""; }
CBuffer* CFileIO::GetOverviewBuffer() { return m_pOverview; }

// The base has no extended overview. It sets both sizes to 0, so a caller that looks at them
// before the null result does not read stale values.
CBuffer* CFileIO::GetOverviewBufferEx(DWORD* width, DWORD* height)
{
    if (width != nullptr)
        *width = 0;
    if (height != nullptr)
        *height = 0;
    return nullptr;
}

int CFileIO::GenerateOverview() { return 1; }
Srgb CFileIO::GetPalettenEintrag(WORD) { return Srgb{0, 0, 0}; }
void CFileIO::SetPalettenEintrag(WORD, const Srgb&) {}
int CFileIO::MaskRow(char*, DWORD, DWORD) { return 1; }
DWORD CFileIO::EnableReadCache(DWORD, int) { return 0; }
DWORD CFileIO::EnableWriteCache(DWORD, int) { return 0; }
DWORD CFileIO::GetRealPatternLength() { return 0; }
WORD CFileIO::GetPubFileType() { return 0; }
void CFileIO::Recalculate2LVGraph(WORD, unsigned char*) {}
void CFileIO::SetGraphValues() {}
void CFileIO::GenerateGraphTranslationTable() {}

// Typed parameter access.

int CFileIO::SetParameter(KGVINDEX index, WORD value, int valid, int unit)
{
    return m_pKGV ? m_pKGV->SetValue(index, value, valid, unit) : 0;
}
int CFileIO::SetParameter(KGVINDEX index, int value, int valid, int unit)
{
    return m_pKGV ? m_pKGV->SetValue(index, value, valid, unit) : 0;
}
int CFileIO::SetParameter(KGVINDEX index, DWORD value, int valid, int unit)
{
    return m_pKGV ? m_pKGV->SetValue(index, value, valid, unit) : 0;
}
int CFileIO::SetParameter(KGVINDEX index, float value, int valid, int unit)
{
    return m_pKGV ? m_pKGV->SetValue(index, value, valid, unit) : 0;
}
int CFileIO::SetParameter(KGVINDEX index, double value, int valid, int unit)
{
    return m_pKGV ? m_pKGV->SetValue(index, value, valid, unit) : 0;
}
int CFileIO::SetParameter(KGVINDEX index, const char* text, int valid, int unit)
{
    return m_pKGV ? m_pKGV->SetText(index, text, valid, unit) : 0;
}
int CFileIO::GetParameter(KGVINDEX index, WORD& value, int unit) const
{
    return m_pKGV ? m_pKGV->GetValue(index, value, unit) : 0;
}
int CFileIO::GetParameter(KGVINDEX index, int& value, int unit) const
{
    return m_pKGV ? m_pKGV->GetValue(index, value, unit) : 0;
}
int CFileIO::GetParameter(KGVINDEX index, DWORD& value, int unit) const
{
    return m_pKGV ? m_pKGV->GetValue(index, value, unit) : 0;
}
int CFileIO::GetParameter(KGVINDEX index, float& value, int unit) const
{
    return m_pKGV ? m_pKGV->GetValue(index, value, unit) : 0;
}
int CFileIO::GetParameter(KGVINDEX index, double& value, int unit) const
{
    return m_pKGV ? m_pKGV->GetValue(index, value, unit) : 0;
}
char* CFileIO::GetParameter(KGVINDEX index, char* text, int unit) const
{
    return m_pKGV ? m_pKGV->GetText(index, text, unit) : nullptr;
}

// A missing block reads as 0.0, which a caller cannot tell from a stored zero.
double CFileIO::KGV(KGVINDEX index) const
{
    return m_pKGV ? m_pKGV->Value(index) : 0.0;
}

void CFileIO::SetKGV(KGVINDEX index, double value)
{
    if (m_pKGV)
        m_pKGV->SetValue(index, value, 1, 0);
}

// Both ends are included. With 80 and 95, for instance, indices 80 to 84 and 91 to 95 are cleared
// and 85 to 90 keep their values and flags.
void CFileIO::ClearValidRange(int first, int last)
{
    if (!m_pKGV)
        return;
    for (int i = first; i <= last; ++i) {
        if (i >= 85 && i <= 90)
            continue;
        m_pKGV->SetText(i, "0.0", 0, 0);
        m_pKGV->ClearValid(i);
    }
}

void CFileIO::ClearValidAll() { ClearValidRange(0, CKGVParameter::kCount - 1); }

// Text parameters and indices without a definition are left alone, and the answer is 1 in every
// case. A value already within its limits is stored again as well, so the call also marks the
// parameter valid. With limits 5 and 100, a stored 120 becomes 100 and a stored 50 stays 50.
int CFileIO::MakeParameterInrange(KGVINDEX index)
{
    const CKGVParameter::Definition* row = CKGVParameter::DefinitionOf(index);
    if (!m_pKGV || row == nullptr || row->type == kTypeText)
        return 1;
    double value = m_pKGV->Value(index);
    if (value <= row->lower)
        value = row->lower;
    else if (value >= row->upper)
        value = row->upper;
    m_pKGV->SetValue(index, value, 1, 0);
    return 1;
}

// The read cache queries.

int CFileIO::RefreshCache() { return m_pReadCache ? m_pReadCache->Refresh() : 0; }
int CFileIO::RefreshCache(DWORD row) { return m_pReadCache ? m_pReadCache->RefreshAt(row) : 0; }
DWORD CFileIO::GetActReadCachePos() const { return m_pReadCache ? m_pReadCache->GetActPos() : 0; }
DWORD CFileIO::GetFirstRowNrInCache() const { return m_pReadCache ? m_pReadCache->GetFirstRow() : 0; }
DWORD CFileIO::GetLastRowNrInCache() const { return m_pReadCache ? m_pReadCache->GetLastRow() : 0; }

// Tells whether a times x lies strictly less than 1 from b. For a = 100 and x = 2.5 the product is
// 250, so b = 250 gives 1 and b = 251 gives 0.
int CFileIO::IsNear(DWORD a, DWORD b, double x)
{
    const double v = static_cast<double>(a) * x;
    return v > static_cast<double>(b) - 1.0 && v < static_cast<double>(b) + 1.0 ? 1 : 0;
}

// Two steps in a fixed order: an illegal float becomes 0 first, and that 0 must then pass the
// limits. With limits 5 and 100 a NaN turns into 0 and then 5, and the result is 0; with limits 0
// and 100 it stays 0 and the result is 1.
int CFileIO::CheckTheFloat(const char* name, float* value, float minimum, float maximum, bool* replaced)
{
    // Slack for values that miss a limit by rounding: with a minimum of 0, -0.0000001 is kept as
    // it is, while -0.001 becomes 0. The comparison is done in double so that the slack is not
    // lost beside larger limits.
    constexpr double kTolerance = 1.1920929e-7;
    if (replaced != nullptr)
        *replaced = false;
    if (value == nullptr)
        return 1;
    int result = 1;
    // Only NaN and the infinities are illegal floats; a minus sign in front of the digits is a
    // legal value, which the limits below still bound.
    if (!std::isfinite(*value)) {
        const std::string text = win32::Format("%f", static_cast<double>(*value));
        TRVERROR_WriteToLOGFile("Illegal Float: %s found in CheckTheFloat\n", text.c_str());
        *value = 0.0f;
        if (replaced != nullptr)
            *replaced = true;
    }
    if (static_cast<double>(*value) < static_cast<double>(minimum) - kTolerance) {
        TRVERROR_WriteToLOGFile("Parameter %s in CheckTheFloat was %f, changed to %f\n", name,
                                static_cast<double>(*value), static_cast<double>(minimum));
        *value = minimum;
        result = 0;
    } else if (static_cast<double>(*value) > static_cast<double>(maximum) + kTolerance) {
        TRVERROR_WriteToLOGFile("Parameter %s in CheckTheFloat was %f, changed to %f\n", name,
                                static_cast<double>(*value), static_cast<double>(maximum));
        *value = maximum;
        result = 0;
    }
    if (result == 0 && replaced != nullptr)
        *replaced = true;
    return result;
}

// Only a null header or, for file type 0, bad counts make the result 0. The answers of
// CheckTheFloat are dropped on purpose of the flow: float fields are repaired in place and do not
// reject the header.
int CFileIO::CheckSepHeader(SepHeader* h)
{
    if (h == nullptr)
        return 0;
    int result = 1;
    const bool separation = GetFiletype() == 0;
    if (separation && h->lData < 0) {
        TRVERROR_WriteToLOGFile("pSep->lData out of range\n");
        result = 0;
    }
    CheckTheFloat("fRevnr", &h->fRevnr, 0.0f, FLT_MAX);
    // The text fields come from a file and need not end in a zero. Forcing the last byte keeps
    // string reads inside each array, at the cost of a final character in a completely full field.
    h->customer[sizeof h->customer - 1] = '\0';
    h->date[sizeof h->date - 1] = '\0';
    h->remark[sizeof h->remark - 1] = '\0';
    if (separation) {
        if (h->dwPixelX < 1 || h->dwPixelX > 384000) {
            TRVERROR_WriteToLOGFile("pSep->dwPixelX %ld out of range\n", h->dwPixelX);
            result = 0;
        }
        if (h->dwPixelY < 1 || h->dwPixelY > 64000) {
            TRVERROR_WriteToLOGFile("pSep->dwPixelY %ld out of range\n", h->dwPixelY);
            result = 0;
        }
        // Equal is allowed: with dwPixelY at 1000, a dwDrop of 1000 passes and 1001 does not.
        if (h->dwDrop > h->dwPixelY) {
            TRVERROR_WriteToLOGFile("pSep->dwDrop %ld out of range\n", h->dwDrop);
            result = 0;
        }
    }
    CheckTheFloat("fResx", &h->fResx, 5.0f, 100.0f);
    CheckTheFloat("fResy", &h->fResy, 5.0f, 100.0f);
    CheckTheFloat("fOparea", &h->fOparea, 0.0f, 100.0f);

    struct Field {
        const char* name;
        float* value;
    };
    // Any replacement in a group, an illegal float as well as a limit, means the group's data
    // no longer vouch for themselves.
    auto checkGroup = [this](std::initializer_list<Field> fields) {
        bool changed = false;
        for (const Field& f : fields) {
            bool replaced = false;
            // With these limits no finite value can be out of range, so `replaced` is set for NaN
            // and infinities alone. The loop goes on after a hit, so the remaining fields are
            // repaired too.
            CheckTheFloat(f.name, f.value, -FLT_MAX, FLT_MAX, &replaced);
            changed = changed || replaced;
        }
        return changed;
    };
    // One illegal float withdraws the valid mark of the engraver data, though the other values
    // stay in place. A group with no replacement leaves the flag as the file had it.
    if (checkGroup({{"fSumfang", &h->fSumfang},
                    {"fBas", &h->fBas},
                    {"fHas", &h->fHas},
                    {"fGhres", &h->fGhres},
                    {"fDruckbreite", &h->fDruckbreite},
                    {"fGravurbeginn", &h->fGravurbeginn},
                    {"fCutspeed", &h->fCutspeed},
                    {"fEngrfokus", &h->fEngrfokus},
                    {"fLaserpower", &h->fLaserpower}}))
        h->engraverDataValid = 0;
    if (checkGroup({{"fHaf", &h->fHaf},
                    {"fBaf", &h->fBaf},
                    {"fPlhres", &h->fPlhres},
                    {"fPlothoehe", &h->fPlothoehe},
                    {"fPlotbreite", &h->fPlotbreite},
                    {"fPlotbeginn", &h->fPlotbeginn},
                    {"fPlotfokus", &h->fPlotfokus},
                    {"fPlotpower", &h->fPlotpower},
                    {"fPlotspeed", &h->fPlotspeed}}))
        h->plotterDataValid = 0;
    // These three have no valid flag of their own, so the group is repaired and the answer is not
    // used.
    checkGroup({{"sep4data.fStartDeltaX", &h->fStartDeltaX},
                {"sep4data.fStartDeltaY", &h->fStartDeltaY},
                {"sep4data.fPulsverlaeng", &h->fPulsverlaeng}});
    return result;
}
