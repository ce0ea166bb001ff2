// The colour info's creation: its sub-objects in their order, what each is made with, the
// registrations, and a creation that fails part of the way; and a design's soft-edged masks
// drawn through a colour info and carried through a design file into a second one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/AtlExt.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"
#include "platform/maskdraw/MaskDrawItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeClassObject.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FakeProgress.h"

namespace {

using namespace rawdatatest;

// Creates colour infos through COM against fakes and checks what each creation made, registered
// and recorded as an error, then sends drawn masks through a file into a second colour info. The
// host registers the real server modules but puts a fake class object in place of the colourway
// header, whose static list of creations the tests read. Sub-objects refer to each other, so a
// test releases its own header pointers first, then ends the headers and finally the colour info.
// Live-object counts taken before the host exists and after it has gone show whether something was
// left behind.
class ColorInfoHost {
public:
    // Passing false leaves the screen info server unregistered, which makes creation of the colour
    // info fail at that sub-object. The members declared below, among them the design host, are
    // already constructed when this body runs.
    explicit ColorInfoHost(bool screenInfo = true)
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_COLORINFO_SERVER), S_OK);
        if (screenInfo) {
            EXPECT_EQ(com::RegisterServerModule(TARVO_SCREENINFO_SERVER), S_OK);
        }
        EXPECT_EQ(CComObject<FakeClassObject<FakeColorwayHeader>>::CreateInstance(&colorways), S_OK);
        // CreateInstance returns an object with a reference count of zero, so this takes the
        // host's own reference. The destructor's Release is its counterpart.
        colorways->AddRef();
        EXPECT_EQ(colorways->Register(CLSID_ColorwayHeader), S_OK);
        // The list of creations is static and outlives a host. Clearing it here and in the
        // destructor lets a test count from zero, whatever ran before it.
        FakeColorwayHeader::Created().clear();
    }
    ~ColorInfoHost()
    {
        // Revoke comes before Release, so the class is withdrawn while the host still holds the
        // object.
        colorways->Revoke();
        colorways->Release();
        FakeColorwayHeader::Created().clear();
    }

    // A colour info created by CLSID for the pattern; the HRESULT of Create.
    HRESULT Make(CComPtr<IColorInfo>& out, IPattern* on)
    {
        // Creation is done in two steps, CoCreateInstance and then Create, so that a failing
        // Create comes back as an HRESULT and the half-made object stays available to the test.
        CComPtr<IOmbraCreate> create;
        EXPECT_EQ(CoCreateInstance(CLSID_ColorInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                   reinterpret_cast<void**>(&create)),
                  S_OK);
        ColorInfoCreateInfo info{on};
        const HRESULT hr = create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
        // The object is handed out even when Create failed. The failure tests need it to read the
        // error number, look at the sub-objects and end it.
        EXPECT_EQ(create->QueryInterface(IID_IColorInfo, reinterpret_cast<void**>(&out)), S_OK);
        return hr;
    }

    DesignHost design;
    CComObject<FakeClassObject<FakeColorwayHeader>>* colorways = nullptr;
    CComPtr<FakePattern> pattern = FakePattern::Make(1);
};

// The sinks that the observer registered for the observed object, in order.
std::vector<IObserverSink*> SinksOf(FakeObserver& observer, IUnknown* observed)
{
    // The observer's calls are matched by the address of the IObserving interface, so the observed
    // object is asked for that same interface first. Only Add calls are picked out, so the result
    // is the history of registrations and not the sinks still registered.
    CComPtr<IObserving> observing;
    observed->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing));
    std::vector<IObserverSink*> sinks;
    for (const FakeObserver::Call& call : observer.Calls()) {
        if (call.op == FakeObserver::Op::Add && call.observed == observing.p)
            sinks.push_back(call.sink);
    }
    return sinks;
}

// The pointer comes back without a reference, because the smart pointer releases its own on
// return. It serves for comparing addresses while the object is kept alive by others.
template <class Itf>
IObserverSink* SinkOf(Itf* object)
{
    CComPtr<IObserverSink> sink;
    object->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink));
    return sink;
}

