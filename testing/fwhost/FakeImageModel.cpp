/*
 * Serves image lines from real line objects and scales blocks of them into buffers, so that tests
 * can check both pixels and calls. Make builds the lines, and reads, writes and pixel access find
 * them through Line, which wraps the number first. FakeRepeater logs a call before it checks
 * anything, then takes pixels through Pixels, which leaves the model's own access log alone. The
 * failure counters are stepped by ReadLines and WriteLines only.
 */
#include "testing/fwhost/FakeImageModel.h"

#include <cmath>

#include "Defines/AtlExt.h"

CComPtr<FakeImageModel> FakeImageModel::Make(int lineCount, int height, bool compressed, uint8_t value)
{
    CComObject<FakeImageModel>* made = nullptr;
    if (FAILED(CComObject<FakeImageModel>::CreateInstance(&made)))
        return nullptr;
    // CreateInstance hands out an object with no reference yet; taking one here means the early
    // returns below free the half-built model.
    CComPtr<FakeImageModel> model(made);
    model->lineCount_ = lineCount;
    model->height_ = height;
    model->compressed_ = compressed;
    try {
        LineDataCreateInfo info{1, lineCount};
        CreateTemplateComponent(model->lines_, CLSID_LineData, &info);
    } catch (COmbraException* e) {
        // The exception arrives as a pointer and must be given back through Delete; the caller
        // just sees null, as for the other failures.
        e->Delete();
        return nullptr;
    }
    if (FAILED(model->lines_->InitLines(0, lineCount, static_cast<unsigned int>(height), compressed ? 1 : 0)))
        return nullptr;
    for (int x = 0; x < lineCount; ++x) {
        if (FAILED(model->Line(x)->FillLine(value)))
            return nullptr;
    }
    return model;
}

int FakeImageModel::Wrapped(int x) const
{
    // The remainder takes the sign of x: with 5 lines, -1 gives -1 and becomes 4, while 7 gives 2.
    // lineCount_ must not be 0, so a model from MakeState must not get here.
    const int m = x % lineCount_;
    return m < 0 ? m + lineCount_ : m;
}

CComPtr<ILineData> FakeImageModel::Line(int x) const
{
    CComPtr<ILineData> line;
    lines_->QueryLine(&line, Wrapped(x));
    return line;
}

HRESULT FakeImageModel::ReadLines(int u_inStartX, int u_inWidth, ILineData** u_ppLineArray)
{
    if (!u_ppLineArray)
        return E_POINTER;
    // Counts down once per call: with 2, two calls pass and the third finds 0 and fails. That step
    // leaves -1, so later calls succeed again. A null array returns earlier and uses up no count.
    if (failReadAt >= 0 && failReadAt-- == 0) {
        SetError(4338, __LINE__, "FakeImageModel.cpp");
        return E_FAIL;
    }
    for (int i = 0; i < u_inWidth; ++i) {
        log.push_back({false, u_inStartX + i});
        // Detach passes the reference on, so the caller has to release each line. These are the
        // model's own lines: what is drawn into them shows in Pixels even before WriteLines.
        u_ppLineArray[i] = Line(u_inStartX + i).Detach();
    }
    return S_OK;
}

HRESULT FakeImageModel::WriteLines(int u_inStartX, int u_inWidth)
{
    if (failWriteAt >= 0 && failWriteAt-- == 0) {
        SetError(4338, __LINE__, "FakeImageModel.cpp");
        return E_FAIL;
    }
    for (int i = 0; i < u_inWidth; ++i) {
        log.push_back({true, u_inStartX + i});
        CComPtr<ILineData> line = Line(u_inStartX + i);
        // No pixels are copied here, as the caller drew into the model's own lines; only their
        // form is restored. A failure stops the loop, with this line already logged and the later
        // ones untouched.
        const HRESULT hr = compressed_ ? line->Compress() : line->Uncompress();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

std::vector<uint8_t> FakeImageModel::Pixels(int x) const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(height_));
    CComPtr<ILineData> line = Line(x);
    for (int y = 0; y < height_; ++y)
        line->GetPixel(static_cast<unsigned int>(y), &pixels[static_cast<size_t>(y)]);
    return pixels;
}

uint8_t FakeImageModel::Pixel(int x, int y) const
{
    uint8_t value = 0;
    Line(x)->GetPixel(static_cast<unsigned int>(y), &value);
    return value;
}

void FakeImageModel::SetPixel(int x, int y, uint8_t value)
{
    // Goes straight to the line, so neither the log nor the failure counters change. The line is
    // expanded for the write and packed again only if the model is a compressed one.
    CComPtr<ILineData> line = Line(x);
    line->Uncompress();
    line->SetPixel(static_cast<unsigned int>(y), value);
    if (compressed_)
        line->Compress();
}

