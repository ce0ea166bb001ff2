// Comments: the record in both body forms and byte orders, the line-break and date rules of a
// load, warning 3 of a text the 8-bit code page lacks, and the setter rules.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

namespace {

using namespace annottest;

CComPtr<IComments> NewComments()
{
    return Make<IComments>(CLSID_Comments);
}

// Takes the getter as a member pointer, so one helper serves the text properties and checks the
// HRESULT of each call.
std::u16string Get(IComments* comments, HRESULT (STDMETHODCALLTYPE IComments::*get)(BSTR*))
{
    COmbraBSTR text;
    EXPECT_EQ((comments->*get)(&text), S_OK);
    return std::u16string(text.View());
}

// A narrow record of version 100 written by hand: fields 10, 20, 20, 10, 60, then n and Remarks.
Bytes NarrowV100(const std::string& order, const std::string& remarks)
{
    // 10 + 20 + 20 + 10 + 60 = 120 bytes of fixed fields, zero where nothing is copied in.
    Bytes body(120, 0);
    // An order of ten or more characters fills its field with no terminating zero.
    std::memcpy(body.data(), order.data(), std::min<size_t>(order.size(), 10));
    const int32_t n = static_cast<int32_t>(remarks.size());
    // Shifting out the low byte first gives Intel order whatever the host's own order is.
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<uint8_t>(n >> (8 * i)));
    body.insert(body.end(), remarks.begin(), remarks.end());
    // The older header in Intel order: main ID 0x0258, sub ID 20, version 100. The 4-byte body
    // length appended below makes it 10 bytes.
    Bytes record = {0x58, 0x02, 0x14, 0x00, 0x64, 0x00};
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i)
        record.push_back(static_cast<uint8_t>(length >> (8 * i)));
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

TEST(Comments, WideGoldenInBothOrdersAndReadBack)
{
    AnnotationHost host;
    // Declared before the ScopedClock that refers to it, so it is destroyed after it.
    FixedClock clock(CTime(2026, 12, 14, 10, 0, 0));
    win32::ScopedClock scoped(clock);
    for (bool intel : {true, false}) {
        CComPtr<IComments> comments = NewComments();
        // Fifteen characters for a field of ten: the record keeps A to J.
        ASSERT_EQ(comments->SetOrder(Text(u"ABCDEFGHIJKLMNO")), S_OK);
        ASSERT_EQ(comments->SetRemarks(Text(u"a\nb")), S_OK);
        const Bytes bytes = Saved(comments.p, intel);
        // The body is 360 bytes of fixed fields, the Remarks count (4), three characters (6) and
        // an XMP count of zero (4), which makes 374.
        ASSERT_EQ(bytes.size(), 14u + 374u);
        // Main ID 0x4258, sub ID 20, version 101 and the 64-bit length 374 = 0x176. Motorola order
        // reverses the bytes within each field, not the fields themselves.
        const Bytes header = intel ? Bytes{0x58, 0x42, 0x14, 0x00, 0x65, 0x00, 0x76, 0x01, 0, 0, 0, 0, 0, 0}
                                   : Bytes{0x42, 0x58, 0x00, 0x14, 0x00, 0x65, 0, 0, 0, 0, 0, 0, 0x01, 0x76};
        EXPECT_EQ(Slice(bytes, 0, 14), header);
        Bytes order;
        for (char c = 'A'; c <= 'J'; ++c)
            order.insert(order.end(), {static_cast<uint8_t>(c), 0});
        EXPECT_EQ(Slice(bytes, 14, 20), order);
        // The unset date is among these zeros: saving does not fill it in.
        EXPECT_EQ(Slice(bytes, 34, 340), Bytes(340, 0));
        // Just the counts follow the archive's byte order. The characters stand low byte first in
        // both forms, 0x61 0 for 'a'.
        const Bytes tail = intel ? Bytes{3, 0, 0, 0, 0x61, 0, 0x0A, 0, 0x62, 0, 0, 0, 0, 0}
                                 : Bytes{0, 0, 0, 3, 0x61, 0, 0x0A, 0, 0x62, 0, 0, 0, 0, 0};
        EXPECT_EQ(Slice(bytes, 374, 14), tail);

        CComPtr<IComments> read = NewComments();
        MemoryArchive archive(intel);
        Fill(archive, bytes);
        ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
        EXPECT_EQ(Get(read, &IComments::GetOrder), u"ABCDEFGHIJ");
        EXPECT_EQ(Get(read, &IComments::GetRemarks), u"a\r\nb");
        // The record holds no date, so the load puts in the current day, here that of the fixed
        // clock.
        EXPECT_EQ(Get(read, &IComments::GetDate), u"14-Dec-2026");
        EXPECT_EQ(Get(read, &IComments::GetXMPDesignInfo), u"");
        short version = 0;
        TagOf(read.p)->GetVersion_COM(&version);
        EXPECT_EQ(version, 101);
        End(comments);
        End(read);
    }
}

