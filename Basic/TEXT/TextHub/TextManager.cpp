// The text manager: languages, texts, colour names, boxes and confirmations.
#include "Basic/TEXT/TextHub/TextManager.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "Basic/TEXT/TextHub/MessageDialog.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"
#include "platform/mfc/WinApp.h"
#include "platform/texts/TextLibraries.h"
#include "platform/ui/MessageBox.h"

namespace {

// `lang` and `subLang` are the two halves that MAKELANGID joins, so {4, 2} makes 0x0804.
// `nameText` is looked up when a caller asks, so the table holds no text itself.
struct LanguageRow {
    USHORT lang;
    USHORT subLang;
    int nameText;  // SingleTexts
};

// The row's position is the index that GetAvailableLanguage takes. The count of 8 stands here, in
// that method's bound and in m_usNrOfLanguages, so a new row means changing all three.
constexpr LanguageRow kLanguages[8] = {
    {9, 1, 80},    // English (United States)
    {7, 1, 81},    // German
    {17, 1, 105},  // Japanese
    {10, 1, 84},   // Spanish
    {12, 1, 82},   // French
    {16, 1, 83},   // Italian
    {4, 2, 175},   // Chinese (simplified)
    {22, 1, 215},  // Portuguese (Brazil)
};

// Thrown as a pointer, so a handler that ends the exception has to call Delete on it, as
// FinalConstruct does. The line is a parameter because __LINE__ in here would name this function
// and not the failed check.
[[noreturn]] void ThrowNullPointer(int line)
{
    throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), line);
}

// A new BSTR of UTF-8 text; out of memory is thrown.
BSTR NewBstr(const CString& text)
{
    const char* utf8 = static_cast<const char*>(text);
    // A null pointer is passed on as "". The BSTR belongs to the caller; the getters hand it out
    // to their client, which frees it with SysFreeString.
    BSTR made = com::BstrFromUtf8(utf8 ? utf8 : "");
    if (!made)
        throw std::bad_alloc();
    return made;
}

// A display text from a BSTR: a null BSTR is empty, invalid UTF-16 is replaced.
CString FromBstr(BSTR text)
{
    return CString(com::BstrToUtf8(text).c_str());
}

// The part of a confirmation text before its first '#' (`before`), or behind it; with no '#'
// the whole text before and nothing behind.
std::string ConfirmationPart(int number, bool before, bool wholeWithoutHash)
{
    const std::string text = static_cast<const char*>(GetConfirmationString(number));
    const size_t hash = text.find('#');
    // With no '#' the flag decides: the dialogs pass true and show the whole text, while
    // GetConfirmationText passes false and returns an empty string. The part behind is empty
    // either way.
    if (hash == std::string::npos)
        return before && wholeWithoutHash ? text : std::string();
    // "Delete it?#Delete#x" gives "Delete it?" before and "Delete#x" behind: later '#' characters
    // stay in the title.
    return before ? text.substr(0, hash) : text.substr(hash + 1);
}

// A string of the module's own table (brand codes), empty when missing.
CString ModuleString(UINT id)
{
    LPCSTR text = AfxFindString(AfxGetStaticModuleState()->m_hCurrentResourceHandle, id);
    return CString(text ? text : "");
}

// Lightness limits and text numbers for one range of hue, all ranges and limits on a scale of 0 to
// 255. ColorNameNumber tests blackUpTo, darkUpTo and hueUpTo in that order, so they must rise
// within a row or a shade can never be chosen.
struct HueBand {
    int from, to;   // Hv
    int blackUpTo;  // 75 up to this Lv
    int dark, darkUpTo;
    int hue, hueUpTo;
    int light;      // up to Lv 253; 76 above
};

// The ranges cover 0 to 255 without gap or overlap; keep it so when moving a border. The first and
// last rows carry the same values because hue is a circle and red lies on both sides of its seam.
constexpr HueBand kBands[] = {
    {0, 17, 43, 114, 105, 106, 187, 122},    {18, 30, 45, 115, 124, 107, 179, 123},
    {31, 43, 30, 116, 125, 108, 194, 124},   {44, 115, 29, 117, 98, 109, 184, 125},
    {116, 127, 34, 118, 116, 110, 202, 126}, {128, 187, 33, 119, 118, 111, 202, 127},
    {188, 205, 38, 120, 120, 112, 210, 128}, {206, 232, 33, 121, 117, 113, 224, 129},
    {233, 255, 43, 114, 105, 106, 187, 122},
};

}  // namespace

