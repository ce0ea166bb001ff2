// The text look-up: the thread's language, the test texts, the tables, the fallback.
#include "platform/texts/TextLibraries.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "platform/mfc/StringTable.h"
#include "platform/texts/detail/Tables.h"

namespace {

using texts::Library;
using texts::detail::LanguageTables;
using texts::detail::Text;

// Guards the map of TestTexts. Being a local static, it is built on first use, so a look-up made
// during another file's static initialization still finds it ready.
std::mutex& TestLock()
{
    static std::mutex lock;
    return lock;
}

// Both users, Lookup and SetTextForTesting, hold TestLock for as long as they touch the map.
std::map<std::pair<Library, int>, std::string>& TestTexts()
{
    static std::map<std::pair<Library, int>, std::string> texts;
    return texts;
}

// True while the map holds an entry, so that Lookup takes the lock only when there is something to
// find.
std::atomic<bool> g_anyTestText{false};
std::atomic<int> g_baseLanguageInits{0};

std::span<const Text> TableOf(const LanguageTables& tables, Library library)
{
    switch (library) {
    case Library::Error: return tables.errors;
    case Library::Info: return tables.infos;
    case Library::Question: return tables.questions;
    case Library::Single: return tables.singles;
    case Library::Confirmation: return tables.confirmations;
    }
    // A value outside the enum gets an empty table, in which Find finds nothing.
    return {};
}

// Binary search, so the table must ascend by number. For a missing number lower_bound stops at the
// next greater entry: in a table with 3 and 5, asking for 4 stops at 5, and the equality test
// turns that into null.
const char* Find(std::span<const Text> table, int number)
{
    auto at = std::lower_bound(table.begin(), table.end(), number,
                               [](const Text& text, int wanted) { return text.number < wanted; });
    return at != table.end() && at->number == number ? at->text : nullptr;
}

const char* FallbackKind(Library library)
{
    switch (library) {
    case Library::Error: return "Error";
    case Library::Info: return "Information";
    case Library::Question: return "Question";
    case Library::Single: return "Text";
    case Library::Confirmation: return "Confirmation";
    }
    return "Text";
}

// Tries the test text, the German table, the English table and the numbered fallback in turn; the
// first hit wins. The German step is left out for other languages.
CString Lookup(Library library, int number)
{
    if (g_anyTestText.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(TestLock());
        auto given = TestTexts().find({library, number});
        if (given != TestTexts().end())
            return CString(given->second.c_str());
    }
    // German for every German locale; the other languages show the English texts.
    if (PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale())) == LANG_GERMAN) {
        if (const char* text = Find(TableOf(texts::detail::GermanTables(), library), number))
            return CString(text);
    }
    if (const char* text = Find(TableOf(texts::detail::EnglishTables(), library), number))
        return CString(text);
    return CString((std::string(FallbackKind(library)) + " " + std::to_string(number)).c_str());
}

}  // namespace

CString GetErrorString(int number) { return Lookup(Library::Error, number); }
CString GetInfoString(int number) { return Lookup(Library::Info, number); }
CString GetQuestionString(int number) { return Lookup(Library::Question, number); }
CString GetSingleString(int number) { return Lookup(Library::Single, number); }
CString GetConfirmationString(int number) { return Lookup(Library::Confirmation, number); }

void InitBaseLanguageExtDll()
{
    // Only the exchange from 0 to 1 succeeds; a later or concurrent call finds 1 and changes
    // nothing, so the count cannot pass 1.
    int expected = 0;
    g_baseLanguageInits.compare_exchange_strong(expected, 1);
}

namespace texts {

void SetTextForTesting(Library library, int number, const char* text)
{
    std::lock_guard<std::mutex> guard(TestLock());
    if (text)
        TestTexts()[{library, number}] = text;
    else
        TestTexts().erase({library, number});
    // Derived from the map while the lock is still held: clearing one of two texts leaves the flag
    // true, clearing the last makes it false.
    g_anyTestText.store(!TestTexts().empty(), std::memory_order_release);
}

int BaseLanguageInitCount()
{
    return g_baseLanguageInits.load();
}

}  // namespace texts