// A COmbraException thrown while ending is turned into a test failure, so the rest of the teardown
// still runs. The exception is caught by pointer and must be freed with Delete.
template <class Itf>
void EndSubObject(CComPtr<Itf>& object)
{
    try {
        DestroyAndFinalRelease(object);
    } catch (COmbraException* e) {
        ADD_FAILURE() << "ending fails with " << e->GetError();
        e->Delete();
    }
}

// Ends a fully created colour info that has one colourway. All three headers are fetched before
// the first is ended, while the colour info can still hand them out. A caller releases its own
// header pointers beforehand.
void EndColorInfo(CComPtr<IColorInfo>& colorInfo)
{
    CComPtr<IScreenInfoHeader> screens;
    CComPtr<IMaskInfoHeader> masks;
    CComPtr<IColorwayHeader> colorway;
    colorInfo->GetScreenInfoHeader(&screens);
    colorInfo->GetMaskInfoHeader(&masks);
    colorInfo->GetColorwayHeader(0, &colorway);
    EndSubObject(screens);
    EndSubObject(masks);
    EndSubObject(colorway);
    // Its own teardown comes with the rest of the colour info: its five references go here.
    CComPtr<IFinalDestroy> finalDestroy;
    // The final-destroy interface is fetched before the colour info's pointer is released, because
    // it is what keeps the object reachable for the last call. An ASSERT here leaves this function
    // but not the test that called it.
    ASSERT_EQ(colorInfo->GetFinalDestroy(&finalDestroy), S_OK);
    colorInfo.Release();
    finalDestroy->FinalDestroy();
}

// The inner block makes the host, the pattern and the smart pointers go away before the second
// live count is taken.
TEST(ColorInfoCreate, MakesItsHeadersAndColourwayZeroInOrder)
{
    const int liveBefore = FwLiveObjects();
    {
        ColorInfoHost host;
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(host.Make(colorInfo, host.pattern), S_OK) << ErrorOf(colorInfo);
        USHORT n = 0;
        EXPECT_EQ(colorInfo->GetNumberOfColorways(&n), S_OK);
        EXPECT_EQ(n, 1);
        // The variable still holds 1 from the colourway count, so reading 0 afterwards proves that
        // the call wrote it.
        EXPECT_EQ(colorInfo->GetCurrentColorway(&n), S_OK);
        EXPECT_EQ(n, 0);
        CComPtr<IScreenInfoHeader> screens;
        CComPtr<IMaskInfoHeader> masks;
        ASSERT_EQ(colorInfo->GetScreenInfoHeader(&screens), S_OK);
        ASSERT_EQ(colorInfo->GetMaskInfoHeader(&masks), S_OK);
        ASSERT_TRUE(screens && masks);
        EXPECT_EQ(screens->GetNrOfScreens(0, &n), S_OK);
        EXPECT_EQ(n, 0);
        // Both counts start at 9, so a call that wrote nothing would give 18. Unsigned counts that
        // add up to 0 must both be 0.
        USHORT ordinary = 9, alpha = 9;
        EXPECT_EQ(masks->GetNrOfMasks(&ordinary, &alpha), S_OK);
        EXPECT_EQ(ordinary + alpha, 0);
        CComPtr<IColorwayHeader> colorway;
        ASSERT_EQ(colorInfo->GetColorwayHeader(0, &colorway), S_OK);
        ASSERT_EQ(FakeColorwayHeader::Created().size(), 1u);
        const FakeColorwayHeader::Creation& made = FakeColorwayHeader::Created()[0];
        // Both sides are taken as IColorwayHeader, because addresses of different interfaces of
        // one object may differ.
        EXPECT_EQ(static_cast<IColorwayHeader*>(made.made), colorway.p);
        EXPECT_EQ(made.info.pattern, static_cast<IPattern*>(host.pattern.p));
        EXPECT_EQ(made.info.colorInfo, colorInfo.p);
        EXPECT_EQ(made.info.colorwayNumber, 0);
        // There is one colourway, so index 1 is the first past the end. The refusal shows as
        // E_FAIL together with error 4283 in the colour info's record.
        EXPECT_EQ(colorInfo->GetColorwayHeader(1, &colorway), E_FAIL);
        EXPECT_EQ(ErrorOf(colorInfo), 4283);

        // The order: the colour info observes the pattern, then each header observes the
        // pattern and the colour info, screens first.
        FakeObserver& observer = *host.design.host.observer;
        // The vectors are compared element by element, so an additional registration or a changed
        // order fails as well as a missing one. The fake colourway header registers with neither
        // object and so does not appear.
        EXPECT_EQ(SinksOf(observer, static_cast<IPattern*>(host.pattern.p)),
                  (std::vector<IObserverSink*>{SinkOf(colorInfo.p), SinkOf(screens.p), SinkOf(masks.p)}));
        EXPECT_EQ(SinksOf(observer, colorInfo.p), (std::vector<IObserverSink*>{SinkOf(screens.p), SinkOf(masks.p)}));

        // The test's own header pointers go first, so they do not keep the sub-objects alive
        // through the ending.
        screens.Release();
        masks.Release();
        colorway.Release();
        EndColorInfo(colorInfo);
    }
    EXPECT_EQ(FwLiveObjects(), liveBefore);
}

