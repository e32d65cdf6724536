/*
 * Gives the process the program's look: the Windows style, plus Tahoma registered before it
 * becomes the default font.
 */
#include "ProgramLook.h"

#include "skin/SkinFont.h"

#include <QApplication>
#include <QStyleFactory>

void useProgramLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    SkinFont::registerTahoma();
    QApplication::setFont(SkinFont::defaultFont());
}