// ATL calls this while the object is being created, and a failure code would make the creation
// fail. Every exception of the first attempt is therefore caught here and replaced by the English
// fallback.
HRESULT CTextManager::FinalConstruct()
{
    try {
        CComPtr<IGeneralSettings> store;
        DllGetOmbraRegistry(&store);
        if (!store)
            ThrowNullPointer(__LINE__);
        USHORT lang = 0;
        USHORT subLang = 0;
        ThrowIfFailed(store->GetLanguage(&lang, &subLang), store);
        ApplyLanguage(lang, subLang);
    } catch (...) {
        // Rethrowing inside the handler sorts the exception by type: those thrown as pointers are
        // freed with Delete, anything else needs no clean-up.
        try {
            throw;
        } catch (COmbraException* e) {
            e->Delete();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
        // The fallback uses SetLanguage and not ApplyLanguage, because its method body turns a
        // second failure into an HRESULT, which is ignored here; a throw from this handler would
        // leave FinalConstruct.
        DllLogMsg(4096, __FILE__, __LINE__, "Error: Failed to set language ! Language English U.S was set !");
        // The font may not reach the store either; the language is set all the same.
        SetLanguage(9, 1);
    }
    return S_OK;
}

void CTextManager::ApplyLanguage(USHORT lang, USHORT subLang)
{
    // The locale and the two members are set before the store is touched. When the store is
    // missing or refuses the font, the method throws but the new language is already in force, and
    // the fallback in FinalConstruct counts on that.
    SetThreadLocale(MAKELCID(MAKELANGID(lang, subLang), SORT_DEFAULT));
    m_usLanguage = lang;
    m_usSubLanguage = subLang;
    // Only the primary language decides: {17, 1} gives MS Gothic in size 12, {10, 1} gives Arial
    // in size 16. A language outside kLanguages gets Arial too.
    const char* font = lang == 4 ? "MingLiU" : lang == 17 ? "MS Gothic" : "Arial";
    const int size = lang == 4 || lang == 17 ? 12 : 16;
    CComPtr<IGeneralSettings> store;
    DllGetOmbraRegistry(&store);
    if (!store)
        ThrowNullPointer(__LINE__);
    CComBSTR name(font);
    ThrowIfFailed(store->SetFontName(name), store);
    ThrowIfFailed(store->SetFontSize(size), store);
}

void CTextManager::ShowBox(const CString& caption, const CString& text, UINT type)
{
    // Switches MFC to the host application's module state until the function returns. Without it
    // AfxGetApp and AfxMessageBox would work with the state of this module.
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    CWinApp* app = AfxGetApp();
    if (!app) {
        // A host without an application object: the box goes straight to the system.
        m_inResult = MessageBox(nullptr, text, caption, type);
        return;
    }
    // The standard box takes its caption from the application's name, so the name is the
    // caption while the box is shown.
    AFX_MODULE_STATE* state = AfxGetModuleState();
    char* name = strdup(static_cast<const char*>(caption));
    if (!name)
        throw std::bad_alloc();
    // Both names point at the one copy while the box is open. The old pointers must be put back
    // before the copy is freed, or the application and its state would keep pointing at released
    // memory.
    LPCSTR savedName = app->m_pszAppName;
    LPCSTR savedStateName = state->m_lpszCurrentAppName;
    app->m_pszAppName = name;
    state->m_lpszCurrentAppName = name;
    m_inResult = AfxMessageBox(text, type);
    app->m_pszAppName = savedName;
    state->m_lpszCurrentAppName = savedStateName;
    std::free(name);
}

// Common path of the confirmation methods: ask the store whether this number is still shown, run
// the dialog, keep the button for GetResult and, on OK with the tick removed, switch the
// confirmation off for later calls.
void CTextManager::ShowConfirmation(int number, const CString& text, bool okOnly)
{
    const CString caption = GetSingleString(226);
    CComPtr<IGeneralSettings> store;
    DllGetOmbraRegistry(&store);
    // Shown unless the store says it is switched off: also when the store cannot answer (for
    // number 0 it refuses the index).
    char show = 1;
    // Confirmation numbers count from 1 and the store's indexes from 0, so number 3 reads index 2.
    // Number 0 wraps round to 4294967295, the index the store refuses.
    if (store)
        store->GetConfiguration(static_cast<UINT>(number - 1), &show);
    // A confirmation that is switched off counts as answered with OK, so a caller reading
    // GetResult goes on as if the user had agreed.
    if (!show) {
        m_inResult = 1;
        return;
    }
    CMessageDialog dialog(caption, text, okOnly, nullptr);
    m_inResult = static_cast<int>(dialog.DoModal());
    // Cancel with the tick removed changes nothing: otherwise the confirmation would later be
    // answered with OK unseen, although the user had just refused.
    if (m_inResult == 1 && !dialog.m_bCheckState) {
        if (store)
            store->SetConfiguration(static_cast<UINT>(number - 1), 0);
        InformObservers(ObserverEvent_ConfirmationSettingsChanged, nullptr, 0);
    }
}

// Builds the text in a fixed order: heading, number with brand code, error text, additional infos,
// the caller's own text. Number 5000 begins with text 63 followed by " ( TRV 5000 ): " and the
// error text.
CString CTextManager::ExtendedErrorText(const _TDComError& error)
{
    const int number = error.inErrNumber;
    CString text = GetSingleString(63);
    text += " ( ";
    // Each brand code owns a block of 4096 numbers: 4096 to 8191, 8192 to 12287 and 12288 to
    // 16383. A number outside these blocks is printed without a code.
    if (number >= 4096 && number <= 8191)
        text += ModuleString(102) + " ";
    else if (number >= 8192 && number <= 12287)
        text += ModuleString(103) + " ";
    else if (number >= 12288 && number <= 16383)
        text += ModuleString(104) + " ";
    text += std::to_string(number).c_str();
    text += " ): ";
    text += GetErrorString(number);
    text += "\n";
    // Zero entries are skipped. The line break added above ends the error line and each info
    // starts with another, so a blank line separates the error from the first info.
    for (int value : error.ainAdditionalInfo) {
        if (value != 0) {
            text += "\n";
            text += GetInfoString(value);
        }
    }
    const std::string own = com::BstrToUtf8(error.bstrLangIndependant);
    if (!own.empty()) {
        text += " [";
        text += own.c_str();
        text += "] ";
    }
    return text;
}

// Converts the colour to hue, lightness and saturation, then narrows down: very dark, very light
// and nearly grey colours are named without regard to hue, and only the rest reach kBands. Pure
// red, 0x000000FF, has hue 0, lightness 127 and saturation 255; in the first band 127 lies above
// 105 and not above 187, which gives text 106.
int CTextManager::ColorNameNumber(ULONG rgb)
{
    const double r = static_cast<double>(rgb & 0xFF) / 255.0;
    const double g = static_cast<double>((rgb >> 8) & 0xFF) / 255.0;
    const double b = static_cast<double>((rgb >> 16) & 0xFF) / 255.0;
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    const double l = (max + min) / 2;
    double h = 0;
    double s = 0;
    // For a pure grey max equals min, and hue and saturation stay 0. The test also keeps the
    // divisors below from being zero: d, max + min and 2 - max - min are all positive once the two
    // differ.
    if (max != min) {
        const double d = max - min;
        s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
        // The strongest channel picks the section of the colour circle: around 0 for red, 2 for
        // green and 4 for blue, in sixths of a turn. Red with some blue comes out negative and is
        // moved to the upper end: 0x003300FF gives -0.2 / 6, then about 0.967, so hue 246 and the
        // last band.
        if (r == max)
            h = (g - b) / d;
        else if (g == max)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
        if (h < 0)
            h += 1;
    }
    const int hv = static_cast<int>(h * 255);
    const int lv = static_cast<int>(l * 255);
    const int sv = static_cast<int>(s * 255);
    // These tests come before the bands because hue says little about colours close to black or
    // white. The weaker the saturation, the wider the limits: below 20, everything darker than 63
    // is already text 75.
    if (lv <= 30 || (sv < 20 && lv < 63))
        return 75;
    if (lv >= 251 || (lv > 240 && sv < 40))
        return 76;
    // Too little saturation for a hue, so lightness alone decides: 0x00808080 gives 131,
    // 0x00C0C0C0 gives 132 and 0x00F0F0F0 gives 130.
    if (sv <= 19)
        return lv <= 134 ? 131 : lv <= 233 ? 132 : 130;
    for (const HueBand& band : kBands) {
        if (hv < band.from || hv > band.to)
            continue;
        if (lv <= band.blackUpTo)
            return 75;
        if (lv <= band.darkUpTo)
            return band.dark;
        if (lv <= band.hueUpTo)
            return band.hue;
        return lv <= 253 ? band.light : 76;
    }
    return 75;
}

// ---- ITextManager --------------------------------------------------------------------------

HRESULT CTextManager::SetObserverMgr()
{
    // The old observer is released and its pointer cleared before the new one is connected, so a
    // failure in ConnectObserver cannot leave a released pointer behind.
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (m_pObserver) {
            m_pObserver->Release();
            m_pObserver = nullptr;
        }
        ConnectObserver();
    });
}