// Creation stops at the first sub-object that cannot be made. The mask header and the colourway
// come later in the order, so both must be absent, and the partly made colour info must still be
// able to end.
TEST(ColorInfoCreate, WithoutTheScreenInfoModuleNothingAfterItIsMade)
{
    ColorInfoHost host(false);
    CComPtr<IColorInfo> colorInfo;
    EXPECT_EQ(host.Make(colorInfo, host.pattern), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 25);
    CComPtr<IScreenInfoHeader> screens;
    CComPtr<IMaskInfoHeader> masks;
    // A missing screen or mask header is reported as S_OK with a null pointer, so a caller has to
    // test the pointer and not just the result. A missing colourway is an E_FAIL instead.
    EXPECT_EQ(colorInfo->GetScreenInfoHeader(&screens), S_OK);
    EXPECT_EQ(colorInfo->GetMaskInfoHeader(&masks), S_OK);
    EXPECT_EQ(screens, nullptr);
    EXPECT_EQ(masks, nullptr);
    EXPECT_TRUE(FakeColorwayHeader::Created().empty());
    CComPtr<IColorwayHeader> colorway;
    EXPECT_EQ(colorInfo->GetColorwayHeader(0, &colorway), E_FAIL);
    // There are no sub-objects to end here, so the colour info is ended directly and not through
    // EndColorInfo.
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(colorInfo->GetFinalDestroy(&finalDestroy), S_OK);
    colorInfo.Release();
    finalDestroy->FinalDestroy();
}

// Both refusals are tried on the same object, one after the other, so a failed Create must not
// prevent the next from being judged by its own argument. The null pattern gives error 17, the
// wrong block size error 6.
TEST(ColorInfoCreate, RefusesAPatternItCannotObserveAndABadBlock)
{
    ColorInfoHost host;
    CComPtr<IOmbraCreate> create;
    ASSERT_EQ(CoCreateInstance(CLSID_ColorInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    ColorInfoCreateInfo none{nullptr};
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&none), sizeof(none)), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 17);
    ColorInfoCreateInfo info{host.pattern};
    // The pattern in this block is good, and only the stated size is wrong, by 4 bytes. The error
    // therefore comes from the size check.
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info) + 4), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 6);
    EXPECT_TRUE(FakeColorwayHeader::Created().empty());
    // A refused creation must not have registered an observer. Other kinds of call in the fake's
    // log are accepted.
    EXPECT_TRUE(host.design.host.observer->Calls().empty() ||
                std::none_of(host.design.host.observer->Calls().begin(), host.design.host.observer->Calls().end(),
                             [](const FakeObserver::Call& c) { return c.op == FakeObserver::Op::Add; }));
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(create->QueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(&finalDestroy)), S_OK);
    create.Release();
    finalDestroy->FinalDestroy();
}

