// ImagingKit: the imaging kit of the design file library, the picture classes the station code
// calls (LBase, LFileSettings, LFile, LBuffer, LBitmapBase, struct_file_information) over
// Debian's picture libraries: TIFF through libtiff, PNG through libpng, JPEG through libjpeg,
// GIF through giflib, BMP through ImageMagick's BMP coder (named explicitly, never guessed from
// the content). PSD, PCD and CMP pictures answer the unsupported-format error.
//
// Answers: kSuccess (1), kUserAbort (-1059) when a status callback stopped an operation, or one
// of the kit's negative codes below, each with one text (LBase::GetErrorString).
//
// Pictures in memory: rows top first (a bottom-up BMP and a TIFF orientation other than
// top-left are put right at load); 1-bit rows packed, most significant bit first, as stored,
// IsGrayScale 1 when bit value 0 is black and 2 when it is white; 8- and 16-bit grey rows with
// 0 = black (min-is-white files are inverted at load), 16-bit in host order; palette pictures as
// 8-bit indices with their palette (IsGrayScale 0); colour as 24 bits in the order the file
// information names (R, G, B; B, G, R for BMP) or 32 bits with alpha.
//
// Limits, checked before any allocation: width and height 1 to 1,000,000 and the decoded
// picture at most 4 GiB (lowered for tests through SetPictureLimitForTesting), else
// kErrorTooLarge. No library prints to the console.
//
// Objects are used by one thread at a time; the process-wide settings (tag to save, loaded
// filters, display handler) are guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

#define IMAGINGKIT_API __attribute__((visibility("default")))

namespace imagingkit {

// Answers.
constexpr int kSuccess = 1;
constexpr int kUserAbort = -1059;
constexpr int kErrorNoMemory = -1;
constexpr int kErrorFileOpen = -2;
constexpr int kErrorFileRead = -3;
constexpr int kErrorFileFormat = -4;
constexpr int kErrorUnsupportedFormat = -5;
constexpr int kErrorTooLarge = -6;
constexpr int kErrorInvalidParameter = -7;
constexpr int kErrorNoBitmap = -8;
constexpr int kErrorFileWrite = -9;
constexpr int kErrorCannotCarryOver = -10;
constexpr int kErrorFileChanged = -11;
constexpr int kErrorUnsupportedLayout = -12;

// Format codes of the file information. TIFF is 3 uncompressed and 87 compressed; both are in
// the list of tag-carrying formats (IsTiffFormat).
constexpr int kFormatTif = 3;
constexpr int kFormatTifCompressed = 87;
constexpr int kFormatBmp = 6;
constexpr int kFormatPng = 120;
constexpr int kFormatJpeg = 121;
constexpr int kFormatGif = 122;
IMAGINGKIT_API bool IsTiffFormat(int format);

// Colour orders of the file information and of LBitmapBase::Load (0 at load: the file's own).
constexpr int kOrderRgb = 1;
constexpr int kOrderBgr = 2;
constexpr int kOrderGray = 4;

// The picture limit in bytes (4 GiB by default); returns the one before.
IMAGINGKIT_API uint64_t SetPictureLimitForTesting(uint64_t bytes);
IMAGINGKIT_API uint64_t PictureLimit();

// What LBase::DisplayError shows through: a station program installs one (a message box);
// without one nothing is shown. Returns the previous handler.
class DisplayHandler {
public:
    virtual ~DisplayHandler() = default;
    virtual void Display(HWND owner, int code, const char* text) = 0;
};
IMAGINGKIT_API DisplayHandler* InstallDisplayHandler(DisplayHandler* handler);

// What the station asked the kit to load: the flags of the last LBase::LoadLibraries, the
// arguments of the last LFileSettings::PreLoadFilters, and how often each was called.
struct LoadRecord {
    unsigned libraries = 0;
    int loadLibrariesCalls = 0;
    int fixedFilters = 0;
    int cachedFilters = 0;
    std::string filters;
    int preloadCalls = 0;
};
IMAGINGKIT_API LoadRecord GetLoadRecord();

// A decoded picture (the bitmap's content).
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitsPerPixel = 0;
    int grayScale = 0;  // IsGrayScale's answer
    int order = 0;      // kOrderRgb or kOrderBgr for colour, kOrderGray for grey, 0 for palette
    double xDpi = 0;
    double yDpi = 0;
    std::vector<uint8_t> palette;  // r, g, b per entry
    std::vector<uint8_t> pixels;   // rows of Stride() bytes, top first
    size_t Stride() const { return (static_cast<size_t>(width) * bitsPerPixel + 7) / 8; }
    uint8_t* Row(uint32_t row) { return pixels.data() + row * Stride(); }
    const uint8_t* Row(uint32_t row) const { return pixels.data() + row * Stride(); }
};

}  // namespace imagingkit

// The kit's information record, filled by LFile::GetInfo.
struct struct_file_information {
    int Format = 0;
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int Order = 0;
    double XResolution = 0;  // dots per inch, 0 when the file has none
    double YResolution = 0;
    int TotalPages = 0;
    uint64_t SizeDisk = 0;
};

