/*
 * Turns fixed file offsets into the fields of plain record structs. A RecordReader proves once, at
 * construction, that its whole range lies in the file; after that each read is an absolute seek
 * followed by a typed load, and the Read functions only say which offset fills which member.
 * Values are copied as stored, so their ranges must be checked by the caller. Readers made on the
 * same archiver share its position and byte order, yet may be used alternately because no read
 * relies on where the last one ended.
 */
#include "PlugIns/Import/ImportKit/Image7000Records.h"

#include <cstring>
#include <string_view>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "platform/win32/CodePage.h"

namespace importkit {

namespace {

constexpr int kErrorBeyondFile = 0x1044;

}  // namespace

// The size is compared with the room left after the start, because adding offset and size could
// wrap round. In a 256-byte file, offset 100 with size 156 passes and size 157 fails; an offset
// equal to the length passes only with size 0.
bool WithinFile(int64_t offset, uint64_t size, uint64_t length)
{
    if (offset < 0)
        return false;
    const auto start = static_cast<uint64_t>(offset);
    // The left test guards the right one: with start beyond length the subtraction would wrap to a
    // huge number and let the range through.
    return start <= length && size <= length - start;
}

void RaiseBeyondFile(CBinFileArchiver& archiver, const char* module, int line)
{
    // The path stays in a named local so that the pointer taken from it is still valid while the
    // error is raised.
    const CString path = archiver.GetFilePath();
    RaiseWithText(kErrorBeyondFile, static_cast<LPCSTR>(path), module, line);
}

RecordReader::RecordReader(CBinFileArchiver& archiver, int64_t base, uint64_t size, const char* module)
    : m_archiver(archiver), m_base(static_cast<uint64_t>(base < 0 ? 0 : base))
{
    // The test takes the original base, not m_base: a negative base was stored as 0 there and
    // could pass.
    if (!WithinFile(base, size, archiver.GetLength()))
        RaiseBeyondFile(archiver, module, __LINE__);
    // Byte order is a setting of the archiver, so it stays in force after this reader is gone.
    m_archiver.SetIntel(true);
}

void RecordReader::At(uint32_t offset)
{
    // Offsets are not compared with the record's size here. The size given to the constructor must
    // therefore cover every field that will be read through this reader.
    m_archiver.Seek(static_cast<LONGLONG>(m_base + offset), 0);
}

int32_t RecordReader::I32(uint32_t offset)
{
    At(offset);
    int32_t v = 0;
    m_archiver.LoadValue(v);
    return v;
}

uint32_t RecordReader::U32(uint32_t offset)
{
    At(offset);
    uint32_t v = 0;
    m_archiver.LoadValue(v);
    return v;
}

int16_t RecordReader::I16(uint32_t offset)
{
    At(offset);
    int16_t v = 0;
    m_archiver.LoadValue(v);
    return v;
}

uint16_t RecordReader::U16(uint32_t offset)
{
    At(offset);
    uint16_t v = 0;
    m_archiver.LoadValue(v);
    return v;
}

float RecordReader::F32(uint32_t offset)
{
    At(offset);
    float v = 0;
    m_archiver.LoadValue(v);
    return v;
}

void RecordReader::Bytes(uint32_t offset, void* out, uint32_t n)
{
    At(offset);
    m_archiver.LoadBuffer(static_cast<char*>(out), n);
}

void RecordReader::U16Array(uint32_t offset, uint16_t* out, uint32_t count)
{
    At(offset);
    m_archiver.LoadValueA(out, static_cast<int>(count));
}

void RecordReader::I32Array(uint32_t offset, int32_t* out, uint32_t count)
{
    At(offset);
    m_archiver.LoadValueA(out, static_cast<int>(count));
}

// | offset | field |
// | 0 | line offset | 4 | width | 8 | height | 12 | drop | 16, 20 | X, Y resolution (per metre) |
// | 28 | palette count | 30 | flags | 34 | raster word | 100, 102, 104 | extension lengths |
// | 108 | raster record | 112 | output record | 116 | colour record base | 128 | Lab table |
void ReadImage7000Header(RecordReader& r, bool whole, Image7000Header& h)
{
    // Reset first: in the short form nothing after the early return is written, and a reused
    // struct would keep the record offsets of an earlier file.
    h = Image7000Header{};
    h.lineOffset = r.I32(0);
    h.width = r.I32(4);
    h.height = r.I32(8);
    h.drop = r.I32(12);
    h.resX = r.I32(16);
    h.resY = r.I32(20);
    h.paletteCount = r.U16(28);
    h.flags = r.U16(30);
    h.rasterWord = r.I16(34);
    if (!whole)
        return;
    for (int i = 0; i < 3; ++i)
        h.extension[i] = r.I16(static_cast<uint32_t>(100 + 2 * i));
    h.rasterOffset = r.I32(108);
    h.outputOffset = r.I32(112);
    h.colourBase = r.I32(116);
    h.labOffset = r.I32(128);
}

// | 0 | line offset | 8 | customer[20] | 28 | date[20] | 48, 52, 56 | width, height, drop |
// | 60, 64 | resolutions (per mm) | 72 | flags | 80 | device | 82 | plotter present |
// | 84 | repeats | 88 ... 120 | engraver floats | 124 | engraver mode |
// | 128 ... 160 | plotter floats | 164 | plotter mode | 168 | chart remarks[28] |
// | 196 | overview | 212 | pulse length | 216 | comment block |
void ReadImage7000SepHeader(RecordReader& r, Image7000SepHeader& h)
{
    h = Image7000SepHeader{};
    h.lineOffset = r.I32(0);
    r.Bytes(8, h.customer, 20);
    // The file may fill all 20 bytes without a terminator, so the last one is given up to end the
    // text inside the array.
    h.customer[19] = 0;
    r.Bytes(28, h.date, 20);
    h.date[19] = 0;
    h.width = r.I32(48);
    h.height = r.I32(52);
    h.drop = r.I32(56);
    h.resX = r.F32(60);
    h.resY = r.F32(64);
    h.flags = r.U16(72);
    h.device = r.I16(80);
    h.plotterPresent = r.I16(82);
    h.repeats = r.I32(84);
    h.circumference = r.F32(88);
    h.repeatWidth = r.F32(92);
    h.repeatHeight = r.F32(96);
    h.engraverHRes = r.F32(100);
    h.engraverWidth = r.F32(104);
    h.engraverStart = r.F32(108);
    h.engraverSpeed = r.F32(112);
    h.engraverFocus = r.F32(116);
    h.engraverPower = r.F32(120);
    h.engraverMode = r.I16(124);
    h.plotterRepeatHeight = r.F32(128);
    h.plotterRepeatWidth = r.F32(132);
    h.plotterHRes = r.F32(136);
    h.plotterHeight = r.F32(140);
    h.plotterWidth = r.F32(144);
    h.plotterStart = r.F32(148);
    h.plotterFocus = r.F32(152);
    h.plotterPower = r.F32(156);
    h.plotterSpeed = r.F32(160);
    h.plotterMode = r.I16(164);
    r.Bytes(168, h.chartRemarks, 28);
    h.chartRemarks[27] = 0;
    h.overviewOffset = r.I32(196);
    h.pulseLength = r.F32(212);
    h.commentOffset = r.I32(216);
}

// | 0 | first index | 4 | count | 8 | shades per colour | 12 ... 2323 | not read |
// | 2324 + 24 i | entry i: three components, not read, shade, not read |
void ReadImage7000ColorRecord(RecordReader& r, Image7000ColorRecord& c)
{
    c = Image7000ColorRecord{};
    c.first = r.I32(0);
    c.count = r.I32(4);
    c.shades = r.I32(8);
    for (uint32_t i = 0; i < 32; ++i) {
        // Six 4-byte values make the stride of 24. The last value, entry 31 value 5, lies at 2324
        // + 744 + 20 = 3088 and ends exactly at kBytes.
        for (uint32_t v = 0; v < 6; ++v)
            c.entries[i][v] = r.I32(Image7000ColorRecord::kEntriesAt + 24 * i + 4 * v);
    }
}

// | 0 | L | 4 | a | 8 | b | 12 ... 23 | not read |
void ReadImage7000LabEntry(RecordReader& r, uint32_t offset, Image7000LabEntry& e)
{
    // The offset counts from the reader's base, so one reader can span a whole table while the
    // caller steps through it by 24.
    for (uint32_t i = 0; i < 3; ++i)
        e.lab[i] = r.F32(offset + 4 * i);
}

// | 12 | mode code | 14 | level | 16 | size | 20 | angle | 24, 28 | output resolutions |
// | 32 + 2 k | graph point k (0 ... 100) |
void ReadImage7000RasterRecord(RecordReader& r, Image7000RasterRecord& rr)
{
    rr.modeCode = r.I16(12);
    rr.level = r.I16(14);
    rr.size = r.F32(16);
    rr.angle = r.F32(20);
    rr.hRes = r.F32(24);
    rr.vRes = r.F32(28);
    // Point 100 lies at 32 + 200 = 232, so the graph ends at byte 234 of the 256-byte record.
    for (uint32_t k = 0; k < 101; ++k)
        rr.graph[k] = r.U16(32 + 2 * k);
}

// | 4 | width | 8 | height | 12 | drop | 16, 20 | resolutions | 28 | palette count | 30 | flags |
// | 34 | raster word |
void ReadImage7000ArchiveHeader(RecordReader& r, Image7000ArchiveHeader& h)
{
    h.width = r.I32(4);
    h.height = r.I32(8);
    h.drop = r.I32(12);
    h.resX = r.I32(16);
    h.resY = r.I32(20);
    h.paletteCount = r.I16(28);
    h.flags = r.U16(30);
    h.rasterWord = r.I16(34);
}

// | 4 | coded data size | 8 | image kind | 12 | line offset table |
void ReadImage7000ArchiveImageRecord(RecordReader& r, Image7000ArchiveImageRecord& i)
{
    i.dataSize = r.I32(4);
    i.kind = r.I32(8);
    i.tableOffset = r.I32(12);
}

std::string TextOf1252(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a field with no NUL is converted in full and nothing
    // after it is touched.
    return win32::Cp1252ToUtf8(std::string_view(field, strnlen(field, size)));
}

}  // namespace importkit
