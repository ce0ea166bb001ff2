// ITextManager: the framework's text manager (TextHub), the one place of user-facing texts and
// standard message boxes in the chosen language. The host registers it with the service locator;
// components fetch it with DllGetTextHub, call a dialog method and read the pressed button with
// GetResult. Slots in their order after IUnknown; every method returns an HRESULT. Declarations
// only.
//
// Threads: the text manager is apartment-threaded and takes no lock; its methods, the dialogs
// too, run on the thread of the apartment that made it. Any other thread gets it from
// DllGetTextHub, safe from any thread, as a pointer valid in its own apartment: a proxy whose
// calls wait until the text manager's thread pumps messages, so a caller holds no lock that
// thread may wait for. GetResult answers for the last dialog of the object, whoever showed it: a
// dialog and its GetResult belong together only while no other thread shows one in between.
#pragma once

#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

struct ITextManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetObserverMgr() = 0;
    // The result of the last dialog (6 for Yes).
    virtual HRESULT STDMETHODCALLTYPE GetResult(int* Result) = 0;
    // Text TxtNr in the current language as a new BSTR the caller frees.
    virtual HRESULT STDMETHODCALLTYPE GetString(int TxtNr, BSTR* String) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConfirmationTitle(int ConfirmationNr, BSTR* String) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorName(ULONG u_RGBColor, BSTR* u_pbstrColorName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetErrorDialog(int ErrorNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetErrorDialogExt(_TDComError ErrorStruct) = 0;
    // Shows warning WarningNumber (the text of WarnTexts' GetWarningString).
    virtual HRESULT STDMETHODCALLTYPE SetWarningDialog(int WarningNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInfoDialog(int InfoNumber) = 0;
    // Shows question QuestionNumber with the message-box buttons ButtonMode (4: Yes and No).
    virtual HRESULT STDMETHODCALLTYPE SetQuestionDialog(int QuestionNumber, UINT ButtonMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuestionDialogEx(int u_inQuestionNumber, BSTR u_bstrLangIndependentString,
                                                          UINT u_uiType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCustomDialog(BSTR u_bstrTitleName, BSTR u_bstrInfo, UINT u_uiType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConfirmationDialog(int ConfirmationNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLanguage(USHORT Lang, USHORT SubLang) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentLanguage(USHORT* pLang, USHORT* pSubLang) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfAvailableLanguages(USHORT* pNrOfLanguages) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAvailableLanguage(USHORT NrOfLanguages, BSTR* String, USHORT* pLang,
                                                           USHORT* pSubLang) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConfirmationDialogEx(int ConfirmationNumber, BSTR u_bstrConfirmation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConfirmationText(int ConfirmationNr, BSTR* String) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConfirmationDialogOnlyOK(int ConfirmationNumber) = 0;
};
DEFINE_INTERFACE_IID(ITextManager, IIDTEXT_ITextManager)

DEFINE_GUID_TEXT(CLSID_TextManager, "A6A3EDF3-C156-4D9C-80F7-0DD8DDDEF238");
