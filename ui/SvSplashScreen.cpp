/*
 * A splash screen whose visible shape is its picture minus the pixels of one exact colour.
 */
#include "ui/SvSplashScreen.h"

#include <QBitmap>
#include <QColor>
#include <QPixmap>

SvSplashScreen::SvSplashScreen(const QPixmap &pixmap) : QSplashScreen(pixmap)
{
    setMask(pixmap.createMaskFromColor(QColor(70, 70, 70, 255), Qt::MaskInColor));
}

SvSplashScreen::~SvSplashScreen() = default;