// ---- end to end -----------------------------------------------------------------------------------

constexpr int kSide = 100;

// What drawing into masks needs of the pattern: a 100 x 100 design at 1 px/mm, package 0 with
// three models of zeros (two for masks, the third for a rendering made directly), the repeater
// that makes the overviews, the coordinate and drawing classes, and the progress display.
class DrawingDesign {
public:
    // The pattern is borrowed by reference and must outlive this object; the test declares the
    // host first for that reason. The constructor hangs drawing resources on the pattern and the
    // destructor takes them off again.
    explicit DrawingDesign(FakePattern& on) : pattern(on)
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_LINES_SERVER), S_OK);
        EXPECT_EQ(com::RegisterServerModule(TARVO_MASKDRAW_SERVER), S_OK);
        pattern.rawData = MakeRawData(kSide, kSide, 1.0);
        CComObject<FakeRepeater>* made = nullptr;
        EXPECT_EQ(CComObject<FakeRepeater>::CreateInstance(&made), S_OK);
        repeater = made;
        // Adds the model list of package 0, which the loop below fills through index 0. Without it
        // that index would be out of range.
        repeater->models.emplace_back();
        // The second mask's lines are held compressed, so both line forms go through the drawing.
        for (int m = 0; m < 3; ++m) {
            // The same model goes into three lists at the same index: this object's for reading
            // pixels, the pattern's container for drawing, and the repeater's for overviews. Model
            // 1 is the compressed one.
            models.push_back(FakeImageModel::Make(kSide, kSide, m == 1));
            pattern.containers[0]->models.push_back(static_cast<IImageModel*>(models.back().p));
            repeater->models[0].push_back(models.back());
        }
        pattern.repeater = repeater;
        moduleMgr = FakeModuleMgr::Make(slots, 7);
        progress = FakeProgress::Make(slots);
        // The managers are installed globally for the module, so the destructor has to withdraw
        // them before the fakes they point to are released.
        DllSetModuleMgr(moduleMgr);
        DllSetProgressMgr(progress);
    }
    ~DrawingDesign()
    {
        DllReleaseProgressMgr();
        DllReleaseModuleMgr();
        // The pattern outlives this object, so its links to the repeater, the models and the raw
        // data are undone here. Otherwise they would still be held when the pattern is used or
        // counted later.
        pattern.repeater.Release();
        pattern.containers[0]->models.clear();
        End(pattern.rawData);
    }
    DrawingDesign(const DrawingDesign&) = delete;
    DrawingDesign& operator=(const DrawingDesign&) = delete;

    FakePattern& pattern;
    CComPtr<FakeRepeater> repeater;
    std::vector<CComPtr<FakeImageModel>> models;
    std::shared_ptr<FwSlotLog> slots = std::make_shared<FwSlotLog>();
    CComPtr<FakeModuleMgr> moduleMgr;
    CComPtr<FakeProgress> progress;
};

// A polygon of these millimetre points at 1 px/mm, its box corner at the origin.
CComPtr<ICoordPolygon> PolygonOf(std::vector<double> xs, std::vector<double> ys)
{
    CComPtr<ICoordPolygon> polygon;
    EXPECT_EQ(CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPolygon,
                               reinterpret_cast<void**>(&polygon)),
              S_OK);
    // One count is passed for both buffers, taken from the x values, so xs and ys must have the
    // same length.
    EXPECT_EQ(polygon->SetPointBuffersMM(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), RoundMode_None, 1.0,
                                         1.0),
              S_OK);
    return polygon;
}

// The centre lies at (radius, radius), which puts the box corner at the origin. With radius 20 and
// 72 points, point 0 is (40, 20) and point 36 is (0, 20), so the box runs from 0 to 40; placed at
// (30, 30) it covers 30 to 70 of the 100 pixel design.
CComPtr<ICoordPolygon> CircleOf(double radius, int points = 72)
{
    std::vector<double> xs, ys;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < points; ++i) {
        xs.push_back(radius + radius * std::cos(2 * pi * i / points));
        ys.push_back(radius + radius * std::sin(2 * pi * i / points));
    }
    return PolygonOf(xs, ys);
}