class IMAGINGKIT_API LBase {
public:
    LBase() = default;
    virtual ~LBase() = default;
    LBase(const LBase&) = delete;
    LBase& operator=(const LBase&) = delete;

    static int LoadLibraries(unsigned flags);
    static const char* GetErrorString(int code);
    // Shows the code's text through the installed display handler.
    static void DisplayError(HWND owner, int code);

    // Whether the long operations of this object call StatusCallBack.
    void EnableStatusCallBack(bool enable) { m_statusEnabled = enable; }
    bool IsStatusCallBackEnabled() const { return m_statusEnabled; }
    // Called with the percentage done while enabled; an answer other than kSuccess stops the
    // operation with that answer.
    virtual int StatusCallBack(int percent);

private:
    bool m_statusEnabled = false;
};

class IMAGINGKIT_API LBuffer {
public:
    LBuffer() = default;
    int Reallocate(size_t size);
    size_t GetSize() const { return m_bytes.size(); }
    uint8_t* Lock() { return m_bytes.data(); }
    void Unlock() {}
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class IMAGINGKIT_API LFileSettings {
public:
    static int PreLoadFilters(int fixed, int cached, const char* filters);
    // The tag the next TIFF save writes on its first page (tag 0: none); the data is copied.
    static int SetTag(uint16_t tag, uint16_t type, uint32_t count, const void* data);
};

class LBitmapBase;

class IMAGINGKIT_API LFile : public LBase {
public:
    void SetBitmap(LBitmapBase* bitmap) { m_bitmap = bitmap; }
    void SetFileName(const char* name) { m_name = name != nullptr ? name : ""; }
    // The file's sizes, depth, order, resolution and format without decoding its pixels.
    int GetInfo(struct_file_information* info, unsigned flags);
    // A TIFF tag of the first page: its size in bytes (0 when absent, a negative code when the
    // file cannot be read); at most `size` bytes into `buffer` when there is one. RATIONAL and
    // SRATIONAL elements come as numerator and denominator (0/0 for a value read as 0).
    long ReadTag(uint16_t tag, uint16_t* type, uint32_t* count, void* buffer, size_t size);

private:
    std::string Name() const;
    LBitmapBase* m_bitmap = nullptr;
    std::string m_name;
};

class IMAGINGKIT_API LBitmapBase : public LBase {
public:
    LBitmapBase() = default;
    ~LBitmapBase() override = default;

    void SetFileName(const char* name) { m_name = name != nullptr ? name : ""; }
    const std::string& GetFileName() const { return m_name; }

    // Decodes the named file (bits 0: its own depth; order 0: its own; page 1 is the first).
    int Load(int bits, int order, int page);
    int Free();
    bool IsAllocated() const { return m_allocated; }
    int GetWidth() const { return static_cast<int>(m_picture.width); }
    int GetHeight() const { return static_cast<int>(m_picture.height); }
    int GetBitsPerPixel() const { return m_picture.bitsPerPixel; }
    int IsGrayScale() const { return m_allocated ? m_picture.grayScale : 0; }
    int GetColorOrder() const { return m_picture.order; }
    const std::vector<uint8_t>& GetPalette() const { return m_picture.palette; }
    // The kit's own resolution, dots per inch (0 when the file has none): the loaded picture's,
    // or the named file's before a load.
    double GetXResolution() const;
    double GetYResolution() const;

    int Access() { return m_allocated ? imagingkit::kSuccess : imagingkit::kErrorNoBitmap; }
    int Release() { return imagingkit::kSuccess; }
    // The row's bytes into the buffer (resized to them); the byte count or a negative code.
    long GetRow(LBuffer* buffer, int row);
    // The row in place, valid until the picture changes: its byte count or GetRow's negative code.
    long PeekRow(int row, const uint8_t*& data) const;
    const imagingkit::Picture& GetPicture() const { return m_picture; }

    // The picture operations. Each builds its result aside and swaps it in at the end, so a
    // stopped or failed one leaves the picture as it was.
    virtual int GrayScale(int bits);
    virtual int Flip();
    virtual int Reverse();
    // Degrees, multiples of 90, positive clockwise.
    virtual int Rotate(int angle, unsigned flags);
    // Only the same-file TIFF save: the file this bitmap was loaded from, unchanged since, with
    // the tag of LFileSettings::SetTag on its first page and everything else carried over.
    virtual int Save(const char* name, int format, int bits, int quality, unsigned flags, int page);

private:
    // Progress while enabled: whether to go on (kSuccess) or the stopping answer.
    int Progress(uint64_t done, uint64_t total, int& lastPercent);

    std::string m_name;
    imagingkit::Picture m_picture;
    bool m_allocated = false;
    // The loaded file's identity, for the same-file save.
    uint64_t m_loadedDevice = 0, m_loadedInode = 0, m_loadedSize = 0;
    int64_t m_loadedMtimeNs = 0;
};
