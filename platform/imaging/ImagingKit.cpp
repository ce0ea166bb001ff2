/*
 * Finds out a file's format from its first bytes and passes the work to the reader of that format,
 * for information, tags or pixels. A load decodes into a local picture and takes it over only on
 * success, together with the file's identity, which a later save compares with the file on disk.
 * Row access and the picture operations work on that loaded picture and need a load first. The
 * size limit, the display handler, the load record and the tag for the next save are shared by the
 * whole process under one mutex.
 */
#include "platform/imaging/ImagingKit.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/imaging/detail/Readers.h"
#include "platform/win32/Path.h"

namespace imagingkit {

namespace {

// 4 GiB, 4294967296 bytes of pixels.
constexpr uint64_t kDefaultLimit = uint64_t{4} << 30;
constexpr uint64_t kMostSide = 1000000;

// Guards the four variables below. It is not recursive, so code holding it must not call
// PictureLimit, SizesAllowed or another function here that locks it.
std::mutex g_mutex;
uint64_t g_limit = kDefaultLimit;
DisplayHandler* g_display = nullptr;
LoadRecord g_load;
// The tag LFileSettings::SetTag leaves for LBitmapBase::Save. Tag number 0 means none is set; a
// save does not clear it, so it stays until SetTag replaces or resets it.
struct SaveTag {
    uint16_t tag = 0;
    uint16_t type = 0;
    std::vector<uint8_t> data;
} g_saveTag;

struct ErrorText {
    int code;
    const char* text;
};
// Searched in order by GetErrorString; a code without an entry gets the general text there.
constexpr ErrorText kErrorTexts[] = {
    {kSuccess, "Success"},
    {kUserAbort, "Operation cancelled by the user"},
    {kErrorNoMemory, "Not enough memory"},
    {kErrorFileOpen, "The file cannot be opened"},
    {kErrorFileRead, "The file is truncated or damaged"},
    {kErrorFileFormat, "The file is not a picture the kit knows"},
    {kErrorUnsupportedFormat, "The picture format is not supported"},
    {kErrorTooLarge, "The picture is too large"},
    {kErrorInvalidParameter, "Invalid parameter"},
    {kErrorNoBitmap, "No picture is loaded"},
    {kErrorFileWrite, "The file cannot be written"},
    {kErrorCannotCarryOver, "The file holds data the save cannot carry over"},
    {kErrorFileChanged, "The file has changed since it was loaded"},
    {kErrorUnsupportedLayout, "The picture's layout is not supported"},
};

// An empty result means the name has no host path; callers test for that before touching the disk.
std::string HostPathOf(const std::string& name)
{
    const win32::HostPath host = win32::ToHostPath(name);
    return host ? host.path.string() : std::string();
}

}  // namespace

bool IsTiffFormat(int format)
{
    switch (format) {
    case 2: case 3: case 17: case 85: case 86: case 87: case 88: case 96:
        return true;
    default:
        return false;
    }
}

// The previous limit is returned so that a test can put it back. ImageMagick's own limits do not
// follow a change once InitMagick has run, because it reads the limit a single time.
uint64_t SetPictureLimitForTesting(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const uint64_t previous = g_limit;
    g_limit = bytes;
    return previous;
}

uint64_t PictureLimit()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_limit;
}

// The pointer is kept without ownership, so the handler must outlive its installation and any
// DisplayError call already using it.
DisplayHandler* InstallDisplayHandler(DisplayHandler* handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    DisplayHandler* previous = g_display;
    g_display = handler;
    return previous;
}

LoadRecord GetLoadRecord()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_load;
}

namespace detail {

// The sides are checked before multiplying, so nothing overflows: at most 8000000 bytes a row
// times 1000000 rows. Rows round up to whole bytes; 10 pixels at 1 bit take (10 + 7) / 8 = 2.
bool SizesAllowed(uint64_t width, uint64_t height, int bitsPerPixel)
{
    if (width < 1 || width > kMostSide || height < 1 || height > kMostSide || bitsPerPixel < 1 || bitsPerPixel > 64)
        return false;
    const uint64_t stride = (width * static_cast<uint64_t>(bitsPerPixel) + 7) / 8;
    return stride * height <= PictureLimit();
}

// Answers a format constant or an error code in the same int, and LFile::ReadTag tells them apart
// by the sign. The file's extension plays no part.
int FormatOf(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kErrorFileOpen;
    unsigned char head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    // Both byte orders, each as classic TIFF (42) or BigTIFF (43). The tests on got keep a short
    // file from matching through the zeroed rest of head.
    if (got >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                     (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))))
        return kFormatTif;
    if (got >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return kFormatPng;
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return kFormatJpeg;
    if (got >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return kFormatGif;
    if (got >= 2 && head[0] == 'B' && head[1] == 'M')
        return kFormatBmp;
    // Photoshop; the kit knows it and the Photo CD and CMP pictures by name, and reads none.
    if (got >= 4 && std::memcmp(head, "8BPS", 4) == 0)
        return kErrorUnsupportedFormat;
    return kErrorFileFormat;
}

}  // namespace detail

}  // namespace imagingkit

