// The frame the line operation classes share: creation with a pixmap type, the operation
// interface and its inner objects, the error record, the marshaler, and the module's registration.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "Defines/TypeLibModules.h"
#include "platform/com/Marshal.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

using namespace lineworkstest;

namespace {

// Exercises what the line operation classes have in common, mostly by running one check over a
// table of classes. An object is obtained by CLSID as IOmbraCreate, Create gives it a pixmap type,
// and only then does a query yield the operation interface, except for the copier, which offers it
// at once. Errors of the creation and of the operation end in one record, read through ITDError.
// The later tests read the registry keys, the class table, the class factories and the module's
// unload answer. CoCreateInstance depends on the registration held by scope_, so the test that
// unregisters the module makes no objects afterwards.
class LineWorksFrame : public ::testing::Test {
protected:
    LineWorksScope scope_;
};

// One of the classes made through Create: its id, its operation interface, whether Create takes
// any type, and the last of the types from 1 it takes otherwise.
struct ClassCase {
    const char* name;
    const CLSID* clsid;
    const IID* operation;
    bool anyType;
    // Whether the object answers a query for IID_IMarshal, which it must do even before Create.
    bool marshaler;
    // Rows that leave this out accept every type up to PixmapType_TrCExpanded. It has no effect in
    // a row with anyType set.
    int32_t lastType = PixmapType_TrCExpanded;
};
// Eleven rows. TRCHistogramAnalyzer has no IOmbraCreate, which the loops over this table ask for,
// so it is tested on its own.
const ClassCase kClasses[] = {
    {"LineStepper", &CLSID_LineStepper, &IID_ILineStepper, false, true},
    {"LineSetter", &CLSID_LineSetter, &IID_ILineSetter, false, false},
    {"LineCopier", &CLSID_LineCopier, &IID_ILineCopier, true, false},
    {"LineShifter", &CLSID_LineShifter, &IID_ILineShifter, false, false},
    {"LineFlipper", &CLSID_LineFlipper, &IID_ILineFlipper, false, false},
    {"LutApplierLUT", &CLSID_LutApplierLUT, &IID_ILutApplierLUT, false, false, PixmapType_L12Expanded},
    {"LutApplierLUTToLUT", &CLSID_LutApplierLUTToLUT, &IID_ILutApplierLUTToLUT, false, false, PixmapType_L12Expanded},
    {"LutApplierTrcToLUT", &CLSID_LutApplierTrcToLUT, &IID_ILutApplierTrcToLUT, false, false, PixmapType_L12Expanded},
    {"ChannelSplitter", &CLSID_ChannelSplitter, &IID_IChannelSplitter, false, true, PixmapType_L12Expanded},
    {"LineApplier", &CLSID_LineApplier, &IID_ILineApplier, false, true},
    {"HistogramAnalyzer", &CLSID_HistogramAnalyzer, &IID_IHistogramAnalyzer, false, false, PixmapType_L12Expanded},
};

// A failed creation is recorded as a test failure and returns a null pointer; it does not stop the
// calling test.
CComPtr<IOmbraCreate> MakeUncreated(REFCLSID clsid)
{
    CComPtr<IOmbraCreate> create;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    return create;
}

HRESULT CreateWith(IOmbraCreate* create, int32_t type, unsigned int bytes = 4)
{
    // Create receives the type as raw bytes. The address is that of the by-value parameter and is
    // valid only during this call.
    return create->Create(reinterpret_cast<BYTE*>(&type), bytes);
}

// Declared early because the colour histogram test uses it before its definition. The default
// argument stands here and may not be repeated there.
std::string ReadValue(const std::string& path, const char* value = nullptr);

CComPtr<IUnknown> QueryOf(IUnknown* object, REFIID iid, HRESULT* hr)
{
    IUnknown* raw = reinterpret_cast<IUnknown*>(uintptr_t(1));
    *hr = object->QueryInterface(iid, reinterpret_cast<void**>(&raw));
    CComPtr<IUnknown> held;
    // QueryInterface has already added a reference, so Attach takes it over without adding
    // another, and the returned pointer releases it once.
    held.Attach(raw == reinterpret_cast<IUnknown*>(uintptr_t(1)) ? nullptr : raw);
    return held;
}

TEST_F(LineWorksFrame, CreateTakesTheTypesOfTheClass)
{
    ASSERT_TRUE(scope_.Registered());
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        // The six types, then values just outside them on both sides and a negative one. The
        // copier's row expects S_OK for all nine.
        for (int32_t type : {1, 2, 3, 4, 5, 6, 0, 7, -1}) {
            SCOPED_TRACE(type);
            // A new object for each type: on a reused one, the result of an earlier Create could
            // be mistaken for that of this one.
            CComPtr<IOmbraCreate> create = MakeUncreated(*c.clsid);
            // A row ending at PixmapType_L12Expanded must refuse the TrC types, although other
            // classes in the table take them.
            const bool taken = c.anyType || (type >= 1 && type <= c.lastType);
            EXPECT_EQ(CreateWith(create, type), taken ? S_OK : E_FAIL);
            HRESULT hr = S_OK;
            CComPtr<IUnknown> operation = QueryOf(create, *c.operation, &hr);
            if (taken) {
                EXPECT_EQ(hr, S_OK);
                EXPECT_NE(operation.p, nullptr);
            } else {
                // The record is read through the creation interface, the only way to it here,
                // since a refused type gives no operation interface.
                EXPECT_EQ(ErrorOf(create), LINEWORKS_E_PIXMAPTYPE);
                EXPECT_EQ(hr, E_NOINTERFACE);
                EXPECT_EQ(operation.p, nullptr);  // null, not left as it was
            }
        }
    }
}

