/*
 * Assembles a complete tagged file in one growing byte vector and reports where the records
 * landed. Small records are gathered in a Body and appended behind a ten-byte tag header, while
 * pixel rows go straight into the vector. A link is the file position of another record: it is
 * written directly when its target already exists, otherwise left as a placeholder and patched
 * later. Patches address record position + 10 + body offset, so inserting a field into a Body
 * shifts the offsets the later patches use. Growth can move the vector's storage, which is why
 * positions are kept and not pointers.
 */
#include "testing/designfiles/TaggedFixture.h"

#include <cstring>
#include <functional>

#include "platform/win32/ByteOrder.h"

namespace testing_support {

namespace {

// Collects one record's body field by field without padding, so a field's offset is the sum of the
// sizes put before it: an S32 after a single S16 starts at 2.
class Body {
public:
    explicit Body(bool big) : m_big(big) {}
    void S16(int16_t v) { Put(v); }
    void S32(int32_t v) { Put(v); }
    void F64(double v) { Put(v); }
    // Writes a field of exactly the given size. Shorter text is filled up with zeros, longer text
    // is cut and then has no terminator.
    void Text(const std::string& text, size_t bytes)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + bytes, 0);
        std::memcpy(m_bytes.data() + at, text.data(), std::min(bytes, text.size()));
    }
    void Zeros(size_t bytes) { m_bytes.resize(m_bytes.size() + bytes, 0); }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    template <class T>
    void Put(T v)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        // The last argument asks for little-endian order, hence the negation here and in the calls
        // below.
        win32::WriteInOrder(m_bytes.data() + at, v, !m_big);
    }
    bool m_big;
    std::vector<uint8_t> m_bytes;
};

bool Compressed(int sub) { return sub == 10 || sub == 30 || sub == 50; }

}  // namespace

// Emits packets of a count element followed by data. A run is its length and one value; a literal
// is the marker plus its length and then the pixels. The narrow row 5 5 5 7 8 becomes 3 5 0x82 7
// 8. An empty row gives no elements.
std::vector<uint16_t> CompressTaggedRow(const std::vector<uint16_t>& pixels, bool wide)
{
    std::vector<uint16_t> out;
    if (pixels.empty())
        return out;
    bool uniform = true;
    for (uint16_t p : pixels)
        uniform = uniform && p == pixels[0];
    // Count 0 means that the value fills the whole row, whatever its length: 300 pixels of 9
    // become 0 9, where plain runs would need three packets.
    if (uniform)
        return {0, pixels[0]};
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        // Stopping at 127 keeps a run count below 0x80, the bit that marks a literal in 8-bit
        // elements. Longer runs continue in the next packet.
        while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 127)
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<uint16_t>(run));
            out.push_back(pixels[i]);
            i += run;
            continue;
        }
        size_t literal = 0;
        while (i + literal < pixels.size() && literal < 127) {
            // A literal ends just before three equal pixels, where a run packet pays off; pairs
            // stay inside it. Since the run at i was shorter than 3, at least one pixel is taken
            // and the outer loop advances.
            if (i + literal + 2 < pixels.size() && pixels[i + literal] == pixels[i + literal + 1] &&
                pixels[i + literal] == pixels[i + literal + 2])
                break;
            ++literal;
        }
        // With at most 127 pixels the narrow marker reaches 0xFF and still fits the single byte
        // that putElements stores.
        out.push_back(static_cast<uint16_t>((wide ? 0x8000 : 0x80) + literal));
        out.insert(out.end(), pixels.begin() + static_cast<long>(i), pixels.begin() + static_cast<long>(i + literal));
        i += literal;
    }
    return out;
}

// The three setters write through a raw pointer, so the caller must keep the position plus the
// value's size within the vector.
void TaggedFixture::PutS16(std::vector<uint8_t>& b, size_t at, int16_t v) const { win32::WriteInOrder(b.data() + at, v, !bigEndian); }
void TaggedFixture::PutS32(std::vector<uint8_t>& b, size_t at, int32_t v) const { win32::WriteInOrder(b.data() + at, v, !bigEndian); }
void TaggedFixture::PutF64(std::vector<uint8_t>& b, size_t at, double v) const { win32::WriteInOrder(b.data() + at, v, !bigEndian); }

