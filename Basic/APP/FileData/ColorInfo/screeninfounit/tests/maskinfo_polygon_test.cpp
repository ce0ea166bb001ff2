// Drawing a polygon into a mask: the hard fill, the overview and soft distance, the line sink
// with a scripted kernel and walker, the soft edge with the real MaskDraw components, and the
// refusals and failures of SetPolygon.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/MaskTestSupport.h"
#include "Includes/CoordPolygonItf.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakeProgress.h"
#include "testing/fwhost/MaskDrawDoubles.h"

namespace {

using namespace masktest;

// Draws polygons into fake image models through IMaskInfo::SetPolygon and checks the pixels, the
// lines read and written, the events and the errors. PolygonHost supplies the design size, models,
// repeater and progress display that a drawing needs. A drawing fills the polygon hard, then
// softens along its outline, and finally renews the mask's overview. To test the middle step
// alone, Scripted replaces the outline walker and the kernel, and the polygon is placed at 1000,
// 1000, outside the design, where the fill touches no pixel. A line of a model is one x value, and
// the position in it is y.
template <class T>
ULONG RefsOf(T* object)
{
    object->AddRef();
    return object->Release();
}

// A mask header over a design of width x height pixels at `res` pixels per millimetre, with one
// mask on model 0 of package 0 (a FakeImageModel of zeros), the repeater, MaskDraw and the
// progress display.
class PolygonHost : public MaskHost {
public:
    PolygonHost(int width, int height, double res = 1.0, bool compressed = false)
    {
        // The polygon and the drawing classes are created through COM, so their servers have to be
        // registered before the first drawing.
        EXPECT_EQ(com::RegisterServerModule(TARVO_LINES_SERVER), S_OK);
        EXPECT_EQ(com::RegisterServerModule(TARVO_MASKDRAW_SERVER), S_OK);
        EXPECT_EQ(pattern->rawData->SetResX(res), S_OK);
        EXPECT_EQ(pattern->rawData->SetResY(res), S_OK);
        EXPECT_EQ(pattern->rawData->SetWidthPixel(static_cast<unsigned>(width), 0), S_OK);
        EXPECT_EQ(pattern->rawData->SetHeightPixel(static_cast<unsigned>(height), 0), S_OK);
        model = FakeImageModel::Make(width, height, compressed);
        EXPECT_TRUE(model);
        // The same model goes into the container and the repeater, so the overview is made from
        // the pixels that were just drawn.
        pattern->containers[0]->models.push_back(static_cast<IImageModel*>(model.p));
        // Attach takes over the reference that MakeRepeater already counted; an assignment would
        // add a second one that nobody releases.
        repeater.Attach(MakeRepeater());
        repeater->models = {{model}};
        pattern->repeater = repeater;
        moduleMgr = FakeModuleMgr::Make(slots, 7);
        progress = FakeProgress::Make(slots);
        // These two settings outlive the object unless they are undone, which the destructor does.
        DllSetModuleMgr(moduleMgr);
        DllSetProgressMgr(progress);
        header = MakeWith({0});
        info = MaskInfoOf(header);
    }
    // A fresh model of zeros in place of model 0 (the header and its mask stay).
    void Fresh(bool compressed = false)
    {
        unsigned width = 0, height = 0;
        pattern->rawData->GetWidthPixel(&width);
        pattern->rawData->GetHeightPixel(&height);
        model = FakeImageModel::Make(static_cast<int>(width), static_cast<int>(height), compressed);
        // Container and repeater have to be changed together, or the overview would show the old
        // model.
        pattern->containers[0]->models[0] = static_cast<IImageModel*>(model.p);
        repeater->models[0][0] = model;
        repeater->calls.clear();
        ClearLogs(*pattern);
    }
    // A second model with mask 1 on it.
    CComPtr<FakeImageModel> AddModel()
    {
        unsigned width = 0, height = 0;
        pattern->rawData->GetWidthPixel(&width);
        pattern->rawData->GetHeightPixel(&height);
        CComPtr<FakeImageModel> second = FakeImageModel::Make(static_cast<int>(width), static_cast<int>(height), false);
        pattern->containers[0]->models.push_back(static_cast<IImageModel*>(second.p));
        repeater->models[0].push_back(second);
        // The new mask gets model number 1, which is the second model's index as long as the host
        // had one model before.
        EXPECT_EQ(header->AddMask(1), S_OK);
        return second;
    }
    ~PolygonHost()
    {
        DllReleaseProgressMgr();
        DllReleaseModuleMgr();
        // The pattern belongs to the base class and outlives the members of this one, so its
        // references to the fakes are dropped here by hand.
        pattern->repeater.Release();
        pattern->containers[0]->models.clear();
    }

