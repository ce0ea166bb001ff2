// FakeTextManager: the text manager for tests. GetString answers 14, 56, 58 and 62 (the default
// names of screen 0, of a colourway and of a picture, and the default kitchen strings of a
// colourway), or the text a test put into `texts`; SetWarningDialog records the number and
// the warning text (WarnTexts' GetWarningString in the calling thread's language);
// SetQuestionDialog records the question and GetResult answers the scripted result (6, Yes,
// unless set). Every call records the id of the thread it ran on. Counts as a live test object.
// Apartment-threaded: other apartments reach it through its proxies, so calls run on the thread
// of the apartment that made it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

class FakeTextManager : public CComObjectRootEx<CComSingleThreadModel>, public ITextManagerNotImpl {
public:
    struct Warning {
        int number;
        std::string text;  // UTF-8
    };
    struct Question {
        int number;
        UINT buttons;
    };

    BEGIN_COM_MAP(FakeTextManager)
    COM_INTERFACE_ENTRY(ITextManager)
    END_COM_MAP()

    static CComPtr<FakeTextManager> Make();

    HRESULT STDMETHODCALLTYPE GetResult(int* Result) override;
    HRESULT STDMETHODCALLTYPE GetString(int TxtNr, BSTR* String) override;
    HRESULT STDMETHODCALLTYPE SetWarningDialog(int WarningNumber) override;
    HRESULT STDMETHODCALLTYPE SetQuestionDialog(int QuestionNumber, UINT ButtonMode) override;

    std::vector<Warning> warnings;
    std::vector<Question> questions;
    std::vector<DWORD> threads;  // the thread of every call, in order
    // Texts (UTF-8) GetString gives instead of its own (14 "Ground", 56 "Colorway", 58 "Picture",
    // 62 "Standard").
    std::map<int, std::string> texts;
    int result = 6;              // what GetResult answers

    virtual ~FakeTextManager() = default;

private:
    FwLiveObject live_;
};
