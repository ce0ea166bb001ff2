/*
 * Moves the fields of SepHeader to and from the 256 bytes they take in a file. Parse and Serialize
 * each wrap the caller's pointer in a small functor and pass it to the same Walk, so the functor
 * alone decides whether a field is filled or written. No length is checked on the way: the caller
 * must hand over at least 256 bytes.
 */
#include "Station/TrvFle32/SepHeader.h"

#include <cstring>

#include "platform/win32/ByteOrder.h"

namespace {

// One walk over the layout for both directions, so reader and writer cannot drift apart.
template <class Walker>
void Walk(Walker& w, auto& h)
{
    // The width of each number comes from the type of its member, so changing a type in SepHeader
    // changes the layout: the WORD at 72 takes two bytes and the next one must start at 74.
    w(0, h.lData);
    w(4, h.fRevnr);
    w.Bytes(8, h.customer, sizeof h.customer);
    w.Bytes(28, h.date, sizeof h.date);
    w(48, h.dwPixelX);
    w(52, h.dwPixelY);
    w(56, h.dwDrop);
    w(60, h.fResx);
    w(64, h.fResy);
    w(68, h.fOparea);
    w(72, h.flags);
    w(74, h.reserved74);
    w(76, h.engraverWord);
    w(78, h.plotterWord);
    w(80, h.engraverDataValid);
    w(82, h.plotterDataValid);
    w(84, h.repeats);
    w(88, h.fSumfang);
    w(92, h.fBas);
    w(96, h.fHas);
    w(100, h.fGhres);
    w(104, h.fDruckbreite);
    w(108, h.fGravurbeginn);
    w(112, h.fCutspeed);
    w(116, h.fEngrfokus);
    w(120, h.fLaserpower);
    w(124, h.engravingMode);
    w(126, h.engravingTime);
    w(128, h.fHaf);
    w(132, h.fBaf);
    w(136, h.fPlhres);
    w(140, h.fPlothoehe);
    w(144, h.fPlotbreite);
    w(148, h.fPlotbeginn);
    w(152, h.fPlotfokus);
    w(156, h.fPlotpower);
    w(160, h.fPlotspeed);
    w(164, h.plotMode);
    w(166, h.plottingTime);
    w.Bytes(168, h.remark, sizeof h.remark);
    w(196, h.overviewPosition);
    w.Bytes(200, h.reserved200.data(), h.reserved200.size());
    w(204, h.fStartDeltaX);
    w(208, h.fStartDeltaY);
    w(212, h.fPulsverlaeng);
    // The last block ends at 216 + 40 = 256, and the offsets above leave no gap, so Serialize sets
    // every byte of the header.
    w.Bytes(216, h.reserved216.data(), h.reserved216.size());
}

struct Reader {
    const BYTE* bytes;
    template <class T>
    void operator()(size_t at, T& field)
    {
        field = win32::ReadLittleEndian<T>(bytes + at);
    }
    void Bytes(size_t at, void* field, size_t count) { std::memcpy(field, bytes + at, count); }
};

struct Writer {
    BYTE* bytes;
    template <class T>
    void operator()(size_t at, const T& field)
    {
        win32::WriteLittleEndian<T>(bytes + at, field);
    }
    void Bytes(size_t at, const void* field, size_t count) { std::memcpy(bytes + at, field, count); }
};

}  // namespace

void SepHeader::Parse(const BYTE* bytes)
{
    Reader r{bytes};
    Walk(r, *this);
}

void SepHeader::Serialize(BYTE* bytes) const
{
    Writer w{bytes};
    Walk(w, *this);
}
