// The LineData object: registration, creation, handing out lines, re-initialising them, its
// lifetime, and its use from other apartments and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Defines/TypeLibModules.h"
#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "platform/com/Marshal.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

using namespace linestest;

namespace {

// Creates LineData objects through COM and checks what callers rely on: registry entries, creation
// parameters, index ranges, re-initialising, lifetime and use from other threads. MakeLineData
// gives an object that already has lines, while MakeUncreated stops before Create so that its
// refusals can be seen. A line handed out holds a reference to its object, so RefCount on the
// object reveals leaks, and the unloading of the module proves that the last reference has gone.
std::string ReadText(const std::string& path, const char* value = nullptr)
{
    char buffer[1024] = {};
    DWORD size = sizeof(buffer);
    HKEY key = nullptr;
    // The marker texts cannot equal an expected entry, so a failed comparison also tells whether
    // the key or only its value is absent.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    // A null value name reads the key's default value. The status is judged only after the key is
    // closed, so both outcomes close it.
    LONG status = RegQueryValueEx(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

// The object's reference count, read by a pair of AddRef and Release.
ULONG RefCount(IUnknown* object)
{
    // AddRef comes first so that the Release cannot be the last one. The result is exact only
    // while no other thread holds or drops references.
    object->AddRef();
    return object->Release();
}

// Creates the object without the creation helper, so that Create's own result can be seen.
CComPtr<IOmbraCreate> MakeUncreated()
{
    CComPtr<IOmbraCreate> create;
    // Nothing has called Create on this object yet, so it has no lines.
    EXPECT_EQ(::CoCreateInstance(CLSID_LineData, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                 reinterpret_cast<void**>(&create)),
              S_OK);
    return create;
}

class LinesLineData : public ::testing::Test {
protected:
    // Registers the module anew for each test and unloads it afterwards if no object is left.
    LinesScope scope_;
};

TEST_F(LinesLineData, RegistersClassProgIdsAndLibrary)
{
    ASSERT_EQ(scope_.Registration(), S_OK);
    const std::string classKey = "CLSID\\" + com::GuidToString(CLSID_LineData);
    // Pins the id to a literal. The other checks use the constant on both sides and would still
    // pass if it changed.
    EXPECT_EQ(com::GuidToString(CLSID_LineData), "{39CA9556-D46C-4141-B945-52EA57E460DB}");
    EXPECT_EQ(ReadText(classKey), "LineData Class");
    EXPECT_EQ(ReadText(classKey + "\\ProgID"), "Lines.LineData.1");
    EXPECT_EQ(ReadText(classKey + "\\VersionIndependentProgID"), "Lines.LineData");
    // Lets the object be created directly in a single-threaded or a multithreaded apartment,
    // without a proxy between it and its creator.
    EXPECT_EQ(ReadText(classKey + "\\InprocServer32", "ThreadingModel"), "Both");
    EXPECT_EQ(ReadText(classKey + "\\TypeLib"), com::GuidToString(LIBID_LINESLib));
    EXPECT_EQ(ReadText("Lines.LineData.1"), "LineData Class");
    EXPECT_EQ(ReadText("Lines.LineData"), "LineData Class");
    EXPECT_EQ(ReadText("Lines.LineData\\CurVer"), "Lines.LineData.1");
    EXPECT_EQ(ReadText("TypeLib\\" + com::GuidToString(LIBID_LINESLib) + "\\1.0"), "Lines 1.0 Type Library");

    CLSID byProgId{};
    // Goes through the system's own lookup, so it also shows that the entry under the ProgID leads
    // to the class.
    EXPECT_EQ(CLSIDFromProgID(u"Lines.LineData", &byProgId), S_OK);
    EXPECT_EQ(byProgId, CLSID_LineData);
}

TEST_F(LinesLineData, ClassFactoryRefusesAggregation)
{
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_LineData, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Any live object will do as the outer one, because the factory is expected to refuse before
    // using it.
    CComPtr<IOmbraCreate> outer = MakeUncreated();
    IUnknown* inner = nullptr;
    // Aggregation requires asking for IUnknown, so with this interface the refusal can only be due
    // to the outer object.
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(inner, nullptr);
}

TEST_F(LinesLineData, CreateGivesLinesOfTheWidth)
{
    struct Case {
        int bytesPerPixel;
        int lines;
    };
    for (Case c : {Case{1, 1}, Case{2, 16}, Case{4, 3}}) {
        SCOPED_TRACE(c.bytesPerPixel);
        CComPtr<IQueryLine> object = MakeLineData(c.bytesPerPixel, c.lines);
        CComPtr<ILineData> first;
        // Asking the object itself for ILineData gives its first line.
        ASSERT_EQ(object->QueryInterface(IID_ILineData, reinterpret_cast<void**>(&first)), S_OK);
        short width = 0;
        EXPECT_EQ(first->GetBytesPerPixel(&width), S_OK);
        EXPECT_EQ(width, c.bytesPerPixel);
        // A new line has no units, no pixels and no compressed form until it is initialised.
        EXPECT_EQ(SizesOf(first), LineSizes{});
        EXPECT_EQ(UnitsOf<uint8_t>(first).size(), 0u);
        CComPtr<ILineData> last = LineAt(object, c.lines - 1);
        EXPECT_NE(last.p, nullptr);
        // First and last are the same pointer exactly when the object has one line, which ties the
        // result of QueryInterface to index 0.
        EXPECT_EQ(c.lines == 1, last.p == first.p);
    }
}

TEST_F(LinesLineData, CreateRefusesWidthsAndCountsWithoutLines)
{
    struct Case {
        int bytesPerPixel;
        int lines;
    };
    // Three bad widths with usable counts, then two good widths with counts of zero and below, so
    // that each value is refused on its own.
    for (Case c : {Case{3, 4}, Case{0, 1}, Case{8, 1}, Case{1, 0}, Case{2, -5}}) {
        SCOPED_TRACE(testing::Message() << c.bytesPerPixel << " " << c.lines);
        CComPtr<IOmbraCreate> create = MakeUncreated();
        LineDataCreateInfo info{c.bytesPerPixel, c.lines};
        EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), E_FAIL);
        EXPECT_EQ(ErrorOf(create), OMBRA_E_INVALIDVALUE);
        // The object stays without lines.
        ILineData* line = nullptr;
        // The interface is known but there is no line to return, so the answer is E_FAIL with an
        // error number rather than E_NOINTERFACE.
        EXPECT_EQ(create->QueryInterface(IID_ILineData, reinterpret_cast<void**>(&line)), E_FAIL);
        EXPECT_EQ(ErrorOf(create), OMBRA_E_FAILURE);
    }
    CComPtr<IOmbraCreate> create = MakeUncreated();
    // The size is that of a real LineDataCreateInfo, two ints, so the refusal rests on the null
    // pointer alone.
    EXPECT_EQ(create->Create(nullptr, 8), E_FAIL);
    EXPECT_EQ(ErrorOf(create), OMBRA_E_NULLPOINTER);
}

TEST_F(LinesLineData, QueryLineAndQueryLinesCheckTheirRange)
{
    CComPtr<IQueryLine> object = MakeLineData(2, 16);
    const ULONG before = RefCount(object);
    std::vector<ILineData*> lines(16, nullptr);
    ASSERT_EQ(object->QueryLines(lines.data(), 0, 16), S_OK);
    // Each of the 16 lines holds one reference to the object, and the Release calls below give
    // them back.
    EXPECT_EQ(RefCount(object), before + 16);
    for (ILineData* line : lines) {
        ASSERT_NE(line, nullptr);
        line->Release();
    }
    EXPECT_EQ(RefCount(object), before);

    // A marker that is only compared, never dereferenced. It shows that a failed call leaves the
    // caller's pointer as it was.
    ILineData* const untouched = reinterpret_cast<ILineData*>(uintptr_t(0x1234));
    // One past the last index, and one before the first.
    for (int index : {16, -1}) {
        ILineData* line = untouched;
        EXPECT_EQ(object->QueryLine(&line, index), E_FAIL);
        EXPECT_EQ(line, untouched);
        EXPECT_EQ(ErrorOf(object), OMBRA_E_INDEX);
    }
    struct Range {
        int start;
        int count;
        HRESULT result;
    };
    // 10 + 7 = 17 passes the end of 16 lines. An empty range succeeds, even when it starts right
    // behind the last line.
    for (Range r : {Range{10, 7, E_FAIL}, Range{-1, 2, E_FAIL}, Range{3, 0, S_OK}, Range{16, 0, S_OK}}) {
        SCOPED_TRACE(testing::Message() << r.start << " " << r.count);
        std::vector<ILineData*> filled(8, untouched);
        EXPECT_EQ(object->QueryLines(filled.data(), r.start, r.count), r.result);
        // A range that is partly valid writes nothing at all, so the caller has no lines to
        // release after a failure.
        EXPECT_EQ(filled, std::vector<ILineData*>(8, untouched));
        if (FAILED(r.result)) {
            EXPECT_EQ(ErrorOf(object), OMBRA_E_INDEX);
        }
    }
    EXPECT_EQ(RefCount(object), before);
}

TEST_F(LinesLineData, InitLinesGivesTheRangeASizeAndForm)
{
    CComPtr<IQueryLine> object = MakeLineData(2, 16);
    // The last argument selects the compressed form, in which each line needs 2 units for its 1000
    // pixels: the header 0 and the colour 0xFFFF.
    ASSERT_EQ(object->InitLines(0, 16, 1000, 1), S_OK);
    for (int i = 0; i < 16; ++i) {
        CComPtr<ILineData> line = LineAt(object, i);
        EXPECT_EQ(SizesOf(line).used, 2u);
        EXPECT_EQ(SizesOf(line).length, 1000u);
        EXPECT_EQ(UnitsOf<uint16_t>(line), (std::vector<uint16_t>{0, 0xFFFF}));
        EXPECT_EQ(PixelsOf<uint16_t>(line), std::vector<uint16_t>(1000, 0xFFFF));
    }
    EXPECT_EQ(object->InitLines(-1, 2, 10, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(object), OMBRA_E_INDEX);
    EXPECT_EQ(SizesOf(LineAt(object, 0)).length, 1000u);
}

TEST_F(LinesLineData, InitLinesBeyondTheLastLineReplacesTheSet)
{
    CComPtr<IQueryLine> object = MakeLineData(2, 16);
    ASSERT_EQ(object->InitLines(0, 16, 300, 0), S_OK);
    // Held across the replacement below to see what becomes of a pointer into the old set.
    CComPtr<ILineData> old = LineAt(object, 3);
    ASSERT_EQ(old->FillLine(7), S_OK);

    ASSERT_EQ(object->InitLines(10, 10, 500, 0), S_OK);
    for (int i = 0; i < 20; ++i) {
        CComPtr<ILineData> line = LineAt(object, i);
        short width = 0;
        line->GetBytesPerPixel(&width);
        EXPECT_EQ(width, 2);
        const LineSizes sizes = SizesOf(line);
        EXPECT_EQ(sizes.length, i >= 10 ? 500u : 0u) << i;
        EXPECT_EQ(sizes.used, i >= 10 ? 500u : 0u) << i;
        EXPECT_FALSE(sizes.compressed);
    }
    CComPtr<ILineData> none;
    EXPECT_EQ(object->QueryLine(&none, 20), E_FAIL);

    // The pointer to a line of the old set reaches an empty line, safe to use.
    EXPECT_NE(old.p, LineAt(object, 3).p);
    // The content went with the old set: the FillLine above has left no trace.
    EXPECT_EQ(SizesOf(old), LineSizes{});
    EXPECT_EQ(UnitsOf<uint16_t>(old).size(), 0u);
    uint16_t pixel = 0;
    EXPECT_EQ(old->GetPixel(0, &pixel), E_FAIL);
    EXPECT_EQ(ErrorOf(old), OMBRA_E_INDEX);
    EXPECT_EQ(old->InitLine(40, 1), S_OK);  // its buffer goes with the object
}

TEST_F(LinesLineData, ObjectWithoutLinesAnswersNoLine)
{
    CComPtr<IOmbraCreate> create = MakeUncreated();
    CComQIPtr<IQueryLine> object(create.p);
    ILineData* line = nullptr;
    EXPECT_EQ(object->QueryLine(&line, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(object), OMBRA_E_INDEX);
    // Elsewhere a range past the end makes a larger set. Here Create has never given a width, and
    // the call fails with a different error number from QueryLine's.
    EXPECT_EQ(object->InitLines(0, 1, 10, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(object), OMBRA_E_FAILURE);
    // An empty range is within bounds even for an object without lines.
    EXPECT_EQ(object->QueryLines(&line, 0, 0), S_OK);
}

TEST_F(LinesLineData, LinesAnswerTheirOwnErrorAndPassOtherInterfacesToTheObject)
{
    CComPtr<IQueryLine> object = MakeLineData(1, 2);
    CComPtr<ILineData> line = LineAt(object, 1);
    uint8_t pixel = 0;
    // The line has not been initialised, so it has no pixels and even index 0 is out of range.
    EXPECT_EQ(line->GetPixel(0, &pixel), E_FAIL);
    EXPECT_EQ(ErrorOf(line), OMBRA_E_INDEX);
    EXPECT_EQ(ErrorOf(object), -1);  // the object's record is its own

    CComPtr<IQueryLine> viaLine;
    EXPECT_EQ(line->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&viaLine)), S_OK);
    EXPECT_EQ(viaLine.p, object.p);
    CComPtr<IUnknown> identity;
    EXPECT_EQ(line->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM identity: asking for IUnknown through any interface of an object must give the same
    // pointer, so a line counts as part of its object.
    EXPECT_TRUE(object.IsEqualObject(identity));
    CComPtr<IMarshal> marshal;
    EXPECT_EQ(line->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    EXPECT_TRUE(com::IsAgileObject(line));
    EXPECT_TRUE(com::IsAgileObject(object));
}

TEST_F(LinesLineData, ObjectDiesOnceWhicheverGoesFirst)
{
    // Both orders of release, since the object's memory has to last until the later of the two.
    for (bool objectFirst : {true, false}) {
        SCOPED_TRACE(objectFirst);
        CComPtr<IQueryLine> object = MakeLineData(4, 3);
        CComPtr<ILineData> line = LineAt(object, 2);
        ASSERT_EQ(line->InitLine(100, 0), S_OK);
        if (objectFirst) {
            object.Release();
            CoFreeUnusedLibraries();
            // Unloading is attempted while only the line is held. The module has to stay, or the
            // calls below would run in unloaded code.
            EXPECT_TRUE(com::IsServerModuleLoaded(TARVO_LINES_SERVER));
            EXPECT_EQ(line->FillLine(9), S_OK);  // the line keeps the object alive
            EXPECT_EQ(PixelsOf<uint32_t>(line), std::vector<uint32_t>(100, 9));
            line.Release();
        } else {
            line.Release();
            // The content belongs to the object, so it outlives the pointer through which it was
            // written.
            EXPECT_EQ(SizesOf(LineAt(object, 2)).length, 100u);
            object.Release();
        }
        CoFreeUnusedLibraries();
        // A module unloads only when none of its objects is left, so a leaked reference would show
        // here.
        EXPECT_FALSE(com::IsServerModuleLoaded(TARVO_LINES_SERVER));
    }
}

TEST_F(LinesLineData, PointersPassToOtherApartmentsAsThemselves)
{
    CComPtr<IQueryLine> object = MakeLineData(1, 4);
    CComPtr<ILineData> line = LineAt(object, 1);
    IStream* stream = nullptr;
    // The stream carries the pointer to the other thread, which may unpack it once; that call also
    // releases the stream.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ILineData, line, &stream), S_OK);
    ILineData* seen = nullptr;
    HRESULT filled = E_FAIL;
    std::thread other([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ILineData* there = nullptr;
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(stream, IID_ILineData, reinterpret_cast<void**>(&there)))) {
            // Kept only to compare the address later; it owns no reference.
            seen = there;
            filled = there->InitLine(50, 1);
            // Given back before the thread leaves its apartment.
            there->Release();
        }
        CoUninitialize();
    });
    // Waits without handling messages. A call sent back to this apartment through a proxy would
    // therefore never be served, so finishing at all needs the direct pointer.
    other.join();
    EXPECT_EQ(seen, line.p);
    EXPECT_EQ(filled, S_OK);
    EXPECT_EQ(SizesOf(line).length, 50u);
}

TEST_F(LinesLineData, ReferencesAndLinesAreSafeFromManyThreads)
{
    constexpr int kThreads = 8;
    CComPtr<IQueryLine> object = MakeLineData(2, kThreads);
    const ULONG before = RefCount(object);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                ILineData* line = nullptr;
                // No line was handed out in this case, so there is nothing to release.
                if (object->QueryLine(&line, t) != S_OK) {
                    ++failures;
                    continue;
                }
                // Each thread works on its own line: lines take no lock, and need none.
                if (line->InitLine(64, i % 2) != S_OK || line->SetPixel(i % 64, uint16_t(t)) != S_OK)
                    ++failures;
                line->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Read after all threads are joined. They only count failures while running, and the verdict
    // is given here on the test's own thread.
    EXPECT_EQ(failures, 0);
    // The threads take and return 8 * 2000 = 16000 references. A single lost update of the count
    // would leave a difference.
    EXPECT_EQ(RefCount(object), before);
}

}  // namespace
