// The text manager: languages, texts, boxes, the extended error text and colour names.
#include <gtest/gtest.h>

#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "Basic/TEXT/TextHub/tests/TextHubFixture.h"
#include "testing/ScriptedMessageBoxes.h"

namespace {

using testing_support::ScriptedMessageBoxes;

// The expected locale is the sublanguage shifted up by ten bits plus the primary language: 4 and 2
// give 0x0800 + 0x04 = 0x0804. One manager runs through the cases in turn, so the last one also
// shows that Arial 16 replaces the Asian font left by the case before it.
TEST_F(TextHubTest, SetLanguageSetsTheLocaleAndTheFontByPrimaryLanguage)
{
    struct Case {
        USHORT lang, subLang;
        LCID locale;
        const char* font;
        int size;
    };
    const Case cases[] = {{4, 2, 0x0804, "MingLiU", 12}, {17, 1, 0x0411, "MS Gothic", 12}, {9, 2, 0x0809, "Arial", 16}};
    for (const Case& c : cases) {
        ASSERT_EQ(Manager()->SetLanguage(c.lang, c.subLang), S_OK);
        EXPECT_EQ(GetThreadLocale(), c.locale);
        OutBstr font;
        int size = 0;
        ASSERT_EQ(host.settings->GetFontName(&font), S_OK);
        ASSERT_EQ(host.settings->GetFontSize(&size), S_OK);
        EXPECT_EQ(font.Text(), c.font);
        EXPECT_EQ(size, c.size);
        USHORT lang = 0, subLang = 0;
        EXPECT_EQ(Manager()->GetCurrentLanguage(&lang, &subLang), S_OK);
        EXPECT_EQ(lang, c.lang);
        EXPECT_EQ(subLang, c.subLang);
    }
}

TEST_F(TextHubTest, LanguageTable)
{
    // Indexes start at 0, so with a count of 8 the last entry is 7, and the index 8 used below is
    // the first one past the end.
    USHORT count = 0;
    EXPECT_EQ(Manager()->GetNrOfAvailableLanguages(&count), S_OK);
    EXPECT_EQ(count, 8);
    OutBstr name;
    USHORT lang = 0, subLang = 0;
    EXPECT_EQ(Manager()->GetAvailableLanguage(6, &name, &lang, &subLang), S_OK);
    EXPECT_EQ(lang, 4);
    EXPECT_EQ(subLang, 2);
    EXPECT_EQ(name.Text(), Utf8(GetSingleString(175)));
    // The values 77 and 78 are sentinels: past the end the call must leave all its out parameters
    // as they were. S_FALSE is a success code, so a caller testing only with SUCCEEDED would take
    // such untouched values for a language.
    OutBstr untouched;
    lang = 77;
    subLang = 78;
    EXPECT_EQ(Manager()->GetAvailableLanguage(8, &untouched, &lang, &subLang), S_FALSE);
    EXPECT_EQ(untouched.value, nullptr);
    EXPECT_EQ(lang, 77);
    EXPECT_EQ(subLang, 78);
}

TEST_F(TextHubTest, CreationTakesTheStoredLanguage)
{
    // The language must be in the store before the object is made. The test never calls
    // SetLanguage on the new manager, so the German text and the locale 0x0407 can only come from
    // its creation.
    ASSERT_EQ(host.settings->SetLanguage(7, 1), S_OK);
    CComPtr<ITextManager> german;
    ASSERT_EQ(CoCreateInstance(CLSID_TextManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITextManager,
                               reinterpret_cast<void**>(&german)),
              S_OK);
    OutBstr text;
    EXPECT_EQ(german->GetString(56, &text), S_OK);
    EXPECT_EQ(text.Text(), "Farbvariante");
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
}

TEST_F(TextHubTest, CreationWithoutAStoreFallsBackToEnglish)
{
    host.ReleaseSettings();
    // A German locale is set beforehand so that 0x0409 at the end proves that creation changed the
    // thread's locale, and did not just find it English already.
    SetThreadLocale(0x0407);
    CComPtr<ITextManager> made;
    ASSERT_EQ(CoCreateInstance(CLSID_TextManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITextManager,
                               reinterpret_cast<void**>(&made)),
              S_OK);
    USHORT lang = 0, subLang = 0;
    EXPECT_EQ(made->GetCurrentLanguage(&lang, &subLang), S_OK);
    EXPECT_EQ(lang, 9);
    EXPECT_EQ(subLang, 1);
    EXPECT_EQ(GetThreadLocale(), 0x0409u);
    EXPECT_EQ(host.logger->CountOf("Error: Failed to set language ! Language English U.S was set !"), 1);
    // SetLanguage itself reports the missing store.
    EXPECT_EQ(made->SetLanguage(7, 1), E_FAIL);
}

TEST_F(TextHubTest, ResultBeforeAnyDialogIsMinusOne)
{
    // Button identifiers are positive (IDOK is 1), so -1 cannot be confused with an answer.
    EXPECT_EQ(Result(), -1);
    // The module's start made the language resources available, once.
    EXPECT_EQ(texts::BaseLanguageInitCount(), 1);
}

TEST_F(TextHubTest, BoxesGetTheirCaptionTextAndType)
{
    // The replacement text carries a placeholder and a stray "%n". With "x%dy" inserted, the box
    // must show "ax%dyb%n": only "%s" is filled, and neither the inserted "%d" nor the "%n" is
    // treated as a format.
    texts::SetTextForTesting(texts::Library::Question, 40, "a%sb%n");
    struct Case {
        const char* name;
        std::function<HRESULT(ITextManager*)> show;
        std::string caption, text;
        // The type is the icon flag combined with the button flags. A question adds 0x20 to what
        // the caller passes, so 4 gives 0x24 and 1 gives 0x21, while a custom dialog passes its
        // value through, as 0x1234 shows.
        UINT type;
        int answer;
    };
    // The lambdas below capture these strings by reference, so they have to outlive the loop that
    // calls them.
    CComBSTR title("My title");
    CComBSTR info("100% done");
    CComBSTR part("x%dy");
    const Case cases[] = {
        {"error", [](ITextManager* m) { return m->SetErrorDialog(4097); }, Utf8(GetSingleString(63)),
         Utf8(GetErrorString(4097)), 0x10, IDOK},
        {"warning", [](ITextManager* m) { return m->SetWarningDialog(3); }, Utf8(GetSingleString(64)),
         Utf8(GetWarningString(3)), 0x30, IDOK},
        {"information", [](ITextManager* m) { return m->SetInfoDialog(5); }, Utf8(GetSingleString(65)),
         Utf8(GetInfoString(5)), 0x40, IDOK},
        {"question", [](ITextManager* m) { return m->SetQuestionDialog(30, 4); }, Utf8(GetSingleString(66)),
         Utf8(GetQuestionString(30)), 0x24, IDNO},
        {"question, own placeholder", [&](ITextManager* m) { return m->SetQuestionDialogEx(40, part, 1); },
         Utf8(GetSingleString(66)), "ax%dyb%n", 0x21, IDCANCEL},
        {"custom, type unchanged", [&](ITextManager* m) { return m->SetCustomDialog(title, info, 0x1234); },
         "My title", "100% done", 0x1234, IDRETRY},
        {"custom, null texts", [](ITextManager* m) { return m->SetCustomDialog(nullptr, nullptr, 0); }, "", "", 0,
         IDOK},
    };
    // This is a copy of the characters, not of the pointer, so the comparison after each box
    // notices a changed name even if the buffer is the same.
    const std::string appName = host.app->m_pszAppName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case keeps the list at one box, so index 0 is the box of this
        // case.
        ScriptedMessageBoxes boxes;
        boxes.Answer(c.answer);
        EXPECT_EQ(c.show(Manager()), S_OK);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, c.caption);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].style, c.type);
        EXPECT_EQ(Result(), c.answer);
        EXPECT_EQ(std::string(host.app->m_pszAppName), appName);
        EXPECT_EQ(std::string(AfxGetAppName()), appName);
    }
    texts::SetTextForTesting(texts::Library::Question, 40, nullptr);
}