TEST_F(LineWorksFrame, OperationInterfaceOnlyAfterCreate)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IOmbraCreate> create = MakeUncreated(*c.clsid);
        HRESULT hr = S_OK;
        CComPtr<IUnknown> operation = QueryOf(create, *c.operation, &hr);
        // The copier serves its interface itself, from the start.
        EXPECT_EQ(hr, c.anyType ? S_OK : E_NOINTERFACE);
        CComPtr<IUnknown> marshal = QueryOf(create, IID_IMarshal, &hr);
        EXPECT_EQ(hr, c.marshaler ? S_OK : E_NOINTERFACE);
        // The error record must be reachable before Create succeeds, or the reason for a refused
        // type could not be read.
        CComPtr<IUnknown> errors = QueryOf(create, IID_ITDError, &hr);
        EXPECT_EQ(hr, S_OK);
    }
}

// The colour histogram needs no Create: it has no creation interface and works at once.
TEST_F(LineWorksFrame, ColourHistogramWorksWithoutCreate)
{
    CComPtr<IUnknown> object;
    ASSERT_EQ(CoCreateInstance(CLSID_TRCHistogramAnalyzer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    HRESULT hr = S_OK;
    EXPECT_EQ(QueryOf(object, IID_IOmbraCreate, &hr).p, nullptr);
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_EQ(QueryOf(object, IID_IMarshal, &hr).p, nullptr);
    EXPECT_EQ(hr, E_NOINTERFACE);
    CComPtr<IUnknown> errors = QueryOf(object, IID_ITDError, &hr);
    EXPECT_EQ(hr, S_OK);
    CComPtr<ITRCHistogramAnalyzer> analyzer;
    ASSERT_EQ(object->QueryInterface(IID_ITRCHistogramAnalyzer, reinterpret_cast<void**>(&analyzer)), S_OK);
    // One counter for each 24-bit value: 16,777,216 counters of 4 bytes, 64 MiB, which is why they
    // are on the heap.
    std::vector<unsigned int> counts(size_t(1) << 24, 0);
    EXPECT_EQ(analyzer->Do(ExpandedLine<uint32_t>({5, 5}), counts.data()), S_OK);
    EXPECT_EQ(counts[5], 2u);
    // The registration test walks kClasses, where this class has no row, so its keys are checked
    // here.
    const std::string classKey = "CLSID\\" + com::GuidToString(CLSID_TRCHistogramAnalyzer);
    EXPECT_EQ(ReadValue(classKey + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(ReadValue("LineWorks.TRCHistogramAnalyzer.1\\CLSID"), com::GuidToString(CLSID_TRCHistogramAnalyzer));
}

TEST_F(LineWorksFrame, CreationInfoIsOneWordAndMayNotBeNull)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IOmbraCreate> create = MakeUncreated(*c.clsid);
        // Type 2 lies in the accepted range of every row, so a refusal could only come from the
        // byte count of 0.
        EXPECT_EQ(CreateWith(create, 2, 0), S_OK);  // the byte count is not examined
        // The null pointer is refused by every class, even the copier, which otherwise takes any
        // type. The object has a valid type from the call before, so the refusal does not depend
        // on a first use.
        EXPECT_EQ(create->Create(nullptr, 4), E_FAIL);
        EXPECT_EQ(ErrorOf(create), OMBRA_E_NULLPOINTER);
    }
}

TEST_F(LineWorksFrame, ErrorsOfTheOperationReachTheOuterRecord)
{
    CComPtr<ILineSetter> setter = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapType_L08Expanded);
    ASSERT_NE(setter.p, nullptr);
    // The setter reports a null line with its own code, LINEWORKS_E_NULLLINE, whereas the flipper
    // and the histogram analyser report OMBRA_E_EXCEPTION for theirs.
    EXPECT_EQ(setter->Do(nullptr, 0, 1, 0, FALSE), E_FAIL);
    CComPtr<ITDError> throughOperation;
    ASSERT_EQ(setter->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&throughOperation)), S_OK);
    int error = 0;
    EXPECT_EQ(throughOperation->GetError(&error), S_OK);
    EXPECT_EQ(error, LINEWORKS_E_NULLLINE);
    // The same object: the same identity and the same record.
    CComPtr<IUnknown> a;
    CComPtr<IUnknown> b;
    // By COM's identity rule, a query for IUnknown through any interface of one object gives the
    // same pointer. Comparing these two shows that the operation interface and the error interface
    // belong to one object, even if an inner object does the work.
    setter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    throughOperation->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    EXPECT_EQ(a.p, b.p);
    CComPtr<IOmbraCreate> create;
    ASSERT_EQ(setter->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&create)), S_OK);
    EXPECT_EQ(ErrorOf(create), LINEWORKS_E_NULLLINE);
}