    static FakeRepeater* MakeRepeater()
    {
        CComObject<FakeRepeater>* made = nullptr;
        CComObject<FakeRepeater>::CreateInstance(&made);
        // CreateInstance returns an object with a reference count of zero. The reference added
        // here belongs to the caller.
        made->AddRef();
        return made;
    }

    // A polygon of these millimetre points at the resolution, made through its interface.
    CComPtr<ICoordPolygon> Polygon(std::vector<double> xs, std::vector<double> ys, double polygonRes = 1.0)
    {
        CComPtr<ICoordPolygon> polygon;
        EXPECT_EQ(CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPolygon,
                                   reinterpret_cast<void**>(&polygon)),
                  S_OK);
        // At the default resolution of 1 a millimetre is a pixel, so the tests can give their
        // points in pixels.
        EXPECT_EQ(polygon->SetPointBuffersMM(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), RoundMode_None,
                                             polygonRes, polygonRes),
                  S_OK);
        return polygon;
    }
    CComPtr<ICoordPolygon> Square(double side)
    {
        return Polygon({0, side, side, 0}, {0, 0, side, side});
    }
    CComPtr<ICoordPolygon> Circle(double radius, int points = 72)
    {
        std::vector<double> xs, ys;
        const double pi = std::acos(-1.0);
        for (int i = 0; i < points; ++i) {
            // The circle is shifted by its radius so that its box starts at 0, 0. Drawn at 30, 30
            // with radius 20 its centre is 50, 50. The outline starts at the largest x and runs
            // towards larger y first.
            xs.push_back(radius + radius * std::cos(2 * pi * i / points));
            ys.push_back(radius + radius * std::sin(2 * pi * i / points));
        }
        return Polygon(xs, ys);
    }

    // Fixes the arguments that the tests do not vary. softBegin and softEnd of -1 mean that no
    // part of the outline is excluded from softening.
    HRESULT Draw(ICoordPolygon* polygon, int x, int y, unsigned distance, _EPolygonMaskDirection direction,
                 int softBegin = -1, int softEnd = -1, unsigned inner = 255, USHORT mask = 0)
    {
        return info->SetPolygon(mask, x, y, polygon, distance, SoftType_Linear, softBegin, softEnd, BodyType_Ellipse,
                                direction, inner, 0, 0);
    }

    CComPtr<FakeImageModel> model;
    CComPtr<FakeRepeater> repeater;
    std::shared_ptr<FwSlotLog> slots = std::make_shared<FwSlotLog>();
    CComPtr<FakeModuleMgr> moduleMgr;
    CComPtr<FakeProgress> progress;
    CComPtr<IMaskInfoHeader> header;
    CComPtr<IMaskInfo> info;
};

// Scripted kernel and walker registered in place of MaskDraw's for the life of the scope.
struct Scripted {
    // Tests create this after PolygonHost, whose constructor registers the MaskDraw server that
    // these two classes stand in for.
    Scripted()
    {
        CComObject<ScriptedWalker>* w = nullptr;
        CComObject<ScriptedWalker>::CreateInstance(&w);
        walker = w;
        CComObject<ScriptedKernel>* k = nullptr;
        CComObject<ScriptedKernel>::CreateInstance(&k);
        kernel = k;
        walkerClass = InstanceClass::Register(CLSID_PolygonLineWalker, static_cast<IPolygonLineWalker*>(walker.p));
        kernelClass = InstanceClass::Register(CLSID_SoftKernel, static_cast<ISoftKernel*>(kernel.p));
    }
    ~Scripted()
    {
        // Without the revocation later drawings in the same process would still get the scripted
        // objects.
        walkerClass->Revoke();
        kernelClass->Revoke();
    }
    // Adds one outline pixel to the script: its line, its position in the line and the value that
    // is compared with the soft range.
    void Line(int line, int position, int cut = 0) { walker->script.push_back({false, line, position, cut}); }