TEST_F(TextHubTest, ErrorDialogsLogFirst)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(Manager()->SetErrorDialog(4097), S_OK);
    ASSERT_FALSE(host.logger->Lines().empty());
    // Taking the last line also requires that nothing else is logged after the error entry.
    const auto& line = host.logger->Lines().back();
    EXPECT_EQ(line.text, "Info: An error dialog was displayed to user, Error: 4097");
    EXPECT_EQ(line.level, 4096);
}

TEST_F(TextHubTest, ExtendedErrorText)
{
    // Zero initialisation matters here: slots of the additional information left at 0 add nothing
    // to the text. Only slots 1 and 4 are filled, and each adds a line break and its information
    // text, in slot order.
    _TDComError error{};
    error.inErrNumber = 4097;
    error.ainAdditionalInfo[1] = 5;
    error.ainAdditionalInfo[4] = 7;
    error.bstrLangIndependant = com::BstrFromUtf8("x");
    std::strcpy(error.szSourceFileName, "Pattern.cpp");
    error.inSourceLineNumber = 12;
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(Manager()->SetErrorDialogExt(error), S_OK);
    // The first line break ends the heading and is there even without additional information. The
    // second belongs to the text of slot 1, which is why two stand together.
    const std::string expected = Utf8(GetSingleString(63)) + " ( TRV 4097 ): " + Utf8(GetErrorString(4097)) + "\n" +
                                 "\n" + Utf8(GetInfoString(5)) + "\n" + Utf8(GetInfoString(7)) + " [x] ";
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, expected);
    EXPECT_EQ(boxes.Boxes()[0].style, 0x10u);
    EXPECT_EQ(host.logger->CountOf("Info: An error dialog was displayed to user, Error: 4097, File: Pattern.cpp, Line: 12"),
              1);
    SysFreeString(error.bstrLangIndependant);

    struct Case {
        int number;
        const char* brand;  // "" for none
    };
    // Each brand covers 4096 numbers, and the cases sit on both sides of every edge: 8191 is still
    // "TRV " and 8192 is already "TVD ". The brand brings its own trailing space, so a number
    // without one reads " ( 4095 ): ".
    const Case cases[] = {{4095, ""},     {4096, "TRV "},  {8191, "TRV "},  {8192, "TVD "}, {12287, "TVD "},
                          {12288, "DOR "}, {16383, "DOR "}, {16384, ""},     {-1, ""}};
    for (const Case& c : cases) {
        _TDComError plain{};
        plain.inErrNumber = c.number;
        // The outer recorder is still alive, so each pass puts its own on top and finds exactly
        // one box in it.
        ScriptedMessageBoxes more;
        more.Answer(IDOK);
        EXPECT_EQ(Manager()->SetErrorDialogExt(plain), S_OK);
        ASSERT_EQ(more.Boxes().size(), 1u);
        EXPECT_EQ(more.Boxes()[0].text, Utf8(GetSingleString(63)) + " ( " + c.brand + std::to_string(c.number) +
                                            " ): " + Utf8(GetErrorString(c.number)) + "\n")
            << c.number;
    }
}