TEST_F(LineWorksFrame, ReplacedInnerObjectsStayUsable)
{
    CComPtr<IOmbraCreate> create = MakeUncreated(CLSID_LineShifter);
    ASSERT_EQ(CreateWith(create, PixmapType_L08Expanded), S_OK);
    CComPtr<ILineShifter> expanded;
    ASSERT_EQ(create->QueryInterface(IID_ILineShifter, reinterpret_cast<void**>(&expanded)), S_OK);
    // The second Create swaps the inner object behind the creation interface. The pointer taken
    // before must stay bound to the expanded operation and not follow the change.
    ASSERT_EQ(CreateWith(create, PixmapType_L08Compressed), S_OK);
    CComPtr<ILineShifter> compressed;
    ASSERT_EQ(create->QueryInterface(IID_ILineShifter, reinterpret_cast<void**>(&compressed)), S_OK);
    // 7 is neither TRUE nor FALSE, so the first check also shows that the call wrote the flag.
    char flag = 7;
    EXPECT_EQ(compressed->IsCompressed(&flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    EXPECT_EQ(expanded->IsCompressed(&flag), S_OK);
    EXPECT_EQ(flag, FALSE);
    // The old one still works on lines of its form.
    CComPtr<ILineData> line = ExpandedLine<uint8_t>({0x12, 0x34});
    // Shifting 8-bit pixels right by 8 leaves nothing, so 0x12 and 0x34 both become 0.
    EXPECT_EQ(expanded->Do(line, ShiftMode_8BitRight, FALSE), S_OK);
    EXPECT_EQ(PixelsOf<uint8_t>(line), (std::vector<uint8_t>{0, 0}));

    // A refused type leaves no operation interface, the pointers taken before still work.
    EXPECT_EQ(CreateWith(create, 9), E_FAIL);
    HRESULT hr = S_OK;
    EXPECT_EQ(QueryOf(create, IID_ILineShifter, &hr).p, nullptr);
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_EQ(compressed->IsCompressed(&flag), S_OK);
    // The creation pointer and the older operation go first, which leaves the newer operation
    // pointer as the only reference this test holds.
    create.Release();
    expanded.Release();
    EXPECT_EQ(compressed->IsCompressed(&flag), S_OK);  // the last pointer holds the object
}

TEST_F(LineWorksFrame, ClassSpecificAnswers)
{
    CComPtr<IOmbraCreate> copier = MakeUncreated(CLSID_LineCopier);
    // Type 9 is refused by the shifter in the test above, but the copier accepts any value.
    EXPECT_EQ(CreateWith(copier, 9), S_OK);
    CComPtr<IOmbraCreate> flipper = MakeUncreated(CLSID_LineFlipper);
    ASSERT_EQ(CreateWith(flipper, PixmapType_TrCCompressed), S_OK);
    HRESULT hr = S_OK;
    // An object serves the operation interface of its own class only, even when its type is one
    // the other class would take.
    EXPECT_EQ(QueryOf(flipper, IID_ILineCopier, &hr).p, nullptr);
    EXPECT_EQ(hr, E_NOINTERFACE);

    CComPtr<ILineSetter> setter = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapType_L12Compressed);
    _EPixmapType type = PixmapType_None;
    EXPECT_EQ(setter->GetPixmapType(&type), S_OK);
    EXPECT_EQ(type, PixmapType_L12Compressed);

    // Among the six types the odd ones are compressed and the even ones expanded.
    for (int32_t t = 1; t <= 6; ++t) {
        CComPtr<ILineStepper> stepper = MakeOperation<ILineStepper>(CLSID_LineStepper, t);
        char flag = 7;
        EXPECT_EQ(stepper->IsCompressed(&flag), S_OK);
        EXPECT_EQ(flag, t % 2 == 1 ? TRUE : FALSE) << t;
    }
}

// ---- Registration --------------------------------------------------------------------------

std::string ReadValue(const std::string& path, const char* value)
{
    char buffer[1024] = {};
    // On input the capacity of the buffer, on output the bytes written. A value that does not fit
    // makes the query fail and is reported as "<no value>".
    DWORD size = sizeof(buffer);
    HKEY key = nullptr;
    // A missing key and a missing value give different texts, so the unregistering test can
    // require that the key itself is gone. A null value name reads the key's default value.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    const LONG status = RegQueryValueEx(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

TEST_F(LineWorksFrame, RegistersEveryClassOfTheMap)
{
    ASSERT_TRUE(scope_.Registered());
    EXPECT_EQ(ReadValue("LineWorks.LineSetter"), "LineSetter Class");
    EXPECT_EQ(ReadValue("LineWorks.LineSetter\\CurVer"), "LineWorks.LineSetter.1");
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const std::string classKey = "CLSID\\" + com::GuidToString(*c.clsid);
        EXPECT_EQ(ReadValue(classKey), name + " Class");
        EXPECT_EQ(ReadValue(classKey + "\\ProgID"), "LineWorks." + name + ".1");
        EXPECT_EQ(ReadValue(classKey + "\\VersionIndependentProgID"), "LineWorks." + name);
        // LineApplier is the only class in the table registered for a single-threaded apartment;
        // the others must name "Both".
        EXPECT_EQ(ReadValue(classKey + "\\InprocServer32", "ThreadingModel"),
                  name == "LineApplier" ? "Apartment" : "Both");
        EXPECT_EQ(ReadValue(classKey + "\\TypeLib"), "{75D353B4-EB71-4DCA-9F68-6586EDFAB75D}");
        EXPECT_EQ(ReadValue("LineWorks." + name + ".1"), name + " Class");
        EXPECT_EQ(ReadValue("LineWorks." + name + ".1\\CLSID"), com::GuidToString(*c.clsid));
        EXPECT_EQ(ReadValue("LineWorks." + name + "\\CurVer"), "LineWorks." + name + ".1");

        // Widening char by char is correct because the class names are plain ASCII.
        const std::u16string progId = u"LineWorks." + std::u16string(name.begin(), name.end()) + u".1";
        CLSID byProgId{};
        ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &byProgId), S_OK);
        EXPECT_EQ(byProgId, *c.clsid);
        // Creating from the id found by name ties the ProgID to a class that can really be made,
        // not just to matching registry text.
        CComPtr<IOmbraCreate> create = MakeUncreated(byProgId);
        EXPECT_NE(create.p, nullptr);
    }
    EXPECT_EQ(ReadValue("TypeLib\\{75D353B4-EB71-4DCA-9F68-6586EDFAB75D}\\1.0"), "LineWorks 1.0 Type Library");
}