// A polygon placed at (x, y) with an inward soft edge of `distance` pixels.
struct SoftPolygon {
    CComPtr<ICoordPolygon> polygon;
    int x, y;
    unsigned distance;
    _ESoftType softType;
    _EBodyType body;
};

// The inward soft edge laid on a whole image held in memory: at every point the walker reports,
// the kernel centred on it lowers each pixel under a kernel value other than 0 to that value.
class DirectEdge : public CComObjectRootEx<CComSingleThreadModel>, public IPolygonLineSink {
public:
    BEGIN_COM_MAP(DirectEdge)
    COM_INTERFACE_ENTRY(IPolygonLineSink)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE ProcessLine(int u_inLine, int u_inPosition, int, int, int) override
    {
        // The kernel is square, so its row count also serves as its width. Kernel and image must
        // both be filled before the walk starts.
        const int n = static_cast<int>(kernel.size());
        const int lines = static_cast<int>(image.size());
        for (int j = 0; j < n; ++j) {
            std::vector<uint8_t>& pixels = image[static_cast<size_t>(((u_inLine - n / 2 + j) % lines + lines) % lines)];
            for (int i = 0; i < n; ++i) {
                const int p = u_inPosition - n / 2 + i;
                const uint8_t k = kernel[static_cast<size_t>(j)][static_cast<size_t>(i)];
                // Columns are cut off at the borders and do not wrap as lines do. Taking the
                // minimum makes the result independent of the order of the walk where kernels
                // overlap: a pixel of 255 under values 80 and 120 ends at 80 either way. A kernel
                // value of 0 leaves the pixel alone and does not blacken it.
                if (p >= 0 && p < static_cast<int>(pixels.size()) && k != 0)
                    pixels[static_cast<size_t>(p)] = std::min(pixels[static_cast<size_t>(p)], k);
            }
        }
        return S_OK;
    }
    char STDMETHODCALLTYPE IsReady() override { return 1; }
    char STDMETHODCALLTYPE StepProgress(int) override { return 0; }

    // Both are indexed by line first and then by pixel.
    std::vector<std::vector<uint8_t>> image, kernel;
    virtual ~DirectEdge() = default;
};

