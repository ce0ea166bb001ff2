/*
 * Presents a design pattern, opened for reading, as a layer file: a 2022-byte header for a screen
 * and parameter kind, and rows of one byte per pixel. Open starts a thread with its own
 * single-threaded apartment, creates the pattern there and builds the headers and the overview
 * picture in memory. Header calls then work on these copies, while ReadRow goes back to the thread
 * for the line and converts its pixels. Close ends the pattern on that same thread, and Release
 * also deletes the object. A static object at the end offers the provider of such files while the
 * module is loaded.
 */
#include "Basic/APP/FileData/Pattern/detail/LayerFileAdaptor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/Pattern/PatternApartment.h"
#include "Defines/FinalDestroy.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OutputParamItf.h"
#include "Includes/PatternItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlBase.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Sync.h"
// Only the buffer's inline accessors are used: its layout is the same in every module.
#include "Station/TrvFle32/buffer/Buffer.h"

namespace designdoc {

namespace {

constexpr size_t kLayerRecordBytes = 2022;
using LayerRecord = std::array<BYTE, kLayerRecordBytes>;
constexpr int kKinds = 3;  // 0 plotter, 1 engraver, 2 exposer
// The remarks fill the record to its end: 998 + 1024 = 2022.
constexpr size_t kRemarksAt = 998;
constexpr size_t kRemarksBytes = 1024;
// 150 x 150 pixels of four bytes are exactly 90000 bytes.
constexpr unsigned int kOverviewSide = 150;  // the most the library's 90000-byte buffer holds

// The longest start of `text` of at most `bytes` bytes that ends on a whole UTF-8 character.
size_t Utf8Prefix(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text.size();
    size_t n = bytes;
    // text[n] is the first byte left out. While it is a continuation byte the cut would split a
    // character, so the cut moves back to that character's lead byte. With the bytes 61 C3 A9 and
    // a limit of 2, text[2] is A9, so n becomes 1 and only the 61 is kept.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// A thread in a single-threaded apartment of its own that runs the work it is handed, one piece
// at a time, and serves the calls of other apartments meanwhile. The caller waits serving its
// own thread's messages, so that the pattern's calls into the caller's apartment (its host's
// services) get through.
class ApartmentThread {
public:
    // Both events reset themselves, so one SetEvent lets one wait through. Without both of them no
    // thread is started, and Started tells the owner so.
    ApartmentThread()
        : m_wake(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_done(CreateEvent(nullptr, FALSE, FALSE, nullptr))
    {
        if (m_wake != nullptr && m_done != nullptr)
            m_thread = std::thread([this] { Loop(); });
    }
    ~ApartmentThread()
    {
        if (m_thread.joinable()) {
            // The quit flag is set by a piece of work, so it changes on the thread itself and
            // needs no lock; the loop sees it once that work is done.
            Run([this] { m_quit = true; });
            m_thread.join();
        }
        for (HANDLE event : {m_wake, m_done})
            if (event != nullptr)
                CloseHandle(event);
    }
    ApartmentThread(const ApartmentThread&) = delete;
    ApartmentThread& operator=(const ApartmentThread&) = delete;

    bool Started() const { return m_thread.joinable(); }

    // Runs `work` on the thread and returns when it is done.
    void Run(const std::function<void()>& work)
    {
        // There is one slot for the work and one done event, so callers take turns. Work must not
        // call Run on its own thread object: its caller holds this lock until the work ends.
        std::lock_guard<std::mutex> caller(m_callers);
        // Only the address is handed over. That is enough because Run does not return before the
        // work is done, and it must be stored before the event wakes the thread.
        m_work.store(&work);
        SetEvent(m_wake);
        for (;;) {
            // A result other than the done event means that messages are waiting: they are
            // dispatched and the wait starts again.
            if (MsgWaitForMultipleObjects(1, &m_done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0)
                return;
            PumpMessages();
        }
    }

private:
    static void PumpMessages()
    {
        MSG message;
        // The queue is emptied completely, because the next wait wakes for newly arrived input,
        // not for messages that an earlier look has already seen and left behind.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&message);
    }

    void Loop()
    {
        // If the apartment cannot be entered the loop runs all the same, so that callers still get
        // their answer; CoUninitialize then has nothing to balance and is left out.
        const bool entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        while (!m_quit) {
            if (MsgWaitForMultipleObjects(1, &m_wake, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
                // Taking the pointer out leaves the slot null, so one piece of work runs once.
                if (const std::function<void()>* work = m_work.exchange(nullptr)) {
                    // An exception must not leave the thread, which would end the process, nor
                    // skip the done event, which would leave the caller waiting for ever. The
                    // caller learns of the failure from a result variable that the work did not
                    // get to set.
                    try {
                        (*work)();
                    } catch (COmbraException* e) {
                        e->Delete();
                    } catch (...) {
                    }
                }
                // From here on the caller may return and its function object may be gone, so the
                // work is not touched again.
                SetEvent(m_done);
            }
            PumpMessages();
        }
        if (entered)
            CoUninitialize();
    }

    HANDLE m_wake;
    HANDLE m_done;
    std::thread m_thread;
    std::mutex m_callers;  // one caller at a time
    std::atomic<const std::function<void()>*> m_work{nullptr};
    bool m_quit = false;  // touched on the thread only
};

// The record is packed by byte offset, not mapped to a struct: these writers put little-endian
// values at any offset, whatever its alignment.
void PutRecordF64(LayerRecord& r, size_t at, double value) { win32::WriteLittleEndian(r.data() + at, value); }
void PutRecordU32(LayerRecord& r, size_t at, uint32_t value) { win32::WriteLittleEndian(r.data() + at, value); }
void PutRecordU16(LayerRecord& r, size_t at, uint16_t value) { win32::WriteLittleEndian(r.data() + at, value); }

// Reads one parameter through a pointer to its getter. A failing getter counts as zero, even if it
// wrote something to the value first.
template <class T>
T ParameterOf(IOutputParam* p, HRESULT (STDMETHODCALLTYPE IOutputParam::*getter)(T*))
{
    T value{};
    if (FAILED((p->*getter)(&value)))
        return T{};
    return value;
}

uint16_t ClampToU16(double value, double low, double high)
{
    // Written as a negation so that a NaN also ends up at the low bound. Otherwise the value is
    // capped and rounded to the nearest whole number: with bounds 0 and 255, 300 gives 255 and
    // 126.6 gives 127.
    if (!(value >= low))
        return static_cast<uint16_t>(low);
    return static_cast<uint16_t>(std::lround(std::min(value, high)));
}

// The 256 points of the raster graph: a graph of 256 entries as it is, another size sampled at
// 256 evenly spaced entries with its values scaled to 0 .. 255.
void PutRasterGraph(LayerRecord& r, IOutputParam* p)
{
    int size = 0;
    USHORT* graph = nullptr;
    // Without a usable graph its points stay zero in the record. The array is task memory owned
    // here, so it is freed on this way out as well as at the end.
    if (FAILED(p->GetRasterGraph(&size, &graph)) || graph == nullptr || size <= 0) {
        CoTaskMemFree(graph);
        return;
    }
    for (int i = 0; i < 256; ++i) {
        // The index stays below size, since i is at most 255. A graph of 512 entries gives every
        // second one, a graph of 128 gives each entry twice.
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(size) / 256u;
        uint32_t value = graph[at];
        // Values are taken to span the same range as the entry count: in a graph of 512 entries,
        // 511 becomes 511 * 256 / 512 = 255. The cap below also holds for a graph of 256 entries.
        if (size != 256)
            value = static_cast<uint32_t>(static_cast<uint64_t>(value) * 256u / static_cast<uint32_t>(size));
        PutRecordU16(r, 230 + 2 * static_cast<size_t>(i), static_cast<uint16_t>(std::min<uint32_t>(value, 255u)));
    }
    CoTaskMemFree(graph);
}

// The record of one screen for one parameter kind; `remarks` goes into the layer text.
LayerRecord MakeRecord(uint32_t rows, uint32_t pixels, double drop, double resX, double resY, IOutputParam* p,
                       int kind, const std::string& remarks)
{
    // The record starts as zeros and at most 1023 bytes of remarks are copied, so a terminating
    // zero is left behind the text even when it is cut.
    LayerRecord r{};
    std::memcpy(r.data() + kRemarksAt, remarks.data(), Utf8Prefix(remarks, kRemarksBytes - 1));
    PutRecordU32(r, 0, rows);
    PutRecordU32(r, 4, pixels);
    PutRecordF64(r, 8, drop);
    PutRecordF64(r, 16, resX);
    PutRecordF64(r, 24, resY);
    // Raster mode 1 and level 127 stand for a screen without parameters. With parameters both are
    // written again further down, and a getter that fails there leaves 0, not these values.
    PutRecordU16(r, 180, 1);
    PutRecordU16(r, 182, 127);
    if (p == nullptr)
        return r;  // valid flag 0: the screen has no parameters of this kind
    r[32] = 1;
    using P = IOutputParam;
    PutRecordF64(r, 40, ParameterOf<double>(p, &P::GetRepeatWidth));
    PutRecordF64(r, 48, ParameterOf<double>(p, &P::GetRepeatHeight));
    PutRecordF64(r, 56, ParameterOf<double>(p, &P::GetDrop));
    PutRecordF64(r, 64, ParameterOf<double>(p, &P::GetHRes));
    PutRecordF64(r, 72, ParameterOf<double>(p, &P::GetVRes));
    PutRecordF64(r, 104, ParameterOf<double>(p, &P::GetWidth));
    PutRecordF64(r, 120, ParameterOf<double>(p, &P::GetStart));
    PutRecordF64(r, 144, ParameterOf<double>(p, &P::GetSpeed));
    PutRecordF64(r, 152, ParameterOf<double>(p, &P::GetFocus));
    PutRecordF64(r, 160, ParameterOf<double>(p, &P::GetPower));
    // The plotter's record differs from that of the other two kinds in its offsets too: the
    // circumference is at 96 here and at 88 below.
    if (kind == 0) {
        PutRecordF64(r, 96, ParameterOf<double>(p, &P::GetCircumference));
        PutRecordF64(r, 112, ParameterOf<double>(p, &P::GetHeight));
        PutRecordF64(r, 128, ParameterOf<double>(p, &P::GetStartPositionX));
        PutRecordF64(r, 136, ParameterOf<double>(p, &P::GetStartPositionY));
        PutRecordU16(r, 178, static_cast<uint16_t>(ParameterOf<_PlotterMode>(p, &P::GetPlotterOutputMode)));
    } else {
        PutRecordU32(r, 80, ParameterOf<unsigned int>(p, &P::GetRepeatsInCircumference));
        PutRecordF64(r, 88, ParameterOf<double>(p, &P::GetCircumference));
        PutRecordF64(r, 168, ParameterOf<double>(p, &P::GetPulsLength));
        PutRecordU16(r, 176, static_cast<uint16_t>(ParameterOf<_EngraverMode>(p, &P::GetEngraverOutputMode)));
    }
    PutRecordU16(r, 180, ClampToU16(static_cast<double>(ParameterOf<_RasterMode>(p, &P::GetRasterMode)), 0, 9));
    PutRecordU16(r, 182, ClampToU16(ParameterOf<double>(p, &P::GetRasterLevel), 0, 255));
    PutRecordF64(r, 184, ParameterOf<double>(p, &P::GetRasterSize));
    PutRecordF64(r, 192, ParameterOf<double>(p, &P::GetRasterAngle));
    PutRecordF64(r, 200, ParameterOf<double>(p, &P::GetOpenArea));
    PutRasterGraph(r, p);
    return r;
}

// One screen of the open pattern with its three ready-made records, one for each parameter kind.
// The model belongs to the pattern's apartment: it is fetched, used and released on the apartment
// thread.
struct LayerScreen {
    std::string name;
    CComPtr<IImageModel> model;
    int bytesPerPixel = 1;
    std::array<LayerRecord, kKinds> records{};
    // The engraver's record is the one handed out until SetParameterKind picks another.
    int kind = 1;
};

// A layer file over one pattern at a time. Methods answer 1 for success and 0 for refusal or
// failure. The object lives on the heap and ends through Release, hence the private destructor.
class PatternLayerFile final : public ILayerFile {
public:
    // Held until the destructor, so the module counts as in use while a layer file exists.
    PatternLayerFile() { _Module.Lock(); }

    int Open(const char* fileName, int) override
    {
        // An open file must be closed before another can be opened.
        if (m_pattern || fileName == nullptr)
            return 0;
        const std::optional<std::u16string> name = win32::Utf8ToUtf16Strict(fileName);
        if (!name)
            return 0;
        // The thread is made on the first Open and kept over Close, so a later Open uses the same
        // apartment.
        if (!m_thread)
            m_thread = std::make_unique<ApartmentThread>();
        if (!m_thread->Started())
            return 0;
        bool opened = false;
        // A failed opening may already have set the pattern and some screens. They are ended in
        // the same piece of work, which puts the object back into its closed state.
        m_thread->Run([&] {
            opened = OpenInApartment(*name);
            if (!opened)
                EndInApartment();
        });
        return opened ? 1 : 0;
    }

    int Close() override
    {
        if (!m_pattern)
            return 0;
        m_thread->Run([&] { EndInApartment(); });
        return 1;
    }

    int ReadHeader(int screen, BYTE* record, CBuffer* overview) override
    {
        LayerScreen* s = At(screen);
        if (s == nullptr || record == nullptr)
            return 0;
        // The caller's record must have room for all 2022 bytes.
        const LayerRecord& r = s->records[static_cast<size_t>(s->kind)];
        std::memcpy(record, r.data(), r.size());
        if (overview != nullptr && overview->GetData() != nullptr) {
            // The design's square overview, n x n pixels of four bytes from the top line down,
            // the rest of the buffer zero.
            std::memset(overview->GetData(), 0, overview->GetSize());
            // Copies no more than the buffer holds; without an overview picture the buffer stays
            // zero and the call still succeeds.
            std::memcpy(overview->GetData(), m_overview.data(), std::min<size_t>(m_overview.size(), overview->GetSize()));
        }
        return 1;
    }

    // Replaces the record in memory for the screen's current kind. A later ReadHeader returns it
    // until the file is closed, but the pattern is not changed, and the row calls keep to the size
    // read at opening.
    int WriteHeader(int screen, const BYTE* record) override
    {
        LayerScreen* s = At(screen);
        if (s == nullptr || record == nullptr)
            return 0;
        LayerRecord& r = s->records[static_cast<size_t>(s->kind)];
        std::memcpy(r.data(), record, r.size());
        return 1;
    }

    int GetRowLength(int screen, DWORD row, DWORD* length) override
    {
        if (At(screen) == nullptr || length == nullptr || row >= m_rows)
            return 0;
        *length = m_pixels;
        return 1;
    }

    int ReadRow(int screen, DWORD row, BYTE** data, DWORD* length) override
    {
        LayerScreen* s = At(screen);
        if (s == nullptr || data == nullptr || *data == nullptr || length == nullptr || row >= m_rows)
            return 0;
        bool read = false;
        // The caller's buffer, at least m_pixels bytes long, is filled directly on the apartment
        // thread while this thread waits. The length is set only after a successful read.
        m_thread->Run([&] { read = ReadInApartment(*s, row, *data); });
        if (!read)
            return 0;
        *length = m_pixels;
        return 1;
    }

    int GetScreenCount() override { return static_cast<int>(m_screens.size()); }

    // The pointer leads into the screen's own string and is good until the file is closed.
    const char* GetScreenName(int screen) override
    {
        LayerScreen* s = At(screen);
        return s != nullptr ? s->name.c_str() : nullptr;
    }

    void Release() override
    {
        // The pattern has to be ended in its apartment while the thread still runs; deleting the
        // object then stops the thread.
        if (m_pattern)
            Close();
        delete this;
    }

    int SetParameterKind(int screen, int kind) override
    {
        LayerScreen* s = At(screen);
        if (s == nullptr || kind < 0 || kind >= kKinds)
            return 0;
        s->kind = kind;
        return 1;
    }

    int GetCurrentScreen() override { return m_current; }

    // The choice is only kept for GetCurrentScreen: the other calls take their screen as an
    // argument. Open sets it back to 1.
    int SelectScreen(int screen) override
    {
        if (At(screen) == nullptr)
            return 0;
        m_current = screen;
        return 1;
    }

private:
    ~PatternLayerFile() override
    {
        // The thread runs this module's code and uses this object's members, so it is joined
        // before the module lock is given up and the members go.
        m_thread.reset();
        _Module.Unlock();
    }

    LayerScreen* At(int screen)
    {
        // Screens are numbered from 1: of three screens, number 3 is m_screens[2], while 0 and 4
        // give null, as does any number when nothing is open.
        if (!m_pattern || screen < 1 || static_cast<size_t>(screen) > m_screens.size())
            return nullptr;
        return &m_screens[static_cast<size_t>(screen) - 1];
    }

    bool OpenInApartment(const std::u16string& fileName)
    {
        CComPtr<IPattern> pattern;
        if (FAILED(::CoCreateInstance(CLSID_PatternInAnySTA, nullptr, CLSCTX_INPROC_SERVER, IID_IPattern,
                                      reinterpret_cast<void**>(&pattern))) ||
            !pattern)
            return false;
        // Set before the steps that can fail, so that EndInApartment finds the pattern and ends
        // it.
        m_pattern = pattern;
        CComBSTR name;
        name.Attach(SysAllocStringLen(fileName.data(), static_cast<UINT>(fileName.size())));
        // Exactly S_OK is asked for: another success code also counts as not opened.
        if (!name || pattern->SetName(name) != S_OK || pattern->OpenFile(PatternAccess_Read) != S_OK)
            return false;

        CComPtr<IRawData> raw;
        unsigned int width = 0, height = 0;
        double drop = 0, resX = 0, resY = 0;
        if (FAILED(pattern->GetRawData(&raw)) || !raw || FAILED(raw->GetWidthPixel(&width)) ||
            FAILED(raw->GetHeightPixel(&height)) || FAILED(raw->GetDropmm(&drop)) || FAILED(raw->GetResX(&resX)) ||
            FAILED(raw->GetResY(&resY)))
            return false;
        // The sides are swapped: a layer row runs along the design's height. A design 1000 pixels
        // wide and 400 high has 1000 rows of 400 pixels.
        m_rows = width;
        m_pixels = height;
        TakeOverview(pattern);
        const std::string remarks = Remarks(pattern);

        CComPtr<IScreenInfoHeader> header;
        CComPtr<IScreenInfo> screens;
        CComPtr<IImageModelContainer> container;
        USHORT count = 0;
        if (FAILED(pattern->GetScreenInfoHeader(&header)) || !header || FAILED(pattern->GetScreenInfo(&screens)) ||
            !screens || FAILED(header->GetNrOfScreens(0, &count)) ||
            FAILED(pattern->GetImageModelContainer(0, &container)) || !container)
            return false;
        for (USHORT i = 0; i < count; ++i) {
            short position = -1;
            // Skipped screens get no number, so a layer screen's number can differ from its index
            // in the pattern: with positions -1, 0 and 1, the screen at index 1 becomes layer
            // screen 1.
            if (FAILED(screens->GetImageModelPosition(i, 0, &position)) || position < 0)
                continue;  // a background without a model of its own
            LayerScreen screen;
            if (FAILED(container->GetImageModel(&screen.model, static_cast<USHORT>(position))) || !screen.model ||
                FAILED(screen.model->GetBytesPerPixel(&screen.bytesPerPixel)))
                return false;
            // These are the pixel sizes that ReadInApartment can convert; one screen of another
            // size makes the whole opening fail.
            if (screen.bytesPerPixel != 1 && screen.bytesPerPixel != 2 && screen.bytesPerPixel != 4)
                return false;
            CComBSTR screenName;
            if (SUCCEEDED(screens->GetName(i, &screenName)))
                screen.name = com::BstrToUtf8(screenName);
            // The records for all kinds are built now, so changing the kind later needs no call
            // into the apartment. A kind whose parameters cannot be had gets a record with its
            // valid flag at 0.
            for (int kind = 0; kind < kKinds; ++kind) {
                CComPtr<IOutputParam> parameters;
                const HRESULT got = kind == 0   ? screens->GetPlotter(i, &parameters)
                                    : kind == 1 ? screens->GetEngraver(i, &parameters)
                                                : screens->GetExposer(i, &parameters);
                screen.records[static_cast<size_t>(kind)] =
                    MakeRecord(width, height, drop, resX, resY,
                                                                    SUCCEEDED(got) ? parameters.p : nullptr, kind, remarks);
            }
            m_screens.push_back(std::move(screen));
        }
        m_current = 1;
        return true;
    }

    // The design's remarks (empty without comments).
    static std::string Remarks(IPattern* pattern)
    {
        CComPtr<IComments> comments;
        CComBSTR text;
        if (FAILED(pattern->GetComments(&comments)) || !comments || FAILED(comments->GetRemarks(&text)))
            return {};
        return com::BstrToUtf8(text);
    }

    // The design's overview picture, drawn now when the design holds none, and brought to at
    // most 150 x 150 pixels (nearest neighbour); empty when there is none to be had.
    void TakeOverview(IPattern* pattern)
    {
        m_overview.clear();
        CComPtr<IOverview> overview;
        if (FAILED(pattern->GetOverview(&overview)) || !overview)
            return;
        char valid = 0;
        // An overview that is not valid is drawn from the pattern once and then asked again, since
        // the drawing may succeed without giving a picture.
        if (FAILED(overview->IsValid(&valid)) || !valid) {
            if (FAILED(overview->SetOverviewTRC(pattern)) || FAILED(overview->IsValid(&valid)) || !valid)
                return;
        }
        unsigned int count = 0;
        unsigned int* pixels = nullptr;
        if (FAILED(overview->GetOverviewTRC(&count, &pixels)) || pixels == nullptr) {
            CoTaskMemFree(pixels);
            return;
        }
        const auto side = static_cast<unsigned int>(std::sqrt(static_cast<double>(count)));
        // Only the number of pixels is known, so the picture must be a square: 40000 pixels give a
        // side of 200, and a count that is no square is refused.
        if (side == 0 || static_cast<unsigned long long>(side) * side != count) {
            CoTaskMemFree(pixels);
            return;
        }
        const unsigned int n = std::min(side, kOverviewSide);
        m_overview.resize(static_cast<size_t>(n) * n * 4);
        for (unsigned int y = 0; y < n; ++y)
            for (unsigned int x = 0; x < n; ++x) {
                // A picture of side 200 is brought to 150: the last column, 149, comes from 149 *
                // 200 / 150 = 198. At a side of 150 or less n equals side and the pixels are
                // copied one to one.
                const unsigned int from = pixels[static_cast<size_t>(y * side / n) * side + x * side / n];
                win32::WriteLittleEndian(m_overview.data() + (static_cast<size_t>(y) * n + x) * 4, uint32_t{from});
            }
        CoTaskMemFree(pixels);
    }

    // One line of the screen's model as bytes into `out` (pixels per row of them).
    bool ReadInApartment(LayerScreen& s, DWORD row, BYTE* out)
    {
        ILineData* line = nullptr;
        if (s.model->ReadLines(static_cast<int>(row), 1, &line) != S_OK || line == nullptr)
            return false;
        const size_t bpp = static_cast<size_t>(s.bytesPerPixel);
        if (bpp == 1) {
            // Zeroed first, so that pixels the line does not supply read as 0 and not as the
            // buffer's old content.
            std::memset(out, 0, m_pixels);
            line->GetUncompressedPart(0, out, 0, m_pixels);
        } else {
            // Wider pixels go through a scratch buffer kept between rows, since the caller's
            // buffer has room for one byte per pixel only.
            m_scratch.assign(static_cast<size_t>(m_pixels) * bpp, 0);
            line->GetUncompressedPart(0, m_scratch.data(), 0, m_pixels);
            for (size_t i = 0; i < m_pixels; ++i) {
                const BYTE* pixel = m_scratch.data() + i * bpp;
                if (bpp == 2) {
                    uint16_t value = 0;
                    std::memcpy(&value, pixel, 2);
                    // Two-byte values are cut off at 4095 and lose their low four bits: 2048 gives
                    // 128, and both 4095 and 5000 give 255.
                    out[i] = static_cast<BYTE>(std::min<uint16_t>(value, 0x0FFF) >> 4);
                } else {
                    // A colour pixel gives its ink: white none, black full.
                    out[i] = static_cast<BYTE>(255 - (pixel[0] + pixel[1] + pixel[2] + 1) / 3);
                }
            }
        }
        // The line is released before the model is told to discard it, with the same row and count
        // as in ReadLines.
        line->Release();
        s.model->DiscardLines(static_cast<int>(row), 1);
        return true;
    }

    // Brings the object back to its closed state, also after a half-done opening. Must run on the
    // apartment thread.
    void EndInApartment()
    {
        // The screens hold references to the pattern's image models, so they go before the pattern
        // is ended.
        m_screens.clear();
        m_scratch.clear();
        m_overview.clear();
        m_rows = m_pixels = 0;
        if (m_pattern) {
            try {
                DestroyAndFinalRelease(m_pattern);
            } catch (COmbraException* e) {
                // A failure while ending is dropped so that the reference below is still released
                // and the object counts as closed.
                e->Delete();
            }
            m_pattern.Release();
        }
    }

    std::unique_ptr<ApartmentThread> m_thread;
    CComPtr<IPattern> m_pattern;  // used on m_thread only
    // Filled and emptied on the apartment thread but read on the caller's: this works because the
    // caller waits in Run while the thread has work.
    std::vector<LayerScreen> m_screens;
    std::vector<BYTE> m_scratch;
    std::vector<BYTE> m_overview;  // n x n pixels of four bytes, little-endian
    DWORD m_rows = 0;
    DWORD m_pixels = 0;
    int m_current = 0;
};

// Defined before the installation object below, so it is constructed earlier and destroyed later,
// and the installed pointer stays good throughout.
LayerFileProvider g_layerFileProvider;

// Installs the module's provider for as long as the module is loaded, unless another one was
// installed first (a test's, or another module's).
struct LayerFileProviderInstallation {
    LayerFileProviderInstallation()
    {
        // Installing returns the provider that was there before. If there was one it is put
        // straight back, and the destructor then leaves it alone.
        ombrawrp::LayerFileProvider* previous = ombrawrp::InstallLayerFileProvider(&g_layerFileProvider);
        if (previous != nullptr)
            ombrawrp::InstallLayerFileProvider(previous);
        installed = previous == nullptr;
    }
    ~LayerFileProviderInstallation()
    {
        if (!installed)
            return;
        // The current provider can be learned only by replacing it. If another one has taken this
        // one's place meanwhile, it is put back.
        ombrawrp::LayerFileProvider* current = ombrawrp::InstallLayerFileProvider(nullptr);
        if (current != &g_layerFileProvider)
            ombrawrp::InstallLayerFileProvider(current);
    }
    bool installed = false;
} g_layerFileProviderInstallation;

}  // namespace

// Gives null when there is no memory for the object. The caller owns the result and ends it with
// Release.
ILayerFile* LayerFileProvider::CreateLayerFile() { return new (std::nothrow) PatternLayerFile; }

LayerFileProvider& ModuleLayerFileProvider() { return g_layerFileProvider; }

}  // namespace designdoc