std::vector<uint8_t> TaggedFixture::Build(TaggedPositions* out) const
{
    TaggedPositions pos;
    std::vector<uint8_t> file(112, 0);
    file[0] = file[1] = bigEndian ? 'M' : 'I';
    win32::WriteInOrder(file.data() + 2, uint16_t{0x1388}, !bigEndian);
    std::memcpy(file.data() + 4, "TARVO", 5);
    std::memcpy(file.data() + 14, "8.0", 3);
    win32::WriteInOrder(file.data() + 24, uint16_t{7}, !bigEndian);
    std::memcpy(file.data() + 28, "2026-12-17 10:00:00", 19);
    // Appends a tag header (main ID, sub ID, version, body length at 6) and the body. Returns the
    // position of the header, which is what links store; the length doesn't include the header's
    // ten bytes.
    const auto append = [&](int16_t main, int16_t sub, int16_t version, Body& body) {
        const uint32_t at = static_cast<uint32_t>(file.size());
        file.resize(at + 10 + body.Size());
        win32::WriteInOrder(file.data() + at, main, !bigEndian);
        win32::WriteInOrder(file.data() + at + 2, sub, !bigEndian);
        win32::WriteInOrder(file.data() + at + 4, version, !bigEndian);
        win32::WriteInOrder(file.data() + at + 6, static_cast<uint32_t>(body.Size()), !bigEndian);
        // An empty vector may have a null data pointer, which memcpy should not be given even for
        // zero bytes.
        if (body.Size() != 0)
            std::memcpy(file.data() + at + 10, body.Bytes().data(), body.Size());
        return at;
    };
    const bool wide = Wide();
    // Rows as stored: 8-bit elements, or 16-bit elements most significant byte first; the
    // record is written straight into the file (images may be large).
    const auto putElements = [&](const std::vector<uint16_t>& row) {
        for (uint16_t e : row) {
            if (wide)
                file.push_back(static_cast<uint8_t>(e >> 8));
            file.push_back(static_cast<uint8_t>(e));
        }
    };
    // Writes a row record in place: the header goes first with its length left open, as the size
    // of compressed rows is known only after the last one.
    const auto storeRows = [&](int16_t sub, size_t count, const std::function<void(size_t, std::vector<uint16_t>&)>& get) {
        const bool compressed = Compressed(sub);
        const uint32_t at = static_cast<uint32_t>(file.size());
        file.resize(at + 10);
        win32::WriteInOrder(file.data() + at, int16_t{500}, !bigEndian);
        win32::WriteInOrder(file.data() + at + 2, sub, !bigEndian);
        win32::WriteInOrder(file.data() + at + 4, int16_t{100}, !bigEndian);
        // One buffer serves all rows, so a source finds the previous row's pixels in it and must
        // set both size and contents.
        std::vector<uint16_t> pixels;
        if (compressed) {
            const size_t table = file.size();
            // Compressed rows are preceded by a table of all the offsets, then all the lengths,
            // four bytes each. Offsets count bytes from the start of the body, lengths count
            // elements. Two narrow rows of 2 and 5 elements get offsets 16 and 18 and lengths 2
            // and 5.
            file.resize(table + 8 * count);
            int32_t offset = static_cast<int32_t>(8 * count);
            for (size_t r = 0; r < count; ++r) {
                get(r, pixels);
                const std::vector<uint16_t> coded = CompressTaggedRow(pixels, wide);
                win32::WriteInOrder(file.data() + table + 4 * r, offset, !bigEndian);
                win32::WriteInOrder(file.data() + table + 4 * (count + r), static_cast<int32_t>(coded.size()), !bigEndian);
                offset += static_cast<int32_t>(coded.size() * (wide ? 2 : 1));
                putElements(coded);
            }
        } else {
            for (size_t r = 0; r < count; ++r) {
                get(r, pixels);
                putElements(pixels);
            }
        }
        win32::WriteInOrder(file.data() + at + 6, static_cast<uint32_t>(file.size() - at - 10), !bigEndian);
        return at;
    };
    const auto fromVector = [](const std::vector<std::vector<uint16_t>>& rows) {
        // Holds the rows by reference, so they must outlive the storeRows call; the fixture's own
        // members do.
        return [&rows](size_t r, std::vector<uint16_t>& pixels) { pixels = rows[r]; };
    };

    for (const TaggedDesignFixture& d : designs) {
        Body body(bigEndian);
        body.Text("DESIGN", 10);
        body.Text("a design of the tests", 60);
        body.F64(d.width);
        body.F64(d.height);
        body.F64(d.drop);
        body.F64(d.resY);
        body.F64(d.resX);
        // The version decides how long the body is: 110 bytes below 101, 130 at 101 and 174 from
        // 102 on. Links patched later must check the same versions, or they would land in the
        // following record.
        if (d.version >= 101) {
            body.S16(7);                    // 110 carried
            body.S32(0);                    // 112 mask colour
            body.S16(d.imageSubId);         // 116
            body.S32(0);                    // 118 image
            body.S32(0x11223344);           // 122 carried
            body.S32(-5);                   // 126 carried
        }
        if (d.version >= 102) {
            body.S32(1), body.S32(2), body.S32(3);  // 130 carried
            body.S32(d.image ? 10 : 0);     // 142 marker
            body.S32(0);                    // 146 next
            for (int i = 0; i < 6; ++i)
                body.S32(100 + i);
        }
        pos.designs.push_back(append(600, 0, d.version, body));
    }
    {
        Body body(bigEndian);
        // Offset 6 is the link to the screen record, and offset 10 takes the first colourway when
        // there are any; otherwise its 99 stays.
        body.S16(3), body.S16(4), body.S16(colours), body.S32(0), body.S32(99);
        if (colourVersion >= 101)
            body.S32(77);
        pos.colour = append(200, colourSubId, colourVersion, body);
    }
    if (withScreen) {
        Body body(bigEndian);
        // The zeros at 4 and 8 are the links to the first screen and the first overlay, patched
        // once those exist.
        body.S16(static_cast<int16_t>(screens.size())), body.S16(0), body.S32(0), body.S32(0);
        if (screenVersion >= 101)
            body.S32(1), body.S32(2), body.S32(3), body.S32(4);
        pos.screen = append(700, 0, screenVersion, body);
        PutS32(file, pos.colour + 10 + 6, static_cast<int32_t>(pos.screen));
    }
    // Appends one parameter record. The offsets in doubles and ints are relative to the body, and
    // each value must fit inside it. The raster type, KGV 72 and the graph are written afterwards
    // and win where they overlap.
    const auto parameter = [&](const TaggedParameterFixture& p) {
        Body body(bigEndian);
        body.Zeros(p.subId == 10 ? 672 : 668);
        for (const auto& [at, v] : p.doubles)
            win32::WriteInOrder(body.Bytes().data() + at, v, !bigEndian);
        for (const auto& [at, v] : p.ints)
            win32::WriteInOrder(body.Bytes().data() + at, v, !bigEndian);
        win32::WriteInOrder(body.Bytes().data() + p.GraphAt() + 16, p.rasterType, !bigEndian);
        win32::WriteInOrder(body.Bytes().data() + p.GraphAt() + 24, p.kgv72Stored, !bigEndian);
        // Takes at most 255 points; a shorter graph leaves the rest 0.
        for (size_t i = 0; i < 255 && i < p.graph.size(); ++i)
            win32::WriteInOrder(body.Bytes().data() + p.GraphAt() + 26 + 2 * i, p.graph[i], !bigEndian);
        const uint32_t at = append(900, p.subId, p.version, body);
        pos.parameters.push_back(at);
        return at;
    };
    for (const TaggedScreenFixture& s : screens) {
        // The parameter records go out before their screen, so their positions are final when the
        // screen body is built. A link of 0 means that there is no such record.
        uint32_t links[3] = {};
        if (s.plotter)
            links[0] = parameter(*s.plotter);
        if (s.engraver)
            links[1] = parameter(*s.engraver);
        if (s.exposer)
            links[2] = parameter(*s.exposer);
        Body body(bigEndian);
        body.S16(s.number), body.S16(s.first), body.S16(static_cast<int16_t>(s.values.size()));
        for (int16_t v : s.values)
            body.S16(static_cast<int16_t>(255 - v));
        body.S16(s.outputKind), body.S16(9), body.S32(-1);
        body.Text(s.name, 10);
        body.S16(1);
        body.Text("screen of the tests", 32);
        body.S32(0), body.S32(static_cast<int32_t>(links[0])), body.S32(static_cast<int32_t>(links[1])),
            body.S32(static_cast<int32_t>(links[2]));
        pos.screenInfos.push_back(append(700, 10, 100, body));
    }
    for (size_t i = 0; i < pos.screenInfos.size(); ++i) {
        const size_t n = screens[i].values.size();
        // The next link follows the n values and 58 bytes of other fields, so it moves with the
        // screen: for 256 values it is at body offset 570. The last screen keeps 0, which ends the
        // chain.
        if (i + 1 < pos.screenInfos.size())
            PutS32(file, pos.screenInfos[i] + 10 + 58 + 2 * n, static_cast<int32_t>(pos.screenInfos[i + 1]));
    }
    // Without a screen record pos.screen is 0, and this patch would hit offset 14, inside the file
    // header.
    if (withScreen && !pos.screenInfos.empty())
        PutS32(file, pos.screen + 10 + 4, static_cast<int32_t>(pos.screenInfos[0]));
    for (const TaggedOverlayFixture& o : overlays) {
        Body body(bigEndian);
        body.S16(static_cast<int16_t>(o.screens.size())), body.S16(static_cast<int16_t>(o.indexes.size()));
        for (int16_t v : o.screens)
            body.S16(v);
        for (int16_t v : o.indexes)
            body.S16(v);
        for (int16_t v : o.mixing)
            body.S16(static_cast<int16_t>(255 - v));
        for (int16_t v : o.raw)
            body.S16(v);
        body.S32(0);
        pos.overlays.push_back(append(800, 0, 100, body));
    }
    for (size_t i = 0; i + 1 < pos.overlays.size(); ++i) {
        const uint32_t at = pos.overlays[i];
        const uint32_t length = win32::ReadInOrder<uint32_t>(file.data() + at + 6, !bigEndian);
        // The link is the last field of a body of varying length, so it is found from the end.
        // With 2 screens and 3 indexes the body has 42 bytes and the link sits at 38.
        PutS32(file, at + 10 + length - 4, static_cast<int32_t>(pos.overlays[i + 1]));
    }
    if (withScreen && !pos.overlays.empty())
        PutS32(file, pos.screen + 10 + 8, static_cast<int32_t>(pos.overlays[0]));
    if (overview) {
        Body body(bigEndian);
        const int32_t n = overview->first;
        body.S32(n);
        const std::vector<uint8_t>& picture = overview->second;
        // The picture is given top down but stored bottom row first. For n = 2 a row has 8 bytes,
        // and bytes 8 to 15 go out before 0 to 7. Bytes missing from the picture become 0.
        for (int32_t i = n - 1; i >= 0; --i) {
            const size_t row = 4 * static_cast<size_t>(n);
            for (size_t k = 0; k < row; ++k)
                body.Bytes().push_back(row * i + k < picture.size() ? picture[row * i + k] : 0);
        }
        pos.overview = append(1400, 0, 100, body);
    }
    if (moreDesign) {
        Body body(bigEndian);
        body.Text("A", 10), body.Text("B", 20), body.Text("C", 20), body.Text("D", 10);
        // The text field is 60 bytes wide in version 100 and 120 in other versions, which shifts
        // what follows.
        body.Text(moreDesign->second, moreDesign->first == 100 ? 60 : 120);
        body.S32(5);
        body.Text("tail!", 5);
        pos.moreDesign = append(600, 20, moreDesign->first, body);
    }
    // These pixels follow the file's byte order, unlike the elements of storeRows. A non-empty
    // table here takes precedence over rowSource and rows.
    if (!trueColourRows.empty()) {
        Body body(bigEndian);
        for (const std::vector<uint32_t>& row : trueColourRows) {
            for (uint32_t pixel : row)
                body.S32(static_cast<int32_t>(pixel));
        }
        pos.rowTable = append(500, rowSubId, 100, body);
    } else {
        pos.rowTable = rowSource ? storeRows(rowSubId, rowCount, rowSource)
                                 : storeRows(rowSubId, rows.size(), fromVector(rows));
    }
    // Design images are records of main ID 500 too, so they may be appended only now: the row
    // table has to be the first of that ID.
    for (size_t i = 0; i < designs.size(); ++i) {
        const TaggedDesignFixture& d = designs[i];
        const uint32_t at = pos.designs[i];
        // Offset 146 exists only in bodies of version 102 and later; designs of older versions are
        // not linked onward.
        if (i + 1 < designs.size() && d.version >= 102)
            PutS32(file, at + 10 + 146, static_cast<int32_t>(pos.designs[i + 1]));
        if (d.maskColor && d.version >= 101) {
            Body body(bigEndian);
            body.S32(0), body.S32(d.maskColor->first), body.S32(static_cast<int32_t>(d.maskColor->second.size()));
            for (int16_t s : d.maskColor->second)
                body.S16(s);
            body.S32(0);
            PutS32(file, at + 10 + 112, static_cast<int32_t>(append(200, 60, 100, body)));
        }
        if (d.image && d.version >= 101) {
            const uint32_t image = storeRows(d.imageSubId, d.imageRows.size(), fromVector(d.imageRows));
            PutS32(file, at + 10 + 118, static_cast<int32_t>(image));
        }
    }
    if (!colourways.empty()) {
        // Replaces the placeholder words 3 and 4 written with the colour record, so files without
        // colourways keep those.
        PutS16(file, pos.colour + 10, static_cast<int16_t>(colourways.size()));
        PutS16(file, pos.colour + 10 + 2, currentColourway);
        if (withScreen)
            PutS16(file, pos.screen + 10 + 2, static_cast<int16_t>(overlays.size()));
        for (const TaggedColourwayFixture& w : colourways) {
            Body body(bigEndian);
            body.Text(w.name, 10);
            body.Text("colourway of the tests", 60);
            body.S16(0), body.S32(0);
            // The blotch is the last colour, so the colour count is also its one-based number; 0
            // stands for no blotch.
            body.S16(static_cast<int16_t>(w.blotch ? w.colours.size() : 0));
            body.S32(0);
            body.Text("", 10), body.Text("", 6), body.Text("", 6);
            body.S16(static_cast<int16_t>(w.colours.size()));
            body.S32(0), body.S32(0);  // 106 first colour, 110 next colourway
            const uint32_t header = append(600, 10, 100, body);
            pos.colourways.push_back(header);
            // Position of the colour record written last, which gets the link to the next one. The
            // first colour is linked from the colourway header instead.
            uint32_t previous = 0;
            for (size_t c = 0; c < w.colours.size(); ++c) {
                const TaggedColourFixture& colour = w.colours[c];
                Body link(bigEndian);
                link.S16(static_cast<int16_t>(c)), link.S16(0);
                link.Text("", 10);
                link.S32(0);  // 14 base colour
                link.S16(colour.x), link.S16(colour.y), link.S16(colour.z);
                link.S32(0);  // 24 next colour
                const uint32_t at = append(100, 50, 100, link);
                Body base(bigEndian);
                base.S16(colour.x), base.S16(colour.y), base.S16(colour.z);
                base.Text("", 10), base.Text(colour.name, 10);
                base.S16(0);
                base.Zeros(75);
                base.S32(0), base.S32(0), base.S32(0), base.S32(0);
                // The base colour is appended right behind its link record and its position
                // patched back at 14, giving the file order link, base, link, base.
                PutS32(file, at + 10 + 14, static_cast<int32_t>(append(100, 10, 100, base)));
                if (c == 0)
                    PutS32(file, header + 10 + 106, static_cast<int32_t>(at));
                else
                    PutS32(file, previous + 10 + 24, static_cast<int32_t>(at));
                previous = at;
            }
        }
        PutS32(file, pos.colour + 10 + 10, static_cast<int32_t>(pos.colourways[0]));
        for (size_t i = 0; i + 1 < pos.colourways.size(); ++i)
            PutS32(file, pos.colourways[i] + 10 + 110, static_cast<int32_t>(pos.colourways[i + 1]));
    }
    if (out != nullptr)
        *out = pos;
    return file;
}

}  // namespace testing_support