// The polygon rendered by the MaskDraw components themselves into the design's third model:
// the fill of inner value 255, then the soft edge from MaskDraw's kernel along MaskDraw's walk.
std::vector<std::vector<uint8_t>> RenderDirectly(DrawingDesign& design, const SoftPolygon& soft)
{
    // A fresh model of zeros is made for each rendering, so the polygon drawn before leaves no
    // pixels in this one. It replaces entry 2 in the design's list and in the pattern's container,
    // where Fill finds it.
    CComPtr<FakeImageModel> scratch = FakeImageModel::Make(kSide, kSide, false);
    design.models[2] = scratch;
    design.pattern.containers[0]->models[2] = static_cast<IImageModel*>(scratch.p);
    // Returned when a component or kernel row cannot be had. The caller's check for 100 lines then
    // stops the test before an index is used.
    std::vector<std::vector<uint8_t>> none;
    CComPtr<IPolygonFill> fill;
    CComPtr<ISoftKernel> maker;
    CComPtr<IPolygonLineWalker> walker;
    EXPECT_EQ(CoCreateInstance(CLSID_PolygonFill, nullptr, CLSCTX_INPROC_SERVER, IID_IPolygonFill,
                               reinterpret_cast<void**>(&fill)),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_SoftKernel, nullptr, CLSCTX_INPROC_SERVER, IID_ISoftKernel,
                               reinterpret_cast<void**>(&maker)),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_PolygonLineWalker, nullptr, CLSCTX_INPROC_SERVER, IID_IPolygonLineWalker,
                               reinterpret_cast<void**>(&walker)),
              S_OK);
    if (!fill || !maker || !walker)
        return none;
    EXPECT_EQ(fill->Fill(0, 2, soft.polygon, soft.x, soft.y, static_cast<IPattern*>(&design.pattern), 255, 0, 0, 0, 1,
                         0),
              S_OK);
    // The odd size gives the kernel a centre pixel with the distance on either side. Distance 6
    // gives 13 with the centre at 6, and distance 4 gives 9 with the centre at 4.
    const int n = 2 * static_cast<int>(soft.distance) + 1;
    CComPtr<ISoftKernelRows> rows;
    EXPECT_EQ(maker->CreateKernel(n, n, 0, 0, 255, soft.softType, soft.body, 1, &rows), S_OK);
    if (!rows)
        return none;
    CComObject<DirectEdge>* edge = nullptr;
    EXPECT_EQ(CComObject<DirectEdge>::CreateInstance(&edge), S_OK);
    // The smart pointer takes the first reference to the new object. The raw edge pointer stays
    // usable for filling and reading because this one lives until the function returns.
    CComPtr<IPolygonLineSink> sink(edge);
    for (int i = 0; i < n; ++i) {
        CComPtr<ILineData> row;
        EXPECT_EQ(rows->GetRow(&row, i), S_OK);
        void* buffer = nullptr;
        // A row may be held compressed, so it is uncompressed before its line is asked for.
        if (!row || FAILED(row->Uncompress()) || FAILED(row->GetLine(&buffer)) || !buffer)
            return none;
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        // The n bytes are copied, because the row is released at the end of this pass and the
        // buffer belongs to it.
        edge->kernel.emplace_back(bytes, bytes + n);
    }
    // The lines are taken after the fill, so the edge starts from the hard-edged shape. The walk
    // then lowers pixels in this copy, and the scratch model keeps the plain fill.
    for (int line = 0; line < kSide; ++line)
        edge->image.push_back(scratch->Pixels(line));
    EXPECT_EQ(walker->Walk(soft.polygon, soft.x, soft.y, 0, 0, 0, 0, 0, 0, sink), S_OK);
    return edge->image;
}

// Everything a mask shows through the header's interfaces.
struct MaskState {
    std::string name;
    short model, package;
    _ESelectStatus toggle, selected;
    double softDistance;
    std::vector<unsigned char> overview;
};

// Reads a mask through IMaskInfo alone, so the same function serves the drawn header and the
// loaded one, and their results can be compared field by field.
MaskState StateOf(IMaskInfo* info, USHORT m)
{
    MaskState state{};
    BSTR name = nullptr;
    EXPECT_EQ(info->GetName(m, &name), S_OK);
    state.name = com::BstrToUtf8(name);
    // The name is converted to UTF-8 first, because the string handed out belongs to the caller
    // and is freed here.
    SysFreeString(name);
    EXPECT_EQ(info->GetImageModelPosition(m, &state.model), S_OK);
    EXPECT_EQ(info->GetPackageNrForAlphaMask(m, &state.package), S_OK);
    EXPECT_EQ(info->GetToggleStatusForMask(m, &state.toggle), S_OK);
    EXPECT_EQ(info->GetSelectedStatusForMask(m, &state.selected), S_OK);
    EXPECT_EQ(info->GetSoftDistance(m, &state.softDistance), S_OK);
    // The buffer must have its full size before the call, which receives just a pointer. Starting
    // from zeros lets the test recognise an overview with nothing in it.
    state.overview.assign(kMaskOverviewBytes, 0);
    EXPECT_EQ(info->GetMaskOverview(m, state.overview.data()), S_OK);
    return state;
}

std::vector<USHORT> SequenceOf(IMaskInfoHeader* header)
{
    USHORT n = 0;
    USHORT* values = nullptr;
    EXPECT_EQ(header->GetSequenceInverse(&n, &values), S_OK);
    // The array is allocated by the callee and freed by the caller, so the values are copied out
    // first. A count of 0 with a null pointer gives an empty vector.
    std::vector<USHORT> out(values, values + n);
    CoTaskMemFree(values);
    return out;
}

