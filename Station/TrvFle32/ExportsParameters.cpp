// The TRVFILE_ exports of the KGV parameter block: values, flags, groups, defaults, the raster
// graph, the copy between files and the parameter computations.
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/detail/Exports.h"

namespace {

using trvfle::FindFile;

// Stores a value and then lets the file pull that parameter into its range, so a caller may read
// back something other than it passed in. The result is 0 for an unknown handle or a refused
// value, and 1 once the value is stored; what the range step returns is not passed on.
template <class T>
int SetWithRange(HTRV handle, KGVINDEX index, const T& value, WORD valid, int unit)
{
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return 0;
    if (!file->SetParameter(index, value, valid, unit))
        return 0;
    // The range step works on the stored value, so it has to follow a successful SetParameter.
    file->MakeParameterInrange(index);
    return 1;
}

// With an unknown handle the result is 0 and value keeps what the caller had in it, so callers
// must test the result before using the value.
template <class T>
int Get(HTRV handle, KGVINDEX index, T& value, int unit)
{
    CFileIO* file = FindFile(handle);
    return file ? file->GetParameter(index, value, unit) : 0;
}

// Turns the pointer that the text getter returns into 1 or 0. An unknown handle also leaves an
// empty string in the buffer, so a caller who ignores the result does not print old contents.
int GetText(HTRV handle, KGVINDEX index, char* text, int unit)
{
    CFileIO* file = FindFile(handle);
    if (file == nullptr) {
        if (text != nullptr)
            text[0] = '\0';
        return 0;
    }
    return file->GetParameter(index, text, unit) != nullptr ? 1 : 0;
}

// Folds two cases into one null result: the handle names no file, or the file has no parameter
// block. The exports below therefore need a single test before they use the block.
CKGVParameter* Block(HTRV handle)
{
    CFileIO* file = FindFile(handle);
    return file ? file->Parameters() : nullptr;
}

}  // namespace

// Writes the four value exports for one numeric type. The plain and the Unit variants differ in
// the last argument alone, 0 or 1, which is handed through to the file. The setters go through
// SetWithRange and so end in the range step; the getters change nothing in the file.
#define TRVFILE_SET(TYPE)                                                                        \
    int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const TYPE& value, const WORD& valid) \
    {                                                                                           \
        TRVFILE_ENTER();                                                                        \
        return SetWithRange(handle, index, value, valid, 0);                                    \
    }                                                                                           \
    int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const TYPE& value, const WORD& valid) \
    {                                                                                           \
        TRVFILE_ENTER();                                                                        \
        return SetWithRange(handle, index, value, valid, 1);                                    \
    }                                                                                           \
    int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, TYPE& value)                          \
    {                                                                                           \
        TRVFILE_ENTER();                                                                        \
        return Get(handle, index, value, 0);                                                    \
    }                                                                                           \
    int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, TYPE& value)                      \
    {                                                                                           \
        TRVFILE_ENTER();                                                                        \
        return Get(handle, index, value, 1);                                                    \
    }

// Text is left out of this list and written by hand below, because its getter fills a caller's
// buffer instead of assigning to a reference.
TRVFILE_SET(WORD)
TRVFILE_SET(int)
TRVFILE_SET(DWORD)
TRVFILE_SET(float)
TRVFILE_SET(double)
#undef TRVFILE_SET

int TRVFILE_SetParameter(HTRV handle, KGVINDEX index, const char* value, const WORD& valid)
{
    TRVFILE_ENTER();
    return SetWithRange(handle, index, value, valid, 0);
}

int TRVFILE_SetParameterUnit(HTRV handle, KGVINDEX index, const char* value, const WORD& valid)
{
    TRVFILE_ENTER();
    return SetWithRange(handle, index, value, valid, 1);
}

// No buffer size is passed, so the caller must provide room for the longest text and its
// terminator. The callers in this file that hold such a buffer themselves use kMaxText + 1
// characters.
int TRVFILE_GetParameter(HTRV handle, KGVINDEX index, char* text)
{
    TRVFILE_ENTER();
    return GetText(handle, index, text, 0);
}

int TRVFILE_GetParameterUnit(HTRV handle, KGVINDEX index, char* text)
{
    TRVFILE_ENTER();
    return GetText(handle, index, text, 1);
}

// Goes straight to the block and not through SetWithRange, so no range step follows a change of
// the graph.
int TRVFILE_SetRastergraph(HTRV handle, WORD entry, WORD value, const WORD& valid)
{
    TRVFILE_ENTER();
    CKGVParameter* block = Block(handle);
    return block ? block->SetRastergraph(entry, value, valid) : 0;
}

// An entry at or beyond kGraphEntries is refused before the block is asked, and value is then left
// as it was.
int TRVFILE_GetRastergraph(HTRV handle, WORD entry, WORD& value)
{
    TRVFILE_ENTER();
    CKGVParameter* block = Block(handle);
    if (block == nullptr || entry >= CKGVParameter::kGraphEntries)
        return 0;
    value = block->GetRastergraph(entry);
    return 1;
}

