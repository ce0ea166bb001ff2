// COmbraBSTR and the progress helper.
#include <gtest/gtest.h>

#include <string>

#include "Defines/AtlExt.h"
#include "testing/fwhost/FwHost.h"
#include "Includes/ProgressHelper.h"
#include "platform/win32/Keys.h"

namespace {

TEST(FrameworkKitBstr, CopyGivesANewStringOrNull)
{
    COmbraBSTR none;
    EXPECT_EQ(none.Copy(), nullptr);
    COmbraBSTR empty(u"");
    ASSERT_NE(static_cast<BSTR>(empty), nullptr);  // an empty text is an empty BSTR
    // Copy returns null for an empty text just as for a null one, although the object itself keeps
    // the two apart.
    EXPECT_EQ(empty.Copy(), nullptr);
    const OLECHAR withNul[] = {u'a', 0, u'b'};
    // The length is given explicitly because the text holds a zero character, where a search for
    // the terminator would stop.
    COmbraBSTR held(3, withNul);
    BSTR copy = held.Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<BSTR>(held));
    EXPECT_EQ(com::BstrView(copy), std::u16string_view(withNul, 3));  // the length is kept
    SysFreeString(copy);
}

TEST(FrameworkKitBstr, MidAndLeft)
{
    COmbraBSTR text(u"Screen 12");
    struct Case {
        int start, count;
        const char16_t* part;
    };
    // The text has nine characters, indexes 0 to 8. A count that passes the end is cut when the
    // start is 0, so {0, 20} gives the whole text, but {7, 3} would need index 9 and gives
    // nothing. Negative arguments and a start at or behind the end give an empty text as well.
    const Case cases[] = {
        {0, 0, u""},          {0, 9, u"Screen 12"}, {0, 20, u"Screen 12"}, {7, 2, u"12"},
        {0, 6, u"Screen"},    {3, 3, u"een"},       {8, 1, u"2"},          {7, 3, u""},
        {9, 1, u""},          {10, 1, u""},         {-1, 2, u""},          {2, -1, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text.Mid(c.start, c.count).View(), std::u16string_view(c.part)) << c.start << "," << c.count;
    EXPECT_EQ(text.Left(6).View(), u"Screen");
    EXPECT_EQ(text.Left(0).View(), u"");
    EXPECT_EQ(text.Left(99).View(), u"Screen 12");
    EXPECT_EQ(COmbraBSTR().Mid(0, 1).View(), u"");
}

TEST(FrameworkKitBstr, EightBitTextIsUtf8AndAssignmentReplaces)
{
    EXPECT_EQ(COmbraBSTR("Grün").View(), u"Grün");
    // The literal is split because the b would otherwise count as another hex digit of the escape.
    // The lead byte 0xC3 lacks its second byte and is replaced, while the b after it is kept.
    EXPECT_EQ(COmbraBSTR("a\xC3" "b").View(), u"a\uFFFDb");  // a cut sequence becomes U+FFFD
    EXPECT_EQ(static_cast<BSTR>(COmbraBSTR(static_cast<const char*>(nullptr))), nullptr);

    COmbraBSTR text(u"old");
    text = u"new";
    EXPECT_EQ(text.View(), u"new");
    text = u"";
    ASSERT_NE(static_cast<BSTR>(text), nullptr);
    EXPECT_EQ(text.Length(), 0u);
    text = static_cast<const OLECHAR*>(nullptr);
    EXPECT_EQ(static_cast<BSTR>(text), nullptr);
    try {
        COmbraBSTR negative(-1, u"x");
        ADD_FAILURE() << "no exception";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), OMBRA_E_INVALIDVALUE);
        EXPECT_STREQ(e->GetSourceFileName(), "AtlExt.h");
        e->Delete();
    }
}

// Keys pressed by the test.
class TestKeys : public win32::KeySource {
public:
    // Mimics the two answers of GetAsyncKeyState: the high bit for a key held now, the low bit for
    // one pressed since the last query.
    SHORT AsyncKeyState(int virtualKey) override
    {
        if (virtualKey == down)
            return static_cast<SHORT>(0x8000);
        if (virtualKey == pressed)
            return 1;
        return 0;
    }
    int down = 0;
    int pressed = 0;
};

TEST(FrameworkKitProgress, CallsTheHostsSlotsInOrder)
{
    FwHostScope host;
    host.RegisterProgress(42);
    TestKeys keys;
    // Declared after keys, so it is destroyed before the key source it refers to.
    win32::ScopedKeySource installed(keys);
    {
        CProgressHelper progress;
        EXPECT_EQ(progress.OwnerID(), -1);
        EXPECT_EQ(progress.Begin(u"Saving design"), 42);
        // Begin alone makes three slot calls. The log keeps growing, so the later check repeats
        // them and adds 7 for the range, 4 for each step and 6 for the end.
        EXPECT_EQ(*host.slots, (FwSlotLog{13, 19, 11}));
        EXPECT_EQ(host.progress->beginOwner, 42);
        EXPECT_EQ(host.progress->beginText, "Saving design");
        progress.SetRange(0, 100);
        EXPECT_FALSE(progress.StepAndCheckCancel(10));
        EXPECT_FALSE(progress.StepAndCheckCancel(20));
        progress.End();
        EXPECT_EQ(*host.slots, (FwSlotLog{13, 19, 11, 7, 4, 4, 6}));
        ASSERT_EQ(host.progress->steps.size(), 2u);
        EXPECT_EQ(host.progress->steps[1].owner, 42);
        // Positions are passed on as given: 20, not the sum 30 of both steps.
        EXPECT_EQ(host.progress->steps[1].position, 20);
    }
}

TEST(FrameworkKitProgress, CancelComesFromTheDisplayOrTheKeys)
{
    FwHostScope host;
    host.RegisterProgress(1);
    TestKeys keys;
    win32::ScopedKeySource installed(keys);
    CProgressHelper progress;
    progress.Begin(u"Work");
    EXPECT_FALSE(progress.StepAndCheckCancel(1));
    keys.down = VK_ESCAPE;
    EXPECT_TRUE(progress.StepAndCheckCancel(2));
    // Cleared so that the next cancel can come only from the pressed key.
    keys.down = 0;
    keys.pressed = VK_CANCEL;  // Ctrl+Break pressed since the last query
    EXPECT_TRUE(progress.StepAndCheckCancel(3));
    keys.pressed = VK_RETURN;
    EXPECT_FALSE(progress.StepAndCheckCancel(4));
    // The key left in pressed is Return, which was just shown not to cancel, so this result comes
    // from the display.
    host.progress->cancel = true;
    EXPECT_TRUE(progress.StepAndCheckCancel(5));
    progress.End();
}

TEST(FrameworkKitProgress, WithoutHostServicesOnlyTheKeysCancel)
{
    FwHostScope host;
    TestKeys keys;
    win32::ScopedKeySource installed(keys);
    CProgressHelper progress;
    // With no progress registered the owner stays -1 and no slot is called, yet each step still
    // asks the keys.
    EXPECT_EQ(progress.Begin(u"Work"), -1);
    progress.SetRange(0, 10);
    EXPECT_FALSE(progress.StepAndCheckCancel(1));
    keys.down = VK_ESCAPE;
    EXPECT_TRUE(progress.StepAndCheckCancel(2));
    progress.End();
    EXPECT_TRUE(host.slots->empty());
}

}  // namespace