TEST_F(LineWorksFrame, TableHoldsAllTwelveClasses)
{
    // The eleven classes of kClasses and TRCHistogramAnalyzer. A class added to the module changes
    // this number.
    ASSERT_EQ(std::size(kLineWorksClasses), 12u);
    for (const LineWorksClassRow& row : kLineWorksClasses) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.threading, std::string(row.name) == "LineApplier" ? THREADFLAGS_APARTMENT : THREADFLAGS_BOTH);
        EXPECT_EQ(std::string(row.progId), "LineWorks." + std::string(row.name) + ".1");
        EXPECT_EQ(std::string(row.description), std::string(row.name) + " Class");
    }
    // Literal ids pin the constants: clients find a COM class or interface by its id, so a changed
    // one would cut them off.
    EXPECT_EQ(com::GuidToString(*kLineWorksRow_LineApplier.clsid), "{F5BEF84C-D426-4A6A-A380-11C14EAC3FBD}");
    EXPECT_EQ(com::GuidToString(IID_ILineFlipper), "{BF360F83-0B37-4313-A7D6-2C3B26DB4A97}");
}

TEST_F(LineWorksFrame, FactoriesRefuseAggregation)
{
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        CComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(*c.clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        CComPtr<IOmbraCreate> outer = MakeUncreated(*c.clsid);
        IUnknown* inner = nullptr;
        // COM allows only IID_IUnknown together with an outer object. Asking for it leaves the
        // aggregation itself as the one reason to refuse.
        EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(inner, nullptr);
    }
}

