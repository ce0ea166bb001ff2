/*
 * Maps each module's instance handle to a resource prefix and loads bitmaps through it.
 * RegisterBitmapResources must run before LoadBitmap can find anything for that module; the map
 * has its own lock, which is released before a pixmap is loaded. System bitmaps bypass the map and
 * come from the application style.
 */
#include "platform/ui/qt/BitmapResources.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

#include <map>
#include <mutex>

#include "platform/win32/Gdi.h"

namespace ui {
namespace {

std::mutex& PrefixLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HINSTANCE, QString>& Prefixes()
{
    // Never deleted, so the map outlives the destruction of statics.
    static auto* prefixes = new std::map<HINSTANCE, QString>;
    return *prefixes;
}

}  // namespace

void RegisterBitmapResources(HINSTANCE instance, const QString& qtResourcePrefix)
{
    QString prefix = qtResourcePrefix;
    // ":/icons/" is stored as "icons", because LoadBitmap adds the ":/" and the slash itself.
    while (prefix.startsWith(':') || prefix.startsWith('/'))
        prefix.remove(0, 1);
    while (prefix.endsWith('/'))
        prefix.chop(1);
    std::lock_guard<std::mutex> guard(PrefixLock());
    Prefixes()[instance] = prefix;
}

void UnregisterBitmapResources(HINSTANCE instance)
{
    std::lock_guard<std::mutex> guard(PrefixLock());
    Prefixes().erase(instance);
}

QPixmap LoadBitmap(HINSTANCE instance, UINT id)
{
    QString prefix;
    {
        std::lock_guard<std::mutex> guard(PrefixLock());
        auto it = Prefixes().find(instance);
        if (it == Prefixes().end())
            return QPixmap();
        prefix = it->second;
    }
    // Prefix "icons" and id 101 try ":/icons/101.png" first, then ":/icons/101.bmp"; the png wins
    // when both exist.
    for (const char* suffix : {".png", ".bmp"}) {
        const QString path = QStringLiteral(":/%1/%2%3").arg(prefix).arg(id).arg(QLatin1String(suffix));
        if (QFile::exists(path))
            return QPixmap(path);
    }
    return QPixmap();
}

QPixmap LoadSystemBitmap(UINT obmId)
{
    QStyle::StandardPixmap which;
    switch (obmId) {
    case OBM_UPARROW: which = QStyle::SP_ArrowUp; break;
    case OBM_DNARROW: which = QStyle::SP_ArrowDown; break;
    case OBM_LFARROW: which = QStyle::SP_ArrowLeft; break;
    case OBM_RGARROW: which = QStyle::SP_ArrowRight; break;
    case OBM_CHECK: which = QStyle::SP_DialogApplyButton; break;
    case OBM_CLOSE: which = QStyle::SP_TitleBarCloseButton; break;
    default: return QPixmap();
    }
    return QApplication::style()->standardIcon(which).pixmap(16, 16);
}

}  // namespace ui
