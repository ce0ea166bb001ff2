// Bitmap resources of a module. A module registers the Qt resource prefix under which its
// bitmaps lie (":/<prefix>/<id>.png" or ".bmp", compiled in with rcc); LoadBitmap finds a bitmap
// by the module's instance handle and the resource id, as string tables are found by
// AfxRegisterStringTable. LoadSystemBitmap gives the predefined bitmaps (arrows, check, close)
// from the style's standard pixmaps. A missing bitmap gives a null QPixmap. Call on the GUI
// thread.
#pragma once

#include <QPixmap>
#include <QString>

#include "platform/win32/WinTypes.h"

namespace ui {

// Registers (or replaces) the resource prefix of a module.
void RegisterBitmapResources(HINSTANCE instance, const QString& qtResourcePrefix);
// Forgets a module's prefix.
void UnregisterBitmapResources(HINSTANCE instance);
// The bitmap `id` of the module; null when the module or the bitmap is unknown.
QPixmap LoadBitmap(HINSTANCE instance, UINT id);
// An OBM_ bitmap (arrows, check, close); null for any other id.
QPixmap LoadSystemBitmap(UINT obmId);

}  // namespace ui