TEST_F(LineWorksFrame, ModuleStaysWhileAnObjectLives)
{
    CComPtr<IOmbraCreate> create = MakeUncreated(CLSID_LineStepper);
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so a non-null result shows
    // that making the object loaded it. The handle adds a reference of its own, which dlclose
    // gives back.
    void* module = dlopen(TARVO_LINEWORKS_SERVER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    using CanUnload = HRESULT (*)();
    auto canUnload = reinterpret_cast<CanUnload>(dlsym(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    create.Release();
    // S_OK requires that no other object of the module is alive, so this test may hold no second
    // pointer here, and one leaked by an earlier test in the same process would show up as a
    // failure.
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(module);
}

TEST_F(LineWorksFrame, UnregisteringRemovesEveryKey)
{
    ASSERT_TRUE(scope_.Registered());
    // Done by hand while scope_ is still alive, so that the missing keys can be checked inside the
    // test.
    ASSERT_EQ(com::UnregisterServerModule(TARVO_LINEWORKS_SERVER), S_OK);
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        EXPECT_EQ(ReadValue("CLSID\\" + com::GuidToString(*c.clsid)), "<no key>");
        EXPECT_EQ(ReadValue("LineWorks." + name), "<no key>");
        EXPECT_EQ(ReadValue("LineWorks." + name + ".1"), "<no key>");
    }
    EXPECT_EQ(ReadValue("TypeLib\\{75D353B4-EB71-4DCA-9F68-6586EDFAB75D}"), "<no key>");
}

}  // namespace