// NAME is pasted into both the export's name and the block's method name, so a new flag needs
// matching Set, Clear and Get methods on the block. Set and Clear do nothing for an unknown
// handle, and Get answers 0, which a caller cannot tell from a cleared flag.
#define TRVFILE_FLAG(NAME)                                  \
    void TRVFILE_Set##NAME(HTRV handle, KGVINDEX index)     \
    {                                                       \
        TRVFILE_ENTER();                                    \
        if (CKGVParameter* block = Block(handle))           \
            block->Set##NAME(index);                        \
    }                                                       \
    void TRVFILE_Clear##NAME(HTRV handle, KGVINDEX index)   \
    {                                                       \
        TRVFILE_ENTER();                                    \
        if (CKGVParameter* block = Block(handle))           \
            block->Clear##NAME(index);                      \
    }                                                       \
    int TRVFILE_Get##NAME(HTRV handle, KGVINDEX index)      \
    {                                                       \
        TRVFILE_ENTER();                                    \
        CKGVParameter* block = Block(handle);               \
        return block ? block->Get##NAME(index) : 0;         \
    }

// For example, Valid expands to TRVFILE_SetValid, TRVFILE_ClearValid and TRVFILE_GetValid for a
// single index. The ClearValid exports further down work on whole index ranges, both ends given,
// and carry the group's name as a suffix.
TRVFILE_FLAG(Valid)
TRVFILE_FLAG(FehlerFlag)
TRVFILE_FLAG(WarningFlag)
#undef TRVFILE_FLAG

#define TRVFILE_CLEAR(NAME, FIRST, LAST)            \
    void TRVFILE_ClearValid##NAME(HTRV handle)      \
    {                                               \
        TRVFILE_ENTER();                            \
        if (CFileIO* file = FindFile(handle))       \
            file->ClearValidRange(FIRST, LAST);     \
    }

TRVFILE_CLEAR(All, 0, 93)
TRVFILE_CLEAR(Engraver, 15, 32)
TRVFILE_CLEAR(Plotter, 33, 51)
TRVFILE_CLEAR(Scanner, 52, 69)
TRVFILE_CLEAR(Raster, 70, 77)
TRVFILE_CLEAR(Maschine, 78, 84)
#undef TRVFILE_CLEAR

PARTYPE TRVFILE_GetType(HTRV handle, KGVINDEX index)
{
    TRVFILE_ENTER();
    CKGVParameter* block = Block(handle);
    // Type 0 is also the answer for an unknown handle.
    return block ? block->GetType(index) : 0;
}

// The result tells whether a block was found, not what the block did with the index.
int TRVFILE_SetDefaultParameter(HTRV handle, KGVINDEX index, double value)
{
    TRVFILE_ENTER();
    CKGVParameter* block = Block(handle);
    if (block == nullptr)
        return 0;
    block->SetDefault(index, value);
    return 1;
}

// A result of 0.0 may mean a default of 0 or an unknown handle.
double TRVFILE_GetDefaultParameter(HTRV handle, KGVINDEX index)
{
    TRVFILE_ENTER();
    CKGVParameter* block = Block(handle);
    return block ? block->GetDefault(index) : 0.0;
}

int TRVFILE_SetUnitSystem(HTRV handle, UNITTYPE resolutions, UNITTYPE lengths)
{
    TRVFILE_ENTER();
    CKGVParameter* block = Block(handle);
    if (block == nullptr)
        return 0;
    return block->SetUnitSystem(static_cast<WORD>(resolutions), static_cast<WORD>(lengths));
}

void TRVFILE_DebugParameter(HTRV handle)
{
    TRVFILE_ENTER();
    CFileIO* file = FindFile(handle);
    if (file == nullptr)
        return;
    char text[CKGVParameter::kMaxText + 1];
    for (int i = 0; i <= 14; ++i)
        file->GetParameter(i, text, 0);
    for (int i = 52; i <= 69; ++i)
        file->GetParameter(i, text, 0);
}