    CComPtr<ScriptedWalker> walker;
    CComPtr<ScriptedKernel> kernel;
    CComPtr<InstanceClass> walkerClass, kernelClass;
};

using Access = FakeImageModel::Access;

// Reads and writes interleave as lines enter and leave the window. Leaving out the writes shows
// which lines were fetched, and in which order.
std::vector<Access> Reads(const std::vector<Access>& log)
{
    std::vector<Access> reads;
    for (const Access& a : log)
        if (!a.write)
            reads.push_back(a);
    return reads;
}

TEST(MaskInfoPolygon, HardSquareFillsExactlyItsPixels)
{
    PolygonHost host(40, 40);
    for (_EPolygonMaskDirection direction : {PolygonMaskDirection_Both, PolygonMaskDirection_Out}) {
        host.Fresh();
        // Fresh does not empty the slot log, and its last entry is checked for each direction.
        host.slots->clear();
        // With the direction Out even a distance of 10 leaves the edge as hard as a distance of 0,
        // so both rounds expect the same pixels.
        const unsigned distance = direction == PolygonMaskDirection_Out ? 10 : 0;
        ASSERT_EQ(host.Draw(host.Square(10), 5, 5, distance, direction), S_OK) << ErrorOf(host.header);
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y) {
                // The square runs from 5 to 15, which covers the ten pixels 5 to 14 in each
                // direction; the pixel at 15 already lies outside.
                const bool inside = x >= 5 && x <= 14 && y >= 5 && y <= 14;
                ASSERT_EQ(host.model->Pixel(x, y), inside ? 255 : 0) << x << " " << y << " " << direction;
            }
        ASSERT_EQ(host.repeater->calls.size(), 1u);
        const FakeRepeater::Call& call = host.repeater->calls[0];
        EXPECT_EQ(call.package, 0);
        EXPECT_EQ(call.model, 0);
        // The overview has 59 cells on a side, and the 40 pixels of the design are stretched over
        // them.
        EXPECT_DOUBLE_EQ(call.zoomX, 59.0 / 40);
        EXPECT_DOUBLE_EQ(call.zoomY, 59.0 / 40);
        EXPECT_EQ(call.mode, BufferMode_HorizLines_OrgLB);
        EXPECT_EQ(call.width, 59);
        EXPECT_EQ(call.bufWidth, 59);
        ASSERT_FALSE(host.pattern->events.empty());
        EXPECT_EQ(host.pattern->events.back().reason, ObserverEvent_MaskOverviewChanged);
        EXPECT_EQ(host.pattern->events.back().data, (Bytes{0, 0}));
        // The overview shows the square: a cell inside it and one outside.
        unsigned char overview[kMaskOverviewBytes];
        ASSERT_EQ(host.info->GetMaskOverview(0, overview), S_OK);
        // Cell 15 corresponds to pixel 15 * 40 / 59, about 10, inside the square; cell 40
        // corresponds to about 27, outside it.
        EXPECT_EQ(overview[15 * 59 + 15], 255);
        EXPECT_EQ(overview[40 * 59 + 40], 0);
        // The model is let go and the display ended.
        EXPECT_EQ(host.slots->back(), 6);
    }
}

TEST(MaskInfoPolygon, SoftDistanceIsKeptInMillimetres)
{
    PolygonHost host(40, 40, 40.0);
    ASSERT_EQ(host.Draw(host.Square(10), 5, 5, 10, PolygonMaskDirection_Out), S_OK) << ErrorOf(host.header);
    double distance = 0;
    EXPECT_EQ(host.info->GetSoftDistance(0, &distance), S_OK);
    // The distance is given in pixels but kept in millimetres: 10 pixels at 40 pixels per
    // millimetre are 0.25.
    EXPECT_DOUBLE_EQ(distance, 0.25);
}

