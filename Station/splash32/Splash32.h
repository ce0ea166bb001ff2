// SPLASH32: the start-up splash window of the station programs. A borderless, topmost picture
// window with the program name, the version, a notice line and further text lines over a
// bitmap. All settings of one window travel in one STARTUPPARAMS record.
//
// Every export runs under the library's own module state; the library's application object
// (CSplash32App) starts at the first export call. Texts are UTF-8 in fixed fields; a field
// without a NUL is read up to its size - 1, and invalid sequences show as replacement
// characters. The window belongs to the GUI thread: call the exports there.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#define SPLASH32_API extern "C" __attribute__((visibility("default")))

// An in-memory record (it carries a module handle, so that field is a native HINSTANCE).
struct STARTUPPARAMS {
    HINSTANCE hResourceModule;  // the module holding the bitmap resource
    UINT nBitmapID;             // its resource id
    char szPictureFile[128];    // a picture file used instead of the resource when not empty
    DWORD bFitToPicture;        // 1: the window takes the picture's size, texts along its edges
    DWORD bLightFont;           // non-zero: text lines thin, else bold
    DWORD nTextColor;           // 0 black, 1 white
    char szProgram[50];         // item 1003, the large program text
    char szVersion[50];         // item 1007
    char szLine1004[80];
    char szLine1005[80];
    char szLine1006[80];
    char szNotice[80];          // item 1008
    char szLine1009[80];
    char szLine1010[80];
    char szRights[80];          // item 1001, a slightly smaller font
};

// Zeroes the record, stores the library's module handle as resource module and its rights
// notice (string 1) in the rights line; returns 1 (0 for a null record).
SPLASH32_API int STARTUP_InitDLL(STARTUPPARAMS* params);
// The library's own module handle (the module that holds bitmap 405).
SPLASH32_API HINSTANCE STARTUP_GetResourceHandle();
// Shows a splash of the record without timeout and remembers it for STARTUP_HideStartup; its
// handle, or null (a null record, a window that cannot be made).
SPLASH32_API HWND STARTUP_ShowStartup(const STARTUPPARAMS* params);
// Builds a record as STARTUP_InitDLL does, with the bitmap, the texts (the program text cut to
// 49 bytes) and the text colour, and the notice line holding the current year; then
// STARTUP_ShowStartup.
SPLASH32_API HWND STARTUP_ShowStartupEx(HINSTANCE resourceModule, UINT bitmapId, const char* program,
                                        const char* version, int textColor);
// STARTUP_ShowStartupEx with the library's module, bitmap 405 and white text.
SPLASH32_API HWND STARTUP_ShowStartupWithDefaultBitmap(const char* program, const char* version);
// Shows a splash of the record that closes itself after `timeout` seconds (0: never); it is not
// remembered. Returns 0, also on success.
SPLASH32_API int STARTUP_WithPictureID(const STARTUPPARAMS* params, int timeout);
// As STARTUP_WithPictureID with the record's picture file: TRUE when the window was made, 0
// when the file is missing, not a picture, or too large to read.
SPLASH32_API BOOL STARTUP_WithPictureName(const STARTUPPARAMS* params, int timeout);
// Destroys the remembered splash, if any, and forgets it; returns 1.
SPLASH32_API int STARTUP_HideStartup();
// The library application object's PreTranslateMessage.
SPLASH32_API BOOL STARTUP_PreTranslateMessage(MSG* msg);
// The library application object's idle processing.
SPLASH32_API void STARTUP_OnIdle();
