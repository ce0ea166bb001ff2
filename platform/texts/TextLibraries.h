// The outside text libraries of the text manager, stood in: ErrorTexts, InfoTexts,
// QuestionTexts, SingleTexts and ConfirmTexts, each one function that gives a numbered text
// (UTF-8) in the language of the calling thread's locale (SetThreadLocale), and BaseLanguage,
// the language resources of the message dialog. The texts are our own, in English and German;
// the other languages of the text manager show the English ones. A number without a text of its
// own gives "<kind> <number>" ("Error 4097", "Information 5"), so no box is ever blank. A
// confirmation text is "text#title". A question text may hold one "%s" (SetQuestionDialogEx).
// Safe from any thread.
#pragma once

#include "platform/mfc/String.h"

#define TEXTLIBRARIES_API __attribute__((visibility("default")))

TEXTLIBRARIES_API CString GetErrorString(int number);
TEXTLIBRARIES_API CString GetInfoString(int number);
TEXTLIBRARIES_API CString GetQuestionString(int number);
TEXTLIBRARIES_API CString GetSingleString(int number);
TEXTLIBRARIES_API CString GetConfirmationString(int number);

// Makes the language resources of the class library available (the message dialog's
// template); called once by TextHub's module start. Later calls do nothing.
TEXTLIBRARIES_API void InitBaseLanguageExtDll();

namespace texts {

enum class Library { Error, Info, Question, Single, Confirmation };

// A text of one test, in every language, until it is cleared (null text); UTF-8.
TEXTLIBRARIES_API void SetTextForTesting(Library library, int number, const char* text);
// How many times InitBaseLanguageExtDll did its work (0 or 1).
TEXTLIBRARIES_API int BaseLanguageInitCount();

}  // namespace texts