TEST(Comments, RemarksGetCarriageReturnsBeforeLineFeeds)
{
    AnnotationHost host;
    const struct {
        const char16_t* stored;
        const char16_t* read;
    } cases[] = {
        {u"a\nb", u"a\r\nb"}, {u"a\r\nb", u"a\r\nb"}, {u"\n\n", u"\r\n\r\n"}, {u"\nx", u"\r\nx"}, {u"", u""},
    };
    // The second case shows that an existing pair is not doubled, so repeated saving and loading
    // does not lengthen the text. In the third, the second line feed follows a line feed and gets
    // its own carriage return. The fourth has no character before the line feed to look at.
    for (const auto& c : cases) {
        CComPtr<IComments> comments = NewComments();
        ASSERT_EQ(comments->SetRemarks(Text(c.stored)), S_OK);
        MemoryArchive archive;
        ASSERT_EQ(TagOf(comments.p)->SaveTagObj_COM(&archive), S_OK);
        CComPtr<IComments> read = NewComments();
        // Saving leaves the archive behind the record, and LoadTagObj_COM reads from where the
        // archive stands.
        archive.Seek(0, 0, false);
        ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
        EXPECT_EQ(Get(read, &IComments::GetRemarks), c.read);
        End(comments);
        End(read);
    }
}

TEST(Comments, NarrowVersion100IsFoundAndWrittenBackInTheLongerLayout)
{
    AnnotationHost host;
    MemoryArchive archive;
    Bytes bytes = NarrowV100("Order1", "hello");
    // The length is 120 + 4 + 5 = 129 = 0x81.
    EXPECT_EQ(Slice(bytes, 0, 10), (Bytes{0x58, 0x02, 0x14, 0x00, 0x64, 0x00, 0x81, 0x00, 0x00, 0x00}));
    // A record behind it, found by its IDs after the comments' 60-byte chart field.
    const Bytes next = {0x34, 0x12, 0x01, 0x00, 0x64, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xBB};
    bytes.insert(bytes.end(), next.begin(), next.end());
    Fill(archive, bytes);
    CComPtr<IComments> comments = NewComments();
    ASSERT_EQ(TagOf(comments.p)->LoadTagObj_COM(&archive), S_OK);
    // 10 + 129: the load ends exactly at the start of the next record.
    EXPECT_EQ(archive.GetPosition(), 139u);
    EXPECT_EQ(Get(comments, &IComments::GetOrder), u"Order1");
    EXPECT_EQ(Get(comments, &IComments::GetRemarks), u"hello");
    EXPECT_EQ(Get(comments, &IComments::GetXMPDesignInfo), u"");
    tagfile_test::BlobRecord found(0x1234, 1, 100);
    archive.Seek(0, 0, false);
    found.LookFor(&archive, false);
    // The search starts at the comments, steps over their 129-byte body and stops behind the
    // header of the record it finds: 139 + 10.
    EXPECT_EQ(archive.GetPosition(), 149u);

    ASSERT_EQ(TagOf(comments.p)->UpdateMainID_COM(0), S_OK);
    ULONGLONG length = 0;
    ASSERT_EQ(TagOf(comments.p)->GetSavedBytes_COM(&length), S_OK);
    // The written layout has 180 bytes of fixed fields instead of the 120 that were read. With the
    // 4-byte length that makes 184, plus the 5 bytes of "hello". The header is not counted.
    EXPECT_EQ(length, 184u + 5u);
    End(comments);
}

TEST(Comments, WideVersion100HasNoXmp)
{
    AnnotationHost host;
    CComPtr<IComments> comments = NewComments();
    ASSERT_EQ(comments->SetXMPDesignInfo(Text(u"<x/>")), S_OK);
    ASSERT_EQ(comments->SetRemarks(Text(u"r")), S_OK);
    // Changes the version number in the header; the XMP text stays in the object and is still
    // saved.
    ASSERT_EQ(TagOf(comments.p)->SetVersion_COM(100), S_OK);
    Bytes bytes = Saved(comments.p);
    // Version 100 ends after Remarks: the XMP pair written behind it is not read.
    CComPtr<IComments> read = NewComments();
    // The reader starts with a text of its own, so the empty result below shows that the load
    // clears it and does not merely skip it.
    ASSERT_EQ(read->SetXMPDesignInfo(Text(u"old")), S_OK);
    MemoryArchive archive;
    Fill(archive, bytes);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    EXPECT_EQ(Get(read, &IComments::GetXMPDesignInfo), u"");
    EXPECT_EQ(Get(read, &IComments::GetRemarks), u"r");
    End(comments);
    End(read);
}

