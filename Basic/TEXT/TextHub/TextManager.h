// CTextManager, the class TextManager: the framework's texts and standard message boxes in the
// language of the process. SetLanguage sets the thread locale of the text manager's apartment
// thread (which the text libraries read) and the dialog font in the settings store; the dialog
// methods show a box or the message dialog and keep the pressed button for GetResult (-1 before
// the first dialog). Creation reads the language from the settings store and falls back to
// English (United States). Each method runs in the framework's method body: a failure inside
// (the store refusing the font, memory) gives E_FAIL with the object's record.
//
// Threads: apartment-threaded, no lock; every call runs on the thread of its apartment.
#pragma once

#include "Defines/ObserverItf.h"
#include "Includes/OmbraItf.h"
#include "Includes/TDErrorImpl.h"
#include "Includes/TextManagerItf.h"
#include "platform/com/AtlCom.h"
#include "platform/mfc/String.h"

class ATL_NO_VTABLE CTextManager : public CComObjectRootEx<CComSingleThreadModel>,
                                   public CComCoClass<CTextManager, &CLSID_TextManager>,
                                   public ITextManager,
                                   public ITDErrorImpl,
                                   public IObservingImpl<CTextManager> {
public:
    DECLARE_REGISTRY(CTextManager, "TextHub.TextManager.1", "TextHub.TextManager", "TextManager Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CTextManager)
    COM_INTERFACE_ENTRY(ITextManager)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    END_COM_MAP()

    // Sets the stored language, or English (United States) with a log line; always S_OK.
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE SetObserverMgr() override;
    HRESULT STDMETHODCALLTYPE GetResult(int* Result) override;
    HRESULT STDMETHODCALLTYPE GetString(int TxtNr, BSTR* String) override;
    HRESULT STDMETHODCALLTYPE GetConfirmationTitle(int ConfirmationNr, BSTR* String) override;
    HRESULT STDMETHODCALLTYPE GetColorName(ULONG u_RGBColor, BSTR* u_pbstrColorName) override;
    HRESULT STDMETHODCALLTYPE SetErrorDialog(int ErrorNumber) override;
    HRESULT STDMETHODCALLTYPE SetErrorDialogExt(_TDComError ErrorStruct) override;
    HRESULT STDMETHODCALLTYPE SetWarningDialog(int WarningNumber) override;
    HRESULT STDMETHODCALLTYPE SetInfoDialog(int InfoNumber) override;
    HRESULT STDMETHODCALLTYPE SetQuestionDialog(int QuestionNumber, UINT ButtonMode) override;
    HRESULT STDMETHODCALLTYPE SetQuestionDialogEx(int u_inQuestionNumber, BSTR u_bstrLangIndependentString,
                                                  UINT u_uiType) override;
    HRESULT STDMETHODCALLTYPE SetCustomDialog(BSTR u_bstrTitleName, BSTR u_bstrInfo, UINT u_uiType) override;
    HRESULT STDMETHODCALLTYPE SetConfirmationDialog(int ConfirmationNumber) override;
    HRESULT STDMETHODCALLTYPE SetLanguage(USHORT Lang, USHORT SubLang) override;
    HRESULT STDMETHODCALLTYPE GetCurrentLanguage(USHORT* pLang, USHORT* pSubLang) override;
    HRESULT STDMETHODCALLTYPE GetNrOfAvailableLanguages(USHORT* pNrOfLanguages) override;
    HRESULT STDMETHODCALLTYPE GetAvailableLanguage(USHORT NrOfLanguages, BSTR* String, USHORT* pLang,
                                                   USHORT* pSubLang) override;
    HRESULT STDMETHODCALLTYPE SetConfirmationDialogEx(int ConfirmationNumber, BSTR u_bstrConfirmation) override;
    HRESULT STDMETHODCALLTYPE GetConfirmationText(int ConfirmationNr, BSTR* String) override;
    HRESULT STDMETHODCALLTYPE SetConfirmationDialogOnlyOK(int ConfirmationNumber) override;

    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // The extended error text of a record (SetErrorDialogExt's box text).
    static CString ExtendedErrorText(const _TDComError& error);
    // The SingleTexts number of a colour's name (0x00BBGGRR).
    static int ColorNameNumber(ULONG rgb);

private:
    // Sets locale, stored language and font; throws COmbraException.
    void ApplyLanguage(USHORT lang, USHORT subLang);
    // Shows a box as the host application's standard box under `caption`; keeps the button.
    void ShowBox(const CString& caption, const CString& text, UINT type);
    void ShowConfirmation(int number, const CString& text, bool okOnly);

    int m_inResult = -1;
    USHORT m_usNrOfLanguages = 8;
    USHORT m_usLanguage = 0;
    USHORT m_usSubLanguage = 0;
};