// Copies parameter by parameter through typed reads and writes with unit 0, marking the copies
// valid. It calls SetParameter directly, so the destination gets the source's values without a
// range step. Index 1, which CFile8000 fills with the file name, is among those left out, so the
// destination keeps its own name.
void TRVFILE_CopyParameter(HTRV source, HTRV destination)
{
    TRVFILE_ENTER();
    CFileIO* from = FindFile(source);
    CFileIO* to = FindFile(destination);
    if (from == nullptr || to == nullptr)
        return;
    auto copyDWord = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            // Starting from 0 gives the write a defined value even if the read leaves v alone.
            DWORD v = 0;
            from->GetParameter(i, v, 0);
            to->SetParameter(i, v, 1, 0);
        }
    };
    auto copyDouble = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            double v = 0;
            from->GetParameter(i, v, 0);
            to->SetParameter(i, v, 1, 0);
        }
    };
    auto copyWord = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            WORD v = 0;
            from->GetParameter(i, v, 0);
            to->SetParameter(i, v, 1, 0);
        }
    };
    auto copyText = [&](int index) {
        // The zeroed buffer makes a read that writes nothing come out as an empty string.
        char text[CKGVParameter::kMaxText + 1] = {};
        from->GetParameter(index, text, 0);
        to->SetParameter(index, text, 1, 0);
    };
    // The type chosen for a range has to fit how the parameter is stored: CFile8000::HeaderToKGV,
    // for instance, sets 2 to 4 as DWORD and 5 to 9 as double. Gaps between the ranges, such as
    // 10, 11, 32 and 33, are parameters that are not copied.
    copyDWord(2, 4);
    copyDouble(5, 9);
    copyText(12);
    copyWord(13, 13);
    copyDouble(16, 18);
    copyDWord(19, 19);
    copyDouble(20, 23);
    copyWord(24, 24);
    copyDouble(25, 29);
    copyWord(30, 31);
    copyDouble(34, 41);
    copyWord(42, 42);
    copyDouble(43, 48);
    copyWord(49, 50);
    copyWord(53, 53);
    copyDouble(54, 60);
    copyWord(61, 61);
    copyDouble(62, 68);
    copyWord(71, 72);
    copyDouble(73, 74);
    copyText(76);
    copyDouble(79, 83);
    CKGVParameter* fromBlock = from->Parameters();
    CKGVParameter* toBlock = to->Parameters();
    // The graph lives in the blocks and not behind a parameter index, so it is copied from block
    // to block, and left out if either file has none.
    if (fromBlock != nullptr && toBlock != nullptr) {
        for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
            toBlock->SetRastergraph(i, fromBlock->GetRastergraph(i), 1);
    }
    // The palette follows for source files of type 2 alone; the type of the destination is not
    // looked at.
    if (from->GetFiletype() == 2) {
        for (WORD i = 0; i < 256; ++i)
            to->SetPalettenEintrag(i, from->GetPalettenEintrag(i));
    }
}

// The export's name and the method's name are separate arguments, so several exports can share one
// method. An unknown handle gives 0.
#define TRVFILE_COMPUTE(EXPORT, CALL)              \
    int EXPORT(HTRV handle)                        \
    {                                              \
        TRVFILE_ENTER();                           \
        CFileIO* file = FindFile(handle);          \
        return file ? file->CALL() : 0;            \
    }
// The same for methods that take the index of the parameter concerned.
#define TRVFILE_REACT(EXPORT, CALL)                \
    int EXPORT(HTRV handle, KGVINDEX index)        \
    {                                              \
        TRVFILE_ENTER();                           \
        CFileIO* file = FindFile(handle);          \
        return file ? file->CALL(index) : 0;       \
    }

// The Zebing exports run the engraving methods, and the four Inrange exports all end in
// MakeParameterInrange, which picks the parameter by its index. A change to one of these methods
// therefore shows in several exports.
TRVFILE_REACT(TRVFILE_CalcEngravingParameterReaktion, CalcEngravingParameterReaktion)
TRVFILE_REACT(TRVFILE_CalcZebingParameterReaktion, CalcEngravingParameterReaktion)
TRVFILE_REACT(TRVFILE_CalcPlottingParameterReaktion, CalcPlottingParameterReaktion)
TRVFILE_REACT(TRVFILE_CalcScanningParameterReaktion, CalcScanningParameterReaktion)
TRVFILE_REACT(TRVFILE_MakeParameterInrange, MakeParameterInrange)
TRVFILE_REACT(TRVFILE_MakeEngravingParameterInrange, MakeParameterInrange)
TRVFILE_REACT(TRVFILE_MakePlottingParameterInrange, MakeParameterInrange)
TRVFILE_REACT(TRVFILE_MakeScanningParameterInrange, MakeParameterInrange)
TRVFILE_COMPUTE(TRVFILE_CalcDefaultEngravingParameter, CalcDefaultEngravingParameter)
TRVFILE_COMPUTE(TRVFILE_CalcDefaultPlottingParameter, CalcDefaultPlottingParameter)
TRVFILE_COMPUTE(TRVFILE_CalcDefaultRasterParameter, CalcDefaultRasterParameter)
TRVFILE_COMPUTE(TRVFILE_CalcDefaultScanningParameter, CalcDefaultScanningParameter)
TRVFILE_COMPUTE(TRVFILE_EngravingParameterFehlermarkierung, EngravingParameterFehlermarkierung)
TRVFILE_COMPUTE(TRVFILE_ZebingParameterFehlermarkierung, EngravingParameterFehlermarkierung)
TRVFILE_COMPUTE(TRVFILE_PlottingParameterFehlermarkierung, PlottingParameterFehlermarkierung)
TRVFILE_COMPUTE(TRVFILE_ScanningParameterFehlermarkierung, ScanningParameterFehlermarkierung)
#undef TRVFILE_COMPUTE
#undef TRVFILE_REACT