HRESULT CTextManager::GetResult(int* Result)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!Result)
            ThrowNullPointer(__LINE__);
        *Result = m_inResult;
    });
}

HRESULT CTextManager::GetString(int TxtNr, BSTR* String)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!String)
            ThrowNullPointer(__LINE__);
        *String = NewBstr(GetSingleString(TxtNr));
    });
}

HRESULT CTextManager::GetConfirmationTitle(int ConfirmationNr, BSTR* String)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!String)
            ThrowNullPointer(__LINE__);
        *String = NewBstr(CString(ConfirmationPart(ConfirmationNr, false, false).c_str()));
    });
}

HRESULT CTextManager::GetColorName(ULONG u_RGBColor, BSTR* u_pbstrColorName)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!u_pbstrColorName)
            ThrowNullPointer(__LINE__);
        // GetString has a method body of its own and reports failure as an HRESULT; ThrowIfFailed
        // turns that back into an exception, so this call fails as well.
        ThrowIfFailed(GetString(ColorNameNumber(u_RGBColor), u_pbstrColorName), static_cast<ITextManager*>(this));
    });
}

HRESULT CTextManager::SetErrorDialog(int ErrorNumber)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // Logged before the box is shown, since ShowBox returns only after the user has closed it.
        CString line;
        line.Format("Info: An error dialog was displayed to user, Error: %d", ErrorNumber);
        DllLogMsg(4096, __FILE__, __LINE__, static_cast<const char*>(line));
        ShowBox(GetSingleString(63), GetErrorString(ErrorNumber), 0x10);
    });
}