TEST(Comments, ATextThe8BitCodePageLacksIsWrittenAsZerosWithOneWarning)
{
    AnnotationHost host;
    CComPtr<IComments> comments = NewComments();
    ASSERT_EQ(comments->SetDesign(Text(u"\u0100")), S_OK);
    // One character outside the code page is enough: the whole text is written as zeros, the 'x'
    // included.
    ASSERT_EQ(comments->SetCustomer(Text(u"\u0101x")), S_OK);
    ASSERT_EQ(comments->SetOrder(Text(u"Ord")), S_OK);
    ASSERT_EQ(TagOf(comments.p)->UpdateMainID_COM(0), S_OK);
    Bytes bytes = Saved(comments.p);
    ASSERT_EQ(bytes.size(), 10u + 184u);
    // A text that can be converted is written as usual in the same save.
    EXPECT_EQ(Slice(bytes, 10, 3), (Bytes{'O', 'r', 'd'}));
    EXPECT_EQ(Slice(bytes, 20, 20), Bytes(20, 0));
    EXPECT_EQ(Slice(bytes, 60, 10), Bytes(10, 0));
    // Two texts fail in this save, yet the warning is given once for the record.
    ASSERT_EQ(host.host.textManager->warnings.size(), 1u);
    EXPECT_EQ(host.host.textManager->warnings[0].number, 3);

    // With the text hub released, the warning of the next save is looked for in the log instead of
    // the text manager.
    DllReleaseTextHub();
    host.host.logger->Clear();
    Saved(comments.p);
    int warnings = 0;
    // rfind with position 0 matches at the start of the line alone. Each comparison adds 0 or 1 to
    // the sum.
    for (const auto& line : host.host.logger->Lines())
        warnings += line.text.rfind("Warning: ", 0) == 0 && line.level == 4096;
    EXPECT_EQ(warnings, 1);
    End(comments);
}

TEST(Comments, SetterRules)
{
    AnnotationHost host;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<IComments> comments = NewComments();
    ASSERT_EQ(comments->SetPattern(pattern), S_OK);
    // Null changes nothing; empty against null is a change; the same text is none.
    EXPECT_EQ(comments->SetOrder(nullptr), S_OK);
    EXPECT_TRUE(pattern->modifiedFlags.empty());
    EXPECT_EQ(comments->SetOrder(Text(u"")), S_OK);
    EXPECT_EQ(pattern->modifiedFlags.size(), 1u);
    EXPECT_EQ(comments->SetOrder(Text(u"")), S_OK);
    EXPECT_EQ(comments->SetOrder(Text(u"A")), S_OK);
    EXPECT_EQ(comments->SetOrder(Text(u"A")), S_OK);
    // The empty text and "A" made one flag each; setting either again made none.
    EXPECT_EQ(pattern->modifiedFlags.size(), 2u);
    // A failing flag fails the call, and the new text stays.
    pattern->failing = "SetModifiedFlag";
    pattern->failWith = 4711;
    EXPECT_EQ(comments->SetCustomer(Text(u"C")), E_FAIL);
    EXPECT_EQ(ErrorOf(comments), 4711);
    // The text is stored before the flag is set and is not taken back when the flag fails.
    EXPECT_EQ(Get(comments, &IComments::GetCustomer), u"C");
    pattern->failing.clear();
    // After Destroy no flag is set.
    ASSERT_EQ(comments->Destroy(), S_OK);
    // Counted afresh, so the check does not depend on whether the failing call above was recorded.
    const size_t flags = pattern->modifiedFlags.size();
    EXPECT_EQ(comments->SetDesign(Text(u"D")), S_OK);
    EXPECT_EQ(pattern->modifiedFlags.size(), flags);
    // A null target for the result is an error, unlike the null text that a setter accepts.
    EXPECT_EQ(comments->GetOrder(nullptr), E_POINTER);
    End(comments);
}

TEST(Comments, CopyToKeepsWhatTheSourceDoesNotHold)
{
    AnnotationHost host;
    CComPtr<IComments> source = NewComments();
    CComPtr<IComments> target = NewComments();
    ASSERT_EQ(source->SetOrder(Text(u"O")), S_OK);
    ASSERT_EQ(source->SetXMPDesignInfo(Text(u"X")), S_OK);
    ASSERT_EQ(target->SetCustomer(Text(u"Kept")), S_OK);
    ASSERT_EQ(source->CopyTo(target), S_OK);
    EXPECT_EQ(Get(target, &IComments::GetOrder), u"O");
    // The source never had a customer. CopyTo passes over such a field instead of emptying it in
    // the target.
    EXPECT_EQ(Get(target, &IComments::GetCustomer), u"Kept");
    EXPECT_EQ(Get(target, &IComments::GetXMPDesignInfo), u"X");
    EXPECT_EQ(source->CopyTo(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(source), 7);
    End(source);
    End(target);
}

}  // namespace