// Draws two masks, checks them against a direct rendering, saves the mask header and loads it into
// another colour info's header. Names, distances, overviews, order and current mask must survive
// the trip.
TEST(ColorInfoEndToEnd, SoftMasksGoThroughADesignFileIntoASecondColourInfo)
{
    const int liveBefore = FwLiveObjects();
    {
        ColorInfoHost host;
        DrawingDesign design(*host.pattern);
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(host.Make(colorInfo, host.pattern), S_OK) << ErrorOf(colorInfo);
        CComPtr<IMaskInfoHeader> masks;
        ASSERT_EQ(colorInfo->GetMaskInfoHeader(&masks), S_OK);
        ASSERT_TRUE(masks);
        CComPtr<IMaskInfo> info;
        ASSERT_EQ(masks->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info)), S_OK);

        // The two masks differ in outline, distance, soft type and body type, so a swap of any of
        // these between masks would show. Both outlines stay inside the design: the triangle
        // covers 60 to 94 across and 55 to 91 down.
        const SoftPolygon drawn[] = {
            {CircleOf(20), 30, 30, 6, SoftType_Linear, BodyType_Ellipse},
            {PolygonOf({0, 34, 14}, {0, 6, 36}), 60, 55, 4, SoftType_Cosinus, BodyType_Box},
        };
        const char* names[] = {"Ground", "Blossom"};
        for (USHORT m = 0; m < 2; ++m) {
            // The mask must exist before its name and polygon are set. Mask m draws into model m,
            // which the comparison below reads back.
            ASSERT_EQ(masks->AddMask(m), S_OK) << ErrorOf(masks);
            COmbraBSTR name(names[m]);
            ASSERT_EQ(info->SetName(m, name, 0), S_OK) << ErrorOf(masks);
            // The 255 here is the same inner value that RenderDirectly passes to its fill and
            // kernel, so the two results can be compared exactly.
            ASSERT_EQ(info->SetPolygon(m, drawn[m].x, drawn[m].y, drawn[m].polygon, drawn[m].distance,
                                       drawn[m].softType, -1, -1, drawn[m].body, PolygonMaskDirection_In, 255, 0, 0),
                      S_OK)
                << ErrorOf(masks);
        }
        ASSERT_EQ(masks->SetCurrentOrdinaryMask(1), S_OK);

        // Each mask's lines are what MaskDraw renders of its polygon directly, with a soft edge.
        for (USHORT m = 0; m < 2; ++m) {
            const std::vector<std::vector<uint8_t>> direct = RenderDirectly(design, drawn[m]);
            ASSERT_EQ(direct.size(), static_cast<size_t>(kSide)) << m;
            // Equality alone would also hold for two blank images. Requiring more than 50 pixels
            // strictly between 0 and 255, and more than 50 at 255, proves that there is both a
            // soft edge and a solid inside.
            int soft = 0, full = 0;
            for (int line = 0; line < kSide; ++line) {
                const std::vector<uint8_t> got = design.models[m]->Pixels(line);
                ASSERT_EQ(got, direct[static_cast<size_t>(line)]) << "mask " << m << ", line " << line;
                soft += static_cast<int>(std::count_if(got.begin(), got.end(), [](uint8_t v) { return v > 0 && v < 255; }));
                full += static_cast<int>(std::count(got.begin(), got.end(), uint8_t{255}));
            }
            EXPECT_GT(soft, 50) << m;
            EXPECT_GT(full, 50) << m;
        }

        std::vector<MaskState> before;
        for (USHORT m = 0; m < 2; ++m)
            before.push_back(StateOf(info, m));
        // At 1 px/mm the distance reads back as the same number that was given in pixels.
        EXPECT_DOUBLE_EQ(before[0].softDistance, 6.0);
        EXPECT_DOUBLE_EQ(before[1].softDistance, 4.0);
        for (const MaskState& state : before)
            EXPECT_NE(std::count(state.overview.begin(), state.overview.end(), 0), kMaskOverviewBytes);
        // If both overviews were equal, the comparison after loading could not tell one mask's
        // from the other's.
        EXPECT_NE(before[0].overview, before[1].overview);

        // Saved into a design file in Motorola order, loaded into the second colour info's header.
        const char* path = "C:\\masks.lyr";
        // Declared outside the block because the load needs it after the writing archive has gone.
        uint64_t position = 0;
        {
            CComPtr<ITagObject> tag = TagOf(masks.p);
            CHeaderBinFileArchiver file;
            // The byte order is chosen before Open. The reading side does not set it and checks
            // that it comes back as Motorola after opening, so it is taken from the file.
            file.SetIntel(false);
            file.Open(path, FileService_File64, 0x1012);
            // Taken after Open and before the save, so it is where the mask record begins,
            // whatever Open itself has written. Loading starts from this same position.
            position = file.GetPosition();
            ASSERT_EQ(tag->UpdateMainID_COM(1), S_OK);
            ASSERT_EQ(tag->SaveTagObj_COM(&file), S_OK) << ErrorOf(masks);
        }
        // This pattern gets none of the models, raw data or repeater that DrawingDesign hangs on
        // the first one.
        CComPtr<FakePattern> otherPattern = FakePattern::Make(1);
        CComPtr<IColorInfo> second;
        ASSERT_EQ(host.Make(second, otherPattern), S_OK) << ErrorOf(second);
        CComPtr<IMaskInfoHeader> loaded;
        ASSERT_EQ(second->GetMaskInfoHeader(&loaded), S_OK);
        ASSERT_TRUE(loaded);
        ASSERT_NE(loaded.p, masks.p);
        {
            CHeaderBinFileArchiver file;
            file.Open(path, FileService_File64, 0x20);
            EXPECT_FALSE(file.GetIntel());
            CComPtr<ITagObject> into = TagOf(loaded.p);
            // The main ID is set to 1 on this side as it was before saving, so the header reads
            // the record with the ID it was written under.
            ASSERT_EQ(into->UpdateMainID_COM(1), S_OK);
            ASSERT_EQ(into->LoadTagObjFrom_COM(&file, position), S_OK) << ErrorOf(loaded);
        }
        CComPtr<IMaskInfo> again;
        ASSERT_EQ(loaded->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&again)), S_OK);
        // The start values 0 and 9 differ from the expected 2 and 0, so both must have been
        // written by the call.
        USHORT ordinary = 0, alpha = 9;
        ASSERT_EQ(loaded->GetNrOfMasks(&ordinary, &alpha), S_OK);
        EXPECT_EQ(ordinary, 2);
        EXPECT_EQ(alpha, 0);
        for (USHORT m = 0; m < 2; ++m) {
            const MaskState got = StateOf(again, m);
            EXPECT_EQ(got.name, names[m]);
            EXPECT_EQ(got.name, before[m].name);
            EXPECT_EQ(got.model, before[m].model);
            EXPECT_EQ(got.package, before[m].package);
            EXPECT_EQ(got.toggle, before[m].toggle);
            EXPECT_EQ(got.selected, before[m].selected);
            // Compared exactly, since a stored double must come back unchanged.
            EXPECT_EQ(got.softDistance, before[m].softDistance);
            EXPECT_TRUE(got.overview == before[m].overview) << "overview of mask " << m;
        }
        EXPECT_EQ(SequenceOf(loaded), SequenceOf(masks));
        // Starts at a value that is no mask index, so the 1 set before saving must have come from
        // the loaded header.
        short current = -5;
        EXPECT_EQ(loaded->GetCurrentOrdinaryMask(&current), S_OK);
        EXPECT_EQ(current, 1);

        // The IMaskInfo pointers are further references to the two mask headers, so they are
        // released along with the header pointers before either colour info is ended. Both endings
        // happen while the pattern and the design are still in place.
        info.Release();
        again.Release();
        masks.Release();
        loaded.Release();
        EndColorInfo(second);
        EndColorInfo(colorInfo);
    }
    EXPECT_EQ(FwLiveObjects(), liveBefore);
}

}  // namespace