using namespace imagingkit;

// LBase ----------------------------------------------------------------------------------------

int LBase::LoadLibraries(unsigned flags)
{
    // Nothing is loaded; the flags and the number of calls are only noted for GetLoadRecord.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_load.libraries = flags;
    ++g_load.loadLibrariesCalls;
    return kSuccess;
}

const char* LBase::GetErrorString(int code)
{
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code)
            return entry.text;
    return "Unknown imaging kit error";
}

void LBase::DisplayError(HWND owner, int code)
{
    DisplayHandler* handler = nullptr;
    {
        // The pointer is copied under the lock and used after it is released, so a handler that
        // calls back into the kit, for instance to install another, does not deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_display;
    }
    if (handler != nullptr)
        handler->Display(owner, code, GetErrorString(code));
}

// Progress passes this answer on to the running picture operation; here it is kSuccess for every
// percentage.
int LBase::StatusCallBack(int) { return kSuccess; }

// LBuffer, LFileSettings -------------------------------------------------------------------------

int LBuffer::Reallocate(size_t size)
{
    try {
        m_bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    return kSuccess;
}

int LFileSettings::PreLoadFilters(int fixed, int cached, const char* filters)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_load.fixedFilters = fixed;
    g_load.cachedFilters = cached;
    // A null list is recorded as an empty one, since a string cannot be assigned from null.
    g_load.filters = filters != nullptr ? filters : "";
    ++g_load.preloadCalls;
    return kSuccess;
}

int LFileSettings::SetTag(uint16_t tag, uint16_t type, uint32_t count, const void* data)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (tag == 0) {
        g_saveTag = SaveTag{};
        return kSuccess;
    }
    // Types 1 and 7 are TIFF's BYTE and UNDEFINED, both one byte a value, so count is also the
    // length in bytes. A refused call leaves the earlier tag in place.
    if (data == nullptr || count == 0 || (type != 1 && type != 7))
        return kErrorInvalidParameter;
    g_saveTag.tag = tag;
    g_saveTag.type = type;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may release its data after the call.
    g_saveTag.data.assign(bytes, bytes + count);
    return kSuccess;
}

// LFile ----------------------------------------------------------------------------------------

std::string LFile::Name() const
{
    // The file's own name comes first; the attached bitmap's name is used only when that is empty.
    if (!m_name.empty())
        return m_name;
    return m_bitmap != nullptr ? m_bitmap->GetFileName() : std::string();
}

int LFile::GetInfo(struct_file_information* info, unsigned)
{
    if (info == nullptr)
        return kErrorInvalidParameter;
    const std::string path = HostPathOf(Name());
    if (path.empty())
        return kErrorFileOpen;
    struct_file_information result;
    // The variable holds the format first and the reader's result afterwards. An error from
    // FormatOf matches no case and falls through to the check below.
    int answer = detail::FormatOf(path);
    switch (answer) {
    case kFormatTif: answer = detail::TiffInfo(path, result); break;
    case kFormatPng: answer = detail::PngInfo(path, result); break;
    case kFormatJpeg: answer = detail::JpegInfo(path, result); break;
    case kFormatGif: answer = detail::GifInfo(path, result); break;
    case kFormatBmp: answer = detail::BmpInfo(path, result); break;
    default: break;
    }
    if (answer != kSuccess)
        return answer;
    struct stat status {};
    // A failing stat is no error here: the size on disk then keeps its initial value.
    if (stat(path.c_str(), &status) == 0)
        result.SizeDisk = static_cast<uint64_t>(status.st_size);
    *info = result;
    return kSuccess;
}

