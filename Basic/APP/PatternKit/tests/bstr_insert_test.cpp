// COmbraBSTR's one-character insertion.
#include <gtest/gtest.h>

#include "Defines/AtlExt.h"

namespace {

// Exercises COmbraBSTR::Insert in the middle, at the front, at the end and outside the text; the
// helper turns a thrown exception into its error number, with 0 for success.
int ErrorOfInsert(COmbraBSTR& text, int position, OLECHAR c)
{
    try {
        text.Insert(position, c);
    } catch (COmbraException* e) {
        const int error = e->GetError();
        e->Delete();
        return error;
    }
    return 0;
}

TEST(OmbraBSTR, InsertMovesTheTailUp)
{
    COmbraBSTR text(u"Cyn");
    EXPECT_EQ(ErrorOfInsert(text, 2, u'a'), 0);
    EXPECT_EQ(text.View(), u"Cyan");
    EXPECT_EQ(ErrorOfInsert(text, 0, u'<'), 0);
    EXPECT_EQ(ErrorOfInsert(text, 5, u'>'), 0);
    EXPECT_EQ(text.View(), u"<Cyan>");
    EXPECT_EQ(text.Length(), 6u);
    COmbraBSTR empty;
    EXPECT_EQ(ErrorOfInsert(empty, 0, u'x'), 0);
    EXPECT_EQ(empty.View(), u"x");
    // The text holds six characters here, so 7 and -1 both lie outside it and give 5, and the text
    // must stay unchanged.
    EXPECT_EQ(ErrorOfInsert(text, 7, u'x'), 5);
    EXPECT_EQ(ErrorOfInsert(text, -1, u'x'), 5);
    EXPECT_EQ(text.View(), u"<Cyan>");
}

}  // namespace