TEST(MaskInfoPolygon, RefusalsComeBeforeAnythingIsDrawn)
{
    PolygonHost host(40, 40);
    EXPECT_EQ(host.Draw(nullptr, 0, 0, 0, PolygonMaskDirection_Both), E_FAIL);
    EXPECT_EQ(ErrorOf(host.header), 7);
    // A kernel of n x n bytes beyond the design's 1600 pixels: Both n = d, In n = 2d + 1.
    EXPECT_EQ(host.Draw(host.Square(10), 5, 5, 41, PolygonMaskDirection_Both), E_FAIL);
    EXPECT_EQ(ErrorOf(host.header), 6);
    EXPECT_EQ(host.Draw(host.Square(10), 5, 5, 20, PolygonMaskDirection_In), E_FAIL);
    EXPECT_EQ(ErrorOf(host.header), 6);
    // A mask whose model position is -1 has no model to draw into and fails with the same error as
    // a wrong mask number.
    ASSERT_EQ(host.info->SetImageModelPosition(0, -1), S_OK);
    EXPECT_EQ(host.Draw(host.Square(10), 5, 5, 0, PolygonMaskDirection_Both), E_FAIL);
    EXPECT_EQ(ErrorOf(host.header), 4286);
    // Neither a model line nor the repeater was touched by the refusals above.
    EXPECT_TRUE(host.model->log.empty());
    EXPECT_TRUE(host.repeater->calls.empty());
    ASSERT_EQ(host.info->SetImageModelPosition(0, 0), S_OK);
    // Two points fill and walk nothing.
    EXPECT_EQ(host.Draw(host.Polygon({0, 10}, {0, 10}), 5, 5, 3, PolygonMaskDirection_In), S_OK);
    EXPECT_TRUE(host.model->log.empty());
    // The host made only mask 0, so mask number 1 is out of range.
    EXPECT_EQ(host.info->SetPolygon(1, 0, 0, host.Square(3), 0, SoftType_Linear, -1, -1, BodyType_Box,
                                    PolygonMaskDirection_Both, 255, 0, 0),
              E_FAIL);
    EXPECT_EQ(ErrorOf(host.header), 4286);
}

TEST(MaskInfoPolygon, AFailingModelCallEndsTheDrawingCleanly)
{
    PolygonHost host(40, 40);
    // The count taken before the drawing shows below whether the failed call gave back each
    // reference it took to the model.
    const ULONG modelRefs = RefsOf(host.model.p);
    host.model->failReadAt = 0;
    // The fill is placed outside the design, so the first read is the soft edge's.
    EXPECT_EQ(host.Draw(host.Square(10), 1000, 1000, 3, PolygonMaskDirection_Both), E_FAIL);
    EXPECT_EQ(ErrorOf(host.header), 4338);
    EXPECT_EQ(RefsOf(host.model.p), modelRefs);
    EXPECT_EQ(host.slots->back(), 6);
}

TEST(MaskInfoPolygon, LineSinkCombinesTheKernelWithThePixelsBoth)
{
    {
        PolygonHost host(40, 40);
        Scripted scripted;
        host.model->SetPixel(3, 4, 50);
        host.model->SetPixel(3, 5, 200);
        host.model->SetPixel(3, 6, 120);
        scripted.Line(3, 4);
        scripted.Line(3, 5);
        scripted.Line(3, 6);
        ASSERT_EQ(host.Draw(host.Square(10), 1000, 1000, 1, PolygonMaskDirection_Both), S_OK) << ErrorOf(host.header);
        // For Both the kernel acts as a limit from two sides: 50 rises to 100, 200 falls to 155,
        // which is 255 - 100, and 120 lies between the two and stays.
        EXPECT_EQ(host.model->Pixel(3, 4), 100);
        EXPECT_EQ(host.model->Pixel(3, 5), 155);
        EXPECT_EQ(host.model->Pixel(3, 6), 120);
        ASSERT_EQ(scripted.kernel->kernels.size(), 1u);
        const ScriptedKernel::Arguments& k = scripted.kernel->kernels[0];
        // The direction Both asks for a kernel as wide as the distance, with values between 127
        // and 0.
        EXPECT_EQ(k.width, 1);
        EXPECT_EQ(k.first, 127);
        EXPECT_EQ(k.second, 0);
        EXPECT_EQ(k.reserved2, 1);
        // The walker follows the placed polygon.
        ASSERT_EQ(scripted.walker->walks.size(), 1u);
        EXPECT_EQ(scripted.walker->walks[0].x, 1000);
        EXPECT_EQ(scripted.walker->walks[0].y, 1000);
        EXPECT_EQ(scripted.walker->walks[0].reserved, (std::vector<int>(6, 0)));
    }
}