long LFile::ReadTag(uint16_t tag, uint16_t* type, uint32_t* count, void* buffer, size_t size)
{
    const std::string path = HostPathOf(Name());
    if (path.empty())
        return kErrorFileOpen;
    const int format = detail::FormatOf(path);
    // Another known format has no TIFF tags to read and answers 0, while a negative error code is
    // passed on.
    if (format != kFormatTif)
        return format < 0 ? format : 0;
    return detail::TiffReadTag(path, tag, type, count, buffer, size);
}

// LBitmapBase ------------------------------------------------------------------------------------

int LBitmapBase::Load(int, int order, int page)
{
    // Page 0 is accepted like page 1; no reader is given a page number, so a higher one is
    // refused.
    if (page != 1 && page != 0)
        return kErrorInvalidParameter;
    const std::string path = HostPathOf(m_name);
    if (path.empty())
        return kErrorFileOpen;
    struct stat before {};
    // The state is taken before decoding. If the file is changed during the load, its new time or
    // size differs from the one kept, and Save refuses it; a stat taken afterwards would hide the
    // change.
    if (stat(path.c_str(), &before) != 0)
        return kErrorFileOpen;
    Picture picture;
    int answer = detail::FormatOf(path);
    try {
        switch (answer) {
        case kFormatTif: answer = detail::TiffDecode(path, picture); break;
        case kFormatPng: answer = detail::PngDecode(path, picture); break;
        case kFormatJpeg: answer = detail::JpegDecode(path, picture); break;
        case kFormatGif: answer = detail::GifDecode(path, picture); break;
        case kFormatBmp: answer = detail::BmpDecode(path, picture); break;
        default: break;
        }
    } catch (const std::bad_alloc&) {
        answer = kErrorNoMemory;
    }
    if (answer != kSuccess)
        return answer;
    // A colour picture in the other order than its own, when asked for.
    if (picture.bitsPerPixel >= 24 && (order == kOrderRgb || order == kOrderBgr) && order != picture.order) {
        // Swaps the first and third byte of every pixel, 3 or 4 bytes apart, so an alpha byte
        // stays where it is. The buffer is walked as one run of pixels, which relies on rows
        // without padding.
        const size_t step = static_cast<size_t>(picture.bitsPerPixel / 8);
        for (size_t i = 0; i + 2 < picture.pixels.size(); i += step)
            std::swap(picture.pixels[i], picture.pixels[i + 2]);
        picture.order = order;
    }
    m_picture = std::move(picture);
    m_allocated = true;
    m_loadedDevice = before.st_dev;
    m_loadedInode = before.st_ino;
    m_loadedSize = static_cast<uint64_t>(before.st_size);
    // Seconds and nanoseconds in one number: 5 s and 20 ns give 5000000020. Save computes it the
    // same way.
    m_loadedMtimeNs = static_cast<int64_t>(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec;
    return kSuccess;
}

double LBitmapBase::GetXResolution() const
{
    // A loaded picture answers from memory; otherwise the file's header is read on each call, and
    // a failure gives 0.
    if (m_allocated)
        return m_picture.xDpi;
    LFile file;
    file.SetFileName(m_name.c_str());
    struct_file_information info;
    return file.GetInfo(&info, 1) == kSuccess ? info.XResolution : 0;
}

double LBitmapBase::GetYResolution() const
{
    if (m_allocated)
        return m_picture.yDpi;
    LFile file;
    file.SetFileName(m_name.c_str());
    struct_file_information info;
    return file.GetInfo(&info, 1) == kSuccess ? info.YResolution : 0;
}

int LBitmapBase::Free()
{
    m_picture = Picture{};
    // Clearing this flag makes rows, operations and Save refuse until the next Load.
    m_allocated = false;
    return kSuccess;
}

// Hands out a pointer into the picture itself, without a copy, so it must not be used after the
// next Load, Free or picture operation. The result is the row's length in bytes, or a negative
// code with data left null.
long LBitmapBase::PeekRow(int row, const uint8_t*& data) const
{
    data = nullptr;
    if (!m_allocated)
        return kErrorNoBitmap;
    if (row < 0 || static_cast<uint32_t>(row) >= m_picture.height)
        return kErrorInvalidParameter;
    data = m_picture.Row(static_cast<uint32_t>(row));
    return static_cast<long>(m_picture.Stride());
}

long LBitmapBase::GetRow(LBuffer* buffer, int row)
{
    const uint8_t* data = nullptr;
    const long stride = PeekRow(row, data);
    if (stride < 0)
        return stride;
    if (buffer == nullptr)
        return kErrorInvalidParameter;
    if (buffer->Reallocate(static_cast<size_t>(stride)) != kSuccess)
        return kErrorNoMemory;
    // The buffer is resized to the row before it is locked, so the copy fits exactly.
    std::memcpy(buffer->Lock(), data, static_cast<size_t>(stride));
    return stride;
}

// Calls back only when the whole percentage changes: with a total of 300, steps 1 and 2 both give
// 0 and step 3 gives 1. Callers start lastPercent at -1 so that 0 is reported too. The callback's
// answer goes back to the operation.
int LBitmapBase::Progress(uint64_t done, uint64_t total, int& lastPercent)
{
    if (!IsStatusCallBackEnabled() || total == 0)
        return kSuccess;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent)
        return kSuccess;
    lastPercent = percent;
    return StatusCallBack(percent);
}

