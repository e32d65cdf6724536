// Writes the README's pictures of the skinned dialogs and the splash screen:
//   sv_screenshots <output dir>
// QWidget::grab ignores a window's mask, so each grab is clipped to the mask (transparent
// outside), which is what the screen shows.

#include "tests/support/ProgramLook.h"

#include "resources/SvResources.h"
#include "skin/ConfirmationDialog.h"
#include "skin/mbox.h"

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QPainter>

#include <cstdio>

namespace {

bool saveMasked(QWidget &window, const QRegion &mask, const QString &file)
{
    window.show();
    QCoreApplication::processEvents();
    const QPixmap grabbed = window.grab();
    QImage out(grabbed.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setClipRegion(mask);
    p.drawPixmap(0, 0, grabbed);
    p.end();
    window.hide();
    return out.save(file);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sv_screenshots <output dir>\n");
        return 2;
    }
    SvResources images;
    useProgramLook();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    bool ok = true;
    mbox box(nullptr, "Login failed: wrong user name or password.");
    ok &= saveMasked(box, box.mask(), dir + QStringLiteral("/mbox.png"));
    ConfirmationDialog confirm(nullptr, "Are you sure you want to terminate the application?");
    ok &= saveMasked(confirm, confirm.mask(), dir + QStringLiteral("/confirmation.png"));

    // The splash screen cuts away its key colour (70, 70, 70), as the start-up does.
    const QPixmap splash(QStringLiteral(":/new/prefix1/splashscreen.png"));
    const QBitmap cut = splash.createMaskFromColor(QColor(70, 70, 70), Qt::MaskInColor);
    QImage out(splash.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setClipRegion(QRegion(cut));
    p.drawPixmap(0, 0, splash);
    p.end();
    ok &= out.save(dir + QStringLiteral("/splash.png"));
    return ok ? 0 : 1;
}