TEST(MaskInfoPolygon, LineSinkCombinesTheKernelWithThePixelsIn)
{
    {
        PolygonHost host(40, 40);
        Scripted scripted;
        host.model->SetPixel(10, 10, 200);
        host.model->SetPixel(20, 20, 60);
        scripted.Line(10, 10);
        scripted.Line(20, 20);
        ASSERT_EQ(host.Draw(host.Square(10), 1000, 1000, 1, PolygonMaskDirection_In), S_OK) << ErrorOf(host.header);
        // For In the kernel can only lower a pixel: 200 falls to 100, while 60 is already below
        // and stays. The fill is therefore never brightened by the softening.
        EXPECT_EQ(host.model->Pixel(10, 10), 100);
        EXPECT_EQ(host.model->Pixel(20, 20), 60);
        ASSERT_EQ(scripted.kernel->kernels.size(), 1u);
        // The direction In needs 2 * 1 + 1 = 3 pixels, so that the kernel can be centred on the
        // outline, and its values run from 0 to 255.
        EXPECT_EQ(scripted.kernel->kernels[0].width, 3);
        EXPECT_EQ(scripted.kernel->kernels[0].first, 0);
        EXPECT_EQ(scripted.kernel->kernels[0].second, 255);
    }
}

TEST(MaskInfoPolygon, CutRangeKeepsTheEdgeHard)
{
    PolygonHost host(40, 40);
    Scripted scripted;
    scripted.Line(20, 5, 7);
    scripted.Line(20, 5, 5);
    scripted.Line(21, 5, 8);
    scripted.Line(21, 5, 10);
    scripted.Line(25, 5, 9);
    ASSERT_EQ(host.Draw(host.Square(10), 1000, 1000, 3, PolygonMaskDirection_Both, 10, 5), S_OK)
        << ErrorOf(host.header);
    EXPECT_EQ(host.model->log, (std::vector<Access>{{false, 20}, {false, 21}, {false, 22}, {true, 20}, {false, 23},
                                                    {true, 21}, {true, 22}, {true, 23}}));
}

TEST(MaskInfoPolygon, WindowFollowsTheLinesAndRebuildsAfterAJump)
{
    PolygonHost host(40, 40);
    Scripted scripted;
    scripted.Line(20, 5);
    scripted.Line(21, 5);
    scripted.Line(25, 5);
    ASSERT_EQ(host.Draw(host.Square(10), 1000, 1000, 3, PolygonMaskDirection_Both), S_OK);
    EXPECT_EQ(Reads(host.model->log), (std::vector<Access>{{false, 20}, {false, 21}, {false, 22}, {false, 23},
                                                           {false, 25}, {false, 26}, {false, 27}}));
    // Each line read is written back once.
    EXPECT_EQ(host.model->log.size(), 14u);
    host.Fresh();
    // The script belongs to the walker and not to the model, so Fresh leaves it in place.
    scripted.walker->script.clear();
    scripted.Line(20, 5);
    ASSERT_EQ(host.Draw(host.Square(10), 1000, 1000, 2, PolygonMaskDirection_In), S_OK);
    EXPECT_EQ(Reads(host.model->log), (std::vector<Access>{{false, 18}, {false, 19}, {false, 20}, {false, 21},
                                                           {false, 22}}));
}

TEST(MaskInfoPolygon, ALineBeforeTheDesignWrapsInTheModel)
{
    {
        PolygonHost host(40, 40);
        Scripted scripted;
        host.model->SetPixel(39, 5, 50);
        scripted.Line(-1, 5);
        ASSERT_EQ(host.Draw(host.Square(10), 1000, 1000, 3, PolygonMaskDirection_Both), S_OK);
        EXPECT_EQ(Reads(host.model->log), (std::vector<Access>{{false, -1}, {false, 0}, {false, 1}}));
        EXPECT_EQ(host.model->Pixel(39, 5), 100);
    }
}

