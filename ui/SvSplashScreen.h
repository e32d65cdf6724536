#pragma once

#include <QSplashScreen>

class QPixmap;

// The start-up picture; its pixels of exactly (70, 70, 70) are cut away, which rounds its corners.
class SvSplashScreen : public QSplashScreen
{
public:
    explicit SvSplashScreen(const QPixmap &pixmap);
    ~SvSplashScreen() override;
};