TEST_F(TextHubTest, ColourNames)
{
    struct Case {
        ULONG colour;
        int text;
    };
    // Equal channels are named as black, white or a grey. Otherwise hue and lightness both count:
    // 0x0000FF gives 106, its dark form 0x000080 gives 114 and its light form 0x8080FF gives 122.
    // The hue bands form a circle, so the last edge case, 0x7F00FF, returns to 106, the name of
    // the first.
    const Case cases[] = {
        {0x000000, 75},  {0xFFFFFF, 76},  {0x808080, 131}, {0xC0C0C0, 132}, {0xF0F0F0, 130}, {0x0000FF, 106},
        {0xFF0000, 111}, {0x00FF00, 109}, {0x00FFFF, 108}, {0x800000, 119}, {0x000080, 114}, {0x8080FF, 122},
        {0xFF00FF, 113}, {0xFFFF00, 110},
        // Each side of every hue-band edge, at lightness 127.
        {0x0066FF, 106}, {0x006CFF, 107}, {0x00B4FF, 107}, {0x00BAFF, 108}, {0x00FFF6, 108}, {0x00FFF1, 109},
        {0xB4FF00, 109}, {0xBAFF00, 110}, {0xFCFF00, 110}, {0xFFF700, 111}, {0xFF0066, 111}, {0xFF006C, 112},
        {0xFF00D3, 112}, {0xFF00D9, 113}, {0x8500FF, 113}, {0x7F00FF, 106},
    };
    for (const Case& c : cases) {
        OutBstr name;
        EXPECT_EQ(Manager()->GetColorName(c.colour, &name), S_OK);
        EXPECT_EQ(name.Text(), Utf8(GetSingleString(c.text))) << std::hex << c.colour;
    }
}

TEST_F(TextHubTest, UnknownNumbersGiveFallbackTexts)
{
    OutBstr text;
    // A number without a text is not a failure: the caller gets S_OK and a text made from the
    // number, negative ones included. Only the null out pointer below gives E_FAIL.
    EXPECT_EQ(Manager()->GetString(-3, &text), S_OK);
    EXPECT_EQ(text.Text(), "Text -3");
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(Manager()->SetInfoDialog(99999), S_OK);
    EXPECT_EQ(boxes.Boxes()[0].text, "Information 99999");
    EXPECT_EQ(Manager()->GetString(1, nullptr), E_FAIL);
}

}  // namespace

namespace {

TEST_F(TextHubTest, InvalidUtf16IsReplacedNeverAFormat)
{
    // 0xD800 is a high surrogate with no low one after it, so it cannot be converted and becomes
    // U+FFFD, the bytes EF BF BD in UTF-8. The characters around it must survive.
    const OLECHAR broken[] = {u'%', u's', 0xD800, u'!', 0};
    BSTR text = SysAllocString(broken);
    ScriptedMessageBoxes boxes;
    // Two answers are queued because two boxes follow.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    EXPECT_EQ(Manager()->SetCustomDialog(text, text, 0), S_OK);
    EXPECT_EQ(Manager()->SetQuestionDialogEx(2, text, 4), S_OK);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "%s\xEF\xBF\xBD!");
    EXPECT_EQ(boxes.Boxes()[0].text, "%s\xEF\xBF\xBD!");
    std::string question = Utf8(GetQuestionString(2));
    // The text of question 2 must contain "%s", otherwise find returns npos and replace throws.
    // The inserted text has a "%s" of its own, which must appear in the box unexpanded.
    question.replace(question.find("%s"), 2, "%s\xEF\xBF\xBD!");
    EXPECT_EQ(boxes.Boxes()[1].text, question);
    SysFreeString(text);
}

}  // namespace