HRESULT CTextManager::SetErrorDialogExt(_TDComError ErrorStruct)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // One byte longer than the field and filled with zeros, so %s finds an end even when the
        // file name takes up the whole field.
        char file[kTDComErrorSourceFileNameSize + 1] = {};
        std::memcpy(file, ErrorStruct.szSourceFileName, kTDComErrorSourceFileNameSize);
        CString line;
        line.Format("Info: An error dialog was displayed to user, Error: %d, File: %s, Line: %d",
                    ErrorStruct.inErrNumber, file, ErrorStruct.inSourceLineNumber);
        DllLogMsg(4096, __FILE__, __LINE__, static_cast<const char*>(line));
        ShowBox(GetSingleString(63), ExtendedErrorText(ErrorStruct), 0x10);
    });
}

HRESULT CTextManager::SetWarningDialog(int WarningNumber)
{
    return OmbraMethodBody(this, __FILE__, __LINE__,
                           [&] { ShowBox(GetSingleString(64), GetWarningString(WarningNumber), 0x30); });
}

HRESULT CTextManager::SetInfoDialog(int InfoNumber)
{
    return OmbraMethodBody(this, __FILE__, __LINE__,
                           [&] { ShowBox(GetSingleString(65), GetInfoString(InfoNumber), 0x40); });
}

