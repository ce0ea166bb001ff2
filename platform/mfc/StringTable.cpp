#include "platform/mfc/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

constexpr DWORD kErrorResourceNameNotFound = 1814;
constexpr LANGID kEnglishUnitedStates = 0x0409;

struct ModuleStrings {
    std::vector<LANGID> languages;  // in the order first registered
    std::map<LANGID, std::unordered_map<UINT, const char*>> tables;
    std::deque<std::string> texts;  // owns every text; a replaced one stays valid
};

struct Registry {
    std::mutex mutex;
    std::map<HINSTANCE, ModuleStrings> modules;
};

Registry& Strings()
{
    static auto* registry = new Registry;  // kept for the process: modules unload at exit in any order
    return *registry;
}

// 0: the user default. Initial-exec, so that the look-up's read of it is one load.
__attribute__((tls_model("initial-exec"))) constinit thread_local LCID t_threadLocale = 0;

// The user default language as last worked out from the locale variables; 0 until the first call
// that needs it. Reading the variables costs a scan of the environment for each, so the string
// look-ups use this copy.
std::atomic<LANGID> g_userLanguage{0};

LANGID LanguageFromEnvironment();

// Reads the locale variables again and keeps the answer for the look-ups.
LANGID RefreshUserLanguage()
{
    LANGID language = LanguageFromEnvironment();
    g_userLanguage.store(language, std::memory_order_relaxed);
    return language;
}

LANGID UserLanguage()
{
    LANGID language = g_userLanguage.load(std::memory_order_relaxed);
    return language ? language : RefreshUserLanguage();
}

const char* FindIn(const ModuleStrings& module, LANGID language, UINT uID)
{
    auto table = module.tables.find(language);
    if (table == module.tables.end())
        return nullptr;
    auto text = table->second.find(uID);
    return text == table->second.end() ? nullptr : text->second;
}

// The first language of the module with the same primary language, sublanguage default first.
const char* FindPrimary(const ModuleStrings& module, WORD primary, UINT uID)
{
    if (const char* text = FindIn(module, MAKELANGID(primary, SUBLANG_DEFAULT), uID))
        return text;
    for (LANGID language : module.languages)
        if (PRIMARYLANGID(language) == primary)
            if (const char* text = FindIn(module, language, uID))
                return text;
    return nullptr;
}

}  // namespace

BOOL AfxRegisterStringTable(HINSTANCE hModule, LANGID wLanguage, const AFX_STRING_RESOURCE* pEntries, size_t nCount)
{
    if (!hModule || (nCount && !pEntries))
        return FALSE;
    for (size_t i = 0; i < nCount; ++i)
        if (!pEntries[i].lpszText)
            return FALSE;
    Registry& registry = Strings();
    std::lock_guard<std::mutex> lock(registry.mutex);
    ModuleStrings& module = registry.modules[hModule];
    if (!module.tables.count(wLanguage))
        module.languages.push_back(wLanguage);
    auto& table = module.tables[wLanguage];
    for (size_t i = 0; i < nCount; ++i) {
        module.texts.emplace_back(pEntries[i].lpszText);
        table[pEntries[i].nID] = module.texts.back().c_str();
    }
    return TRUE;
}

void AfxUnregisterStringTables(HINSTANCE hModule)
{
    Registry& registry = Strings();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.modules.erase(hModule);
}

LPCSTR AfxFindString(HINSTANCE hInstance, UINT uID)
{
    LANGID thread = LANGIDFROMLCID(GetThreadLocale());
    Registry& registry = Strings();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.modules.find(hInstance);
    if (found == registry.modules.end())
        return nullptr;
    const ModuleStrings& module = found->second;
    if (const char* text = FindIn(module, thread, uID))
        return text;
    if (const char* text = FindPrimary(module, PRIMARYLANGID(thread), uID))
        return text;
    if (const char* text = FindIn(module, UserLanguage(), uID))
        return text;
    if (const char* text = FindIn(module, kEnglishUnitedStates, uID))
        return text;
    if (const char* text = FindPrimary(module, LANG_ENGLISH, uID))
        return text;
    for (LANGID language : module.languages)
        if (const char* text = FindIn(module, language, uID))
            return text;
    return nullptr;
}

int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax)
{
    if (!lpBuffer || cchBufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LPCSTR text = AfxFindString(hInstance, uID);
    if (!text) {
        lpBuffer[0] = '\0';
        SetLastError(kErrorResourceNameNotFound);
        return 0;
    }
    size_t length = win32::CutUtf8(text, static_cast<size_t>(cchBufferMax) - 1).size();
    std::memcpy(lpBuffer, text, length);
    lpBuffer[length] = '\0';
    return static_cast<int>(length);
}

LCID GetThreadLocale()
{
    return t_threadLocale ? t_threadLocale : MAKELCID(UserLanguage(), SORT_DEFAULT);
}

BOOL SetThreadLocale(LCID Locale)
{
    if (PRIMARYLANGID(LANGIDFROMLCID(Locale)) == LANG_NEUTRAL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = Locale;
    return TRUE;
}

namespace {

// The process's language from the POSIX locale variables (LC_ALL, then LC_MESSAGES, then LANG),
// e.g. "de_CH.UTF-8" -> 0x0807. Unknown or unset ("C", "POSIX") gives English (United States).
LANGID LanguageFromEnvironment()
{
    struct Language {
        const char* code;  // language, optionally "_" territory
        LANGID id;
    };
    // Territory forms first, so that they win over the bare language below them.
    static const Language kLanguages[] = {
        {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"fr_CH", 0x100C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
        {"it_CH", 0x0810}, {"en_GB", 0x0809}, {"pt_PT", 0x0816}, {"zh_TW", 0x0404}, {"es_MX", 0x080A},
        {"en", 0x0409},    {"de", 0x0407},    {"fr", 0x040C},    {"it", 0x0410},    {"es", 0x040A},
        {"ja", 0x0411},    {"pt", 0x0416},    {"tr", 0x041F},    {"zh", 0x0804},
    };
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
        value = nullptr;
    }
    if (!value)
        return kEnglishUnitedStates;
    for (const Language& language : kLanguages) {
        size_t length = std::strlen(language.code);
        if (std::strncmp(value, language.code, length) == 0) {
            char next = value[length];
            if (next == '\0' || next == '_' || next == '.' || next == '@')
                return language.id;
        }
    }
    return kEnglishUnitedStates;
}

}  // namespace

LANGID GetUserDefaultLangID()
{
    return RefreshUserLanguage();
}

LANGID GetSystemDefaultLangID()
{
    return RefreshUserLanguage();
}