TEST(MaskInfoPolygon, SoftEdgeInsideACircle)
{
    PolygonHost host(100, 100);
    ASSERT_EQ(host.Draw(host.Circle(20), 30, 30, 6, PolygonMaskDirection_In), S_OK) << ErrorOf(host.header);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y) {
            // Half a pixel is added because the distance is measured from the pixel's centre.
            const double r = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
            // The outline's pixels lie up to half a pixel's diagonal inside the circle, and the
            // kernel reaches 6.5 pixels from them.
            if (r < 20 - 7.25) {
                // The limit is the kernel's reach of 6.5 plus half a diagonal of about 0.71,
                // rounded up to 7.25. Pixels closer to the centre than 12.75 must keep the full
                // value.
                ASSERT_EQ(host.model->Pixel(x, y), 255) << x << " " << y;
            }
            // The direction In softens inwards, so nothing may appear outside the circle; half a
            // pixel is allowed for the outline itself.
            if (r > 20.5) {
                ASSERT_EQ(host.model->Pixel(x, y), 0) << x << " " << y;
            }
        }
    // Along the axes, from the edge inwards, the values never fall.
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d) {
        int previous = -1;
        for (int step = 20; step >= 10; --step) {
            // The centre 50 lies between the pixels 49 and 50, so the mirror image of pixel 50 +
            // step is 49 - step. At step 20 these are 70 and 29.
            const int value = host.model->Pixel(50 + dx[d] * step - (dx[d] < 0 ? 1 : 0),
                                                50 + dy[d] * step - (dy[d] < 0 ? 1 : 0));
            EXPECT_GE(value, previous) << d << " " << step;
            previous = value;
        }
    }
    // The edge itself is soft.
    EXPECT_LT(host.model->Pixel(31, 50), 255);

    // Placed elsewhere, the edge follows the filled region: mask 1 holds the hard fill.
    CComPtr<FakeImageModel> second = host.AddModel();
    // A distance of 0 draws the same shape without a soft edge, into the second model, to serve as
    // the reference.
    ASSERT_EQ(host.Draw(host.Circle(20), 10, 45, 0, PolygonMaskDirection_In, -1, -1, 255, 1), S_OK);
    std::vector<std::vector<uint8_t>> hard;
    for (int line = 0; line < 100; ++line)
        hard.push_back(second->Pixels(line));
    // Only model 0 is replaced; the reference has been copied into hard.
    host.Fresh();
    ASSERT_EQ(host.Draw(host.Circle(20), 10, 45, 6, PolygonMaskDirection_In), S_OK);
    int differing = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y) {
            if (host.model->Pixel(x, y) == hard[x][y])
                continue;
            ++differing;
            bool nearBorder = false;
            // A changed pixel must have one of the other hard value within 7 pixels in x and y. If
            // the soft edge were placed apart from the fill, it would change pixels far from any
            // border.
            for (int i = std::max(0, x - 7); i <= std::min(99, x + 7) && !nearBorder; ++i)
                for (int j = std::max(0, y - 7); j <= std::min(99, y + 7) && !nearBorder; ++j)
                    nearBorder = hard[i][j] != hard[x][y];
            ASSERT_TRUE(nearBorder) << x << " " << y;
        }
    // Without this lower limit the loop would also pass if no pixel had been softened at all.
    EXPECT_GT(differing, 100);
}

TEST(MaskInfoPolygon, ACancelEndsTheWalk)
{
    PolygonHost host(100, 100);
    const ULONG modelRefs = RefsOf(host.model.p);
    host.progress->cancelAfter = 10;
    // A cancel is not an error: the call returns S_OK and keeps what has been drawn so far.
    ASSERT_EQ(host.Draw(host.Circle(20), 30, 30, 6, PolygonMaskDirection_In), S_OK) << ErrorOf(host.header);
    // Ten steps are allowed and the eleventh brings the cancel, after which no further step is
    // reported.
    EXPECT_EQ(host.progress->steps.size(), 11u);
    EXPECT_EQ(RefsOf(host.model.p), modelRefs);
    EXPECT_EQ(host.slots->back(), 6);
    // Only the start of the outline is soft: the far side of the circle keeps its hard edge.
    EXPECT_EQ(host.model->Pixel(50, 31), 255);
}

}  // namespace