int LBitmapBase::GrayScale(int bits)
{
    if (!m_allocated)
        return kErrorNoBitmap;
    if (bits != 8)
        return kErrorInvalidParameter;
    int last = -1;
    // The lambda captures nothing and gets its state through the void pointer. The context lives
    // in this stack frame, so it is valid only until the call returns.
    struct Ctx { LBitmapBase* self; int* last; } ctx{this, &last};
    return detail::GrayPicture(
        m_picture,
        [](void* c, uint64_t done, uint64_t total) {
            auto* p = static_cast<Ctx*>(c);
            return p->self->Progress(done, total, *p->last);
        },
        &ctx);
}

int LBitmapBase::Flip()
{
    // The operation changes m_picture in place, so without a loaded picture there is nothing to
    // work on.
    if (!m_allocated)
        return kErrorNoBitmap;
    int last = -1;
    struct Ctx { LBitmapBase* self; int* last; } ctx{this, &last};
    return detail::FlipPicture(
        m_picture,
        [](void* c, uint64_t done, uint64_t total) {
            auto* p = static_cast<Ctx*>(c);
            return p->self->Progress(done, total, *p->last);
        },
        &ctx);
}

int LBitmapBase::Reverse()
{
    if (!m_allocated)
        return kErrorNoBitmap;
    int last = -1;
    struct Ctx { LBitmapBase* self; int* last; } ctx{this, &last};
    return detail::ReversePicture(
        m_picture,
        [](void* c, uint64_t done, uint64_t total) {
            auto* p = static_cast<Ctx*>(c);
            return p->self->Progress(done, total, *p->last);
        },
        &ctx);
}

int LBitmapBase::Rotate(int angle, unsigned)
{
    if (!m_allocated)
        return kErrorNoBitmap;
    // Quarter turns only: 0 and negative multiples such as -90 pass, 45 is refused.
    if (angle % 90 != 0)
        return kErrorInvalidParameter;
    int last = -1;
    struct Ctx { LBitmapBase* self; int* last; } ctx{this, &last};
    return detail::RotatePicture(
        m_picture, angle,
        [](void* c, uint64_t done, uint64_t total) {
            auto* p = static_cast<Ctx*>(c);
            return p->self->Progress(done, total, *p->last);
        },
        &ctx);
}

// Adds the pending tag to the very file the picture was loaded from; another name or format is
// refused. The pixels are not handed to the writer, so a Flip or Rotate in memory is not saved by
// this call.
int LBitmapBase::Save(const char* name, int format, int, int, unsigned, int)
{
    if (name == nullptr || !IsTiffFormat(format))
        return kErrorUnsupportedFormat;
    const std::string path = HostPathOf(name);
    const std::string loaded = HostPathOf(m_name);
    if (path.empty() || path != loaded || !m_allocated)
        return kErrorUnsupportedFormat;
    struct stat now {};
    if (stat(path.c_str(), &now) != 0)
        return kErrorFileOpen;
    const int64_t mtime = static_cast<int64_t>(now.st_mtim.tv_sec) * 1000000000 + now.st_mtim.tv_nsec;
    // Device and inode catch a file replaced under the same name, size and time one rewritten in
    // place.
    if (now.st_dev != m_loadedDevice || now.st_ino != m_loadedInode ||
        static_cast<uint64_t>(now.st_size) != m_loadedSize || mtime != m_loadedMtimeNs)
        return kErrorFileChanged;
    // Works on a copy, so the mutex is not held while the file is written and another thread's
    // SetTag cannot change the data midway.
    SaveTag tag;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        tag = g_saveTag;
    }
    if (tag.tag == 0)
        return kErrorInvalidParameter;
    return detail::TiffSaveWithTag(path, tag.tag, tag.type, tag.data);
}