HRESULT CTextManager::SetQuestionDialog(int QuestionNumber, UINT ButtonMode)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        ShowBox(GetSingleString(66), GetQuestionString(QuestionNumber), ButtonMode | 0x20);
    });
}

HRESULT CTextManager::SetQuestionDialogEx(int u_inQuestionNumber, BSTR u_bstrLangIndependentString, UINT u_uiType)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // The question's one placeholder takes the caller's text; nothing of either text is
        // read as a format, so a '%' in them shows as it is.
        std::string text = static_cast<const char*>(GetQuestionString(u_inQuestionNumber));
        // Only the first "%s" is replaced: "Delete %s?" with "50%" shows "Delete 50%?". A question
        // without a placeholder is shown unchanged and the caller's text does not appear.
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, com::BstrToUtf8(u_bstrLangIndependentString));
        ShowBox(GetSingleString(66), CString(text.c_str()), u_uiType | 0x20);
    });
}

HRESULT CTextManager::SetCustomDialog(BSTR u_bstrTitleName, BSTR u_bstrInfo, UINT u_uiType)
{
    return OmbraMethodBody(this, __FILE__, __LINE__,
                           [&] { ShowBox(FromBstr(u_bstrTitleName), FromBstr(u_bstrInfo), u_uiType); });
}

HRESULT CTextManager::SetConfirmationDialog(int ConfirmationNumber)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        ShowConfirmation(ConfirmationNumber, CString(ConfirmationPart(ConfirmationNumber, true, true).c_str()), false);
    });
}

HRESULT CTextManager::SetLanguage(USHORT Lang, USHORT SubLang)
{
    // The pair is not checked against kLanguages. The store receives the font but not the
    // language, so a manager created later starts from the language the store holds.
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] { ApplyLanguage(Lang, SubLang); });
}

HRESULT CTextManager::GetCurrentLanguage(USHORT* pLang, USHORT* pSubLang)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!pLang || !pSubLang)
            ThrowNullPointer(__LINE__);
        *pLang = m_usLanguage;
        *pSubLang = m_usSubLanguage;
    });
}

HRESULT CTextManager::GetNrOfAvailableLanguages(USHORT* pNrOfLanguages)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!pNrOfLanguages)
            ThrowNullPointer(__LINE__);
        *pNrOfLanguages = m_usNrOfLanguages;
    });
}

HRESULT CTextManager::GetAvailableLanguage(USHORT NrOfLanguages, BSTR* String, USHORT* pLang, USHORT* pSubLang)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&]() -> HRESULT {
        // An index past the end gives S_FALSE before the pointers are looked at and leaves the
        // outputs untouched, so a caller can count up from 0 until S_FALSE.
        if (NrOfLanguages >= 8)
            return S_FALSE;
        if (!String || !pLang || !pSubLang)
            ThrowNullPointer(__LINE__);
        const LanguageRow& row = kLanguages[NrOfLanguages];
        *String = NewBstr(GetSingleString(row.nameText));
        *pLang = row.lang;
        *pSubLang = row.subLang;
        return S_OK;
    });
}

HRESULT CTextManager::SetConfirmationDialogEx(int ConfirmationNumber, BSTR u_bstrConfirmation)
{
    // The caller's text is shown whole, without a split at '#'. The number still selects the
    // stored switch.
    return OmbraMethodBody(this, __FILE__, __LINE__,
                           [&] { ShowConfirmation(ConfirmationNumber, FromBstr(u_bstrConfirmation), false); });
}

HRESULT CTextManager::GetConfirmationText(int ConfirmationNr, BSTR* String)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!String)
            ThrowNullPointer(__LINE__);
        *String = NewBstr(CString(ConfirmationPart(ConfirmationNr, true, false).c_str()));
    });
}

HRESULT CTextManager::SetConfirmationDialogOnlyOK(int ConfirmationNumber)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // Uses the same stored switch as SetConfirmationDialog for this number: switched off in
        // one, it is skipped in both.
        ShowConfirmation(ConfirmationNumber, CString(ConfirmationPart(ConfirmationNumber, true, true).c_str()), true);
    });
}

HRESULT CTextManager::InformedAction(ULONG, _EObserverEvent, void*, int)
{
    return S_OK;
}
