/*
 * Registers the Wine Tahoma files once per process and supplies the 8 pt form font.
 */
#include "skin/SkinFont.h"

#include <QFile>
#include <QFontDatabase>

namespace SkinFont {

void registerTahoma()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the loop, so files that are absent are never looked for again.
    registered = true;
    for (const char *path :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        const QString file = QString::fromLatin1(path);
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
}

QFont defaultFont()
{
    return QFont(QStringLiteral("Tahoma"), 8);
}

} // namespace SkinFont