HRESULT FakeRepeater::CopyBlockToBuffer(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                        int u_inFileStartY, BYTE* u_pbyBuffer, int u_inBufWidth, int u_inBufHeight,
                                        int u_inBufStartX, int u_inBufStartY, int u_inWidth, int u_inHeight,
                                        double u_dbZoomX, double u_dbZoomY, _EBufferMode u_eBufferMode)
{
    calls.push_back({u_usPackageNr, u_usModelNr, u_inFileStartX, u_inFileStartY, u_inBufWidth, u_inBufHeight,
                     u_inBufStartX, u_inBufStartY, u_inWidth, u_inHeight, u_dbZoomX, u_dbZoomY, u_eBufferMode});
    if (!u_pbyBuffer)
        return E_POINTER;
    // An unknown package or model, an empty slot or a zoom of 0 or less still gives S_OK and
    // leaves the buffer as it was; the check also keeps the divisions below from dividing by 0.
    if (u_usPackageNr >= models.size() || u_usModelNr >= models[u_usPackageNr].size() ||
        !models[u_usPackageNr][u_usModelNr] || u_dbZoomX <= 0 || u_dbZoomY <= 0)
        return S_OK;
    const FakeImageModel& model = *models[u_usPackageNr][u_usModelNr];
    for (int c = 0; c < u_inWidth && u_inBufStartX + c < u_inBufWidth; ++c) {
        // With zoom 2, columns 0 and 1 both show the first line and column 2 the next; with zoom
        // 0.5, column 1 already shows the third.
        const int x = u_inFileStartX + static_cast<int>(std::floor(c / u_dbZoomX));
        // Pixels would wrap a line number outside the model, so it is skipped here. A model from
        // MakeState has 0 lines and drops out for each column, before Wrapped could divide by 0.
        if (x < 0 || x >= model.LineCount())
            continue;
        const std::vector<uint8_t> line = model.Pixels(x);
        for (int r = 0; r < u_inHeight && u_inBufStartY + r < u_inBufHeight; ++r) {
            const int y = u_inFileStartY + static_cast<int>(std::floor(r / u_dbZoomY));
            // The buffer is stored row by row, u_inBufWidth bytes each, while the model is read
            // line by line. With width 10, start (2, 1), c = 3 and r = 1, the cell is 2 * 10 + 2 +
            // 3 = 25.
            if (y >= 0 && y < model.Height())
                u_pbyBuffer[(u_inBufStartY + r) * u_inBufWidth + u_inBufStartX + c] = line[static_cast<size_t>(y)];
        }
    }
    return S_OK;
}

HRESULT FakeRepeater::CopyBlockToLines(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                       int u_inFileStartY, ILineData** u_ppLines, int u_inLinesWidth,
                                       int u_inLinesHeight, int u_inLinesStartX, int u_inLinesStartY, int u_inWidth,
                                       int u_inHeight, char u_boReserved, double u_dbZoomX, double u_dbZoomY)
{
    lineCalls.push_back({u_usPackageNr, u_usModelNr, u_inFileStartX, u_inFileStartY, u_inLinesWidth, u_inLinesHeight,
                         u_inLinesStartX, u_inLinesStartY, u_inWidth, u_inHeight, u_boReserved, u_dbZoomX, u_dbZoomY});
    if (!u_ppLines)
        return E_POINTER;
    for (int c = 0; c < u_inWidth && u_inLinesStartX + c < u_inLinesWidth; ++c) {
        ILineData* line = u_ppLines[u_inLinesStartX + c];
        if (!line)
            continue;
        for (int r = 0; r < u_inHeight && u_inLinesStartY + r < u_inLinesHeight; ++r) {
            // The value depends on the place within the block, not on the target line or the zoom:
            // c = 1, r = 2 gives 7 + 6 + 1 = 14, wherever the block starts.
            const HRESULT hr = line->SetPixel(static_cast<unsigned>(u_inLinesStartY + r), LinePattern(c, r));
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

CComPtr<FakeImageModel> FakeImageModel::MakeState(_EModelType type, _EPixmapType pixmap, unsigned short opacity)
{
    CComObject<FakeImageModel>* made = nullptr;
    if (FAILED(CComObject<FakeImageModel>::CreateInstance(&made)))
        return nullptr;
    // lines_ stays null and the line count 0, so the line and pixel methods must not be called on
    // this model.
    CComPtr<FakeImageModel> model(made);
    model->modelType = type;
    model->pixmapType = pixmap;
    model->opacity = opacity;
    return model;
}

HRESULT FakeImageModel::GetModelOpacity(unsigned short* u_pusOpacity)
{
    if (!u_pusOpacity)
        return E_POINTER;
    *u_pusOpacity = opacity;
    return S_OK;
}

HRESULT FakeImageModel::SetModelOpacity(unsigned short u_usOpacity)
{
    opacity = u_usOpacity;
    opacitySets.push_back(u_usOpacity);
    return S_OK;
}

HRESULT FakeImageModel::GetPixmapType(_EPixmapType* u_pePixmapType)
{
    if (!u_pePixmapType)
        return E_POINTER;
    *u_pePixmapType = pixmapType;
    return S_OK;
}

HRESULT FakeImageModel::GetModelType(_EModelType* u_peModelType)
{
    if (!u_peModelType)
        return E_POINTER;
    *u_peModelType = modelType;
    return S_OK;
}

HRESULT FakeImageModel::SetModelColor(unsigned int u_uiColor)
{
    color = u_uiColor;
    return S_OK;
}

HRESULT FakeImageModel::GetModelColor(unsigned int* u_puiColor)
{
    if (!u_puiColor)
        return E_POINTER;
    *u_puiColor = color;
    return S_OK;
}

HRESULT FakeImageModel::IsTemporary(char* u_pboTemporary)
{
    if (!u_pboTemporary)
        return E_POINTER;
    *u_pboTemporary = temporary;
    return S_OK;
}

std::vector<FakeRepeater::Creation>& FakeRepeater::Created()
{
    // Built at the first call and shared by the whole process. The reference lets a test empty the
    // list, and an entry's pointer is good only while its repeater lives.
    static std::vector<Creation> list;
    return list;
}
