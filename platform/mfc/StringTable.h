// String resources: each module (its instance handle) holds string tables, one per language,
// each mapping ids to texts (UTF-8). A module registers its tables at start-up, usually from a
// static table in its own source:
//     static const AFX_STRING_RESOURCE kGerman[] = {{1001, "Datei"}, ...};
//     AfxRegisterStringTable(AfxGetStaticModuleState()->m_hCurrentInstanceHandle,
//                            MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), kGerman, std::size(kGerman));
// LoadString picks the language as Windows picks a resource's: the calling thread's locale
// (SetThreadLocale) first, then the same primary language with another sublanguage, then the
// user default language, then English (United States, then any English), then the first
// language registered for the id. The thread locale starts as the user default language
// (English, United States). Registration and look-up are safe from any thread.
//
// The user default language comes from the POSIX locale variables (LC_ALL, then LC_MESSAGES, then
// LANG). They are read at the first call that needs the language and kept, as the user's language
// stays what it was when a program started; GetUserDefaultLangID and GetSystemDefaultLangID read
// them again, and the look-ups follow that answer from then on (how a program that changed its
// locale variables makes the change count).
#pragma once

#include <cstddef>

#include "platform/win32/WinTypes.h"

using LANGID = WORD;
using LCID = DWORD;

#ifndef MAKELANGID
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid) (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<WORD>(lgid)))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))
#define SORT_DEFAULT 0x0
#define LANG_NEUTRAL 0x00
#define LANG_CHINESE 0x04
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FRENCH 0x0c
#define LANG_ITALIAN 0x10
#define LANG_JAPANESE 0x11
#define LANG_PORTUGUESE 0x16
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#endif

struct AFX_STRING_RESOURCE {
    UINT nID;
    LPCSTR lpszText;  // UTF-8; copied at registration
};

// Adds texts of one language to a module's string tables; an id already there for that language
// gets the new text. FALSE for a null module or a null text.
BOOL AfxRegisterStringTable(HINSTANCE hModule, LANGID wLanguage, const AFX_STRING_RESOURCE* pEntries, size_t nCount);
// Drops every table of the module (for a module that unloads).
void AfxUnregisterStringTables(HINSTANCE hModule);

// Copies string uID of the module into lpBuffer (at most cchBufferMax - 1 bytes, cut on a
// character boundary, NUL-terminated); returns the bytes copied, 0 when the module has no such
// string (ERROR_RESOURCE_NAME_NOT_FOUND) or the arguments are bad.
int LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
// The text of string uID of the module in the thread's language, or null; valid until the
// module's tables are unregistered.
LPCSTR AfxFindString(HINSTANCE hInstance, UINT uID);

// The calling thread's locale, which chooses the language of LoadString.
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID Locale);
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
