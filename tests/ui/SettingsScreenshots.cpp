// Draws the settings window with the engine's values, one picture per tab:
//   sv_settings_screenshots <output dir>
// The tab widget sits in an overlay window of its own, so each picture is the window's grab
// with the overlay's grab laid over it where the overlay stands, each clipped to its mask and
// drawn at its own opacity, as the screen shows them.

#include "tests/support/ProgramLook.h"

#include "engine/SvEngine.h"
#include "resources/SvResources.h"
#include "ui/SettingsDlg.h"
#include "winapi/sim.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QImage compose(QWidget &window, QWidget &overlay)
{
    QCoreApplication::processEvents();
    QImage out(window.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.save();
    p.setClipRegion(window.mask());
    p.setOpacity(window.windowOpacity());
    p.drawPixmap(0, 0, window.grab());
    p.restore();
    const QPoint at = overlay.pos() - window.pos();
    p.translate(at);
    p.setClipRegion(overlay.mask());
    p.setOpacity(overlay.windowOpacity());
    p.drawPixmap(0, 0, overlay.grab());
    p.end();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The engine reads and writes its files under a throw-away home, on the simulated machine.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (argc != 2 || !home.isValid()) {
        std::fprintf(stderr, "usage: sv_settings_screenshots <output dir>\n");
        return 2;
    }
    SvResources images;
    useProgramLook();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    // A desktop PC: one 17-inch monitor, two disks, a graphics card, a dual-core processor.
    sim::enable();
    sim::setMonitors({{340, 270}});
    sim::setDrive(0, true);
    sim::setDrive(1, true);
    sim::setDisplayDevices({QStringLiteral("NVIDIA GeForce 8600 GT")});
    sim::setCpuBrand("Intel(R) Core(TM)2 Duo CPU     E6750  @ 2.66GHz");
    SvEngine engine;
    if (!engine.initialise()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    // Savings as after some weeks of use, and a never-shut-down rule.
    engine.setPowerSaved(27.8125);
    engine.setTreesSaved(engine.getPowerSaved() * 0.053);
    engine.setOilSaved(engine.getPowerSaved() * 0.48);
    engine.setNoShutdownIfList({"backup.exe", "render.exe"});
    engine.setAccountRank(12);
    engine.setAccountPCCount(3);
    engine.setAccountPower(1234.5);

    QWidget mainWindow;
    SettingsDlg settings(&mainWindow);
    if (!settings.init(&engine)) {
        std::fprintf(stderr, "the settings window did not start\n");
        return 1;
    }
    QTabWidget *tabs = settings.findChild<QTabWidget *>(QStringLiteral("mainTab"));
    const char *names[] = {"general", "mypower", "advanced", "myaccount"};
    bool ok = true;
    for (int tab = 0; tab < 4; ++tab) {
        settings.setTabIndex(tab);
        settings.showCentered();
        const QImage shot = compose(settings, *tabs->parentWidget());
        ok &= shot.save(dir + QStringLiteral("/settingsdlg-%1.png").arg(QLatin1String(names[tab])));
    }
    settings.hide();
    return ok ? 0 : 1;
}
