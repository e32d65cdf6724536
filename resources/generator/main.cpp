// Draws every compiled-in image of the program: the dark skin's backgrounds, buttons, logos and
// device icons. Run by resources/generate.sh; usage: sv_artwork <output dir> <font dir>.

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Set once by main from the first argument; save() writes every image beneath it, so no image may
// be saved before main has read the arguments.
QString outputDir;
// Ends as the family of the second font file main loads; font() builds every face from it, so
// nothing with text may be drawn before main's font loop has run.
QString fontFamily;

const QColor orange(0xff, 0xaa, 0x00);
const QColor deepOrange(0xff, 0x90, 0x08);
// The splash ground: pixels left in exactly this colour lie outside the splash outline, and
// splash() keeps this colour out of the inside.
const QColor splashKey(70, 70, 70);

// Reports the reason on standard error and ends the program with status 1; used for a bad command
// line, a font file that does not load and an image that cannot be written.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "sv_artwork: %s\n", qPrintable(why));
    std::exit(1);
}

// The size is rounded to whole pixels, so scaled sizes lose their fraction: the superscript of a
// 44-pixel wordmark asks for 27.28 and gets 27.
QFont font(qreal pixels, bool bold)
{
    QFont f(fontFamily);
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// An RGB32 image cannot hold transparency, so without alpha a fully transparent ground (the
// default) becomes black and any other ground is used as given; the caption buttons rely on this
// to get an opaque ground that matches the strip they sit on.
QImage canvas(int w, int h, bool alpha, QColor ground = Qt::transparent)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? ground : (ground.alpha() == 0 ? QColor(Qt::black) : ground));
    return image;
}

// Paths are relative to the output directory, and their folders (main, settings, msg) are created
// first.
void save(const QImage &image, const QString &path, const char *format = "PNG")
{
    const QString file = outputDir + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(file).path());
    QImage out = image;
    // BMP output is converted to a three-bytes-per-pixel format before writing; every other format
    // is written from the image as drawn.
    if (qstrcmp(format, "BMP") == 0)
        out = image.convertToFormat(QImage::Format_RGB888);
    if (!out.save(file, format))
        fail(QStringLiteral("cannot write %1").arg(file));
}

// Draws `draw` in a 40 x 40 design space scaled into the image.
QImage icon(int w, int h, const std::function<void(QPainter &)> &draw)
{
    // The x and y scales differ when w and h do: a 19 × 18 icon scales by 0.475 across and 0.45
    // down, so the drawing is squashed slightly; the drawers get a painter with antialiasing on
    // and no pen or brush chosen.
    QImage image = canvas(w, h, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(w / 40.0, h / 40.0);
    draw(p);
    return image;
}

QLinearGradient vertical(qreal y0, qreal y1, const QColor &a, const QColor &b)
{
    // Only the y coordinates matter: the colour runs from a at y0 to b at y1 and is padded beyond
    // them, whatever the x.
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

QPainterPath roundedPath(const QRectF &r, qreal radius)
{
    // One radius for both axes, in the path's own units rather than as a share of the rectangle.
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath textPath(const QString &text, const QFont &f, QPointF baseline)
{
    // The outline of the text as a path, its baseline starting at baseline, so it can be filled
    // with a gradient and drawn again offset as a shadow.
    QPainterPath path;
    path.addText(baseline, f, text);
    return path;
}

// --- shared motifs -------------------------------------------------------------------------

void leaf(QPainter &p, const QRectF &box, qreal angle)
{
    // The leaf is designed in a 20 × 20 space centred on the origin; moving to the box centre,
    // then rotating by angle degrees, then scaling makes it turn about its own centre and fill the
    // box along its own axes. save and restore hand the caller back its transform, pen and brush.
    p.save();
    p.translate(box.center());
    p.rotate(angle);
    p.scale(box.width() / 20.0, box.height() / 20.0);
    QPainterPath shape;
    // The stem end is at (0, 10) and the tip at (0, -10); the two cubics mirror each other across
    // the vertical axis.
    shape.moveTo(0, 10);
    shape.cubicTo(-9, 4, -7, -7, 0, -10);
    shape.cubicTo(7, -7, 9, 4, 0, 10);
    QLinearGradient g(-6, -8, 6, 8);
    g.setColorAt(0, QColor(0x9c, 0xf0, 0x4a));
    g.setColorAt(1, QColor(0x1c, 0x8a, 0x1c));
    p.setPen(QPen(QColor(0x0e, 0x50, 0x0e), 0.8));
    p.setBrush(g);
    p.drawPath(shape);
    // A pale, partly transparent vein down the middle, with round ends.
    p.setPen(QPen(QColor(0xe8, 0xff, 0xd0, 200), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 8), QPointF(0, -7));
    p.restore();
}

void powerSymbol(QPainter &p, const QPointF &c, qreal r, const QColor &colour, qreal width)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock: starting
    // at 60 and sweeping 300 clockwise ends at 120, leaving a 60-degree gap at the top, where the
    // stroke from above the ring (1.25 r) to just short of the centre breaks through.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 60 * 16, -300 * 16);
    p.drawLine(QPointF(c.x(), c.y() - r * 1.25), QPointF(c.x(), c.y() - r * 0.05));
    p.restore();
}

// The product's emblem: an orange power button with a green leaf.
void emblem(QPainter &p, const QRectF &box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = box.width();
    // The inset uses the box width for both axes, so the emblem assumes a square box, as every
    // caller gives. The disc is pulled in more at the right (12%) and the top (8%), leaving the
    // top-right corner to the leaf: for a 26-wide box at (12, 15) the disc runs from (13.04,
    // 17.08) to (34.88, 39.96).
    const QRectF disc = box.adjusted(s * 0.04, s * 0.08, -s * 0.12, -s * 0.04);
    // Moving the gradient's centre up and left of the disc centre puts the highlight there.
    QRadialGradient g(disc.center() - QPointF(disc.width() * 0.2, disc.height() * 0.25),
                      disc.width() * 0.75);
    g.setColorAt(0, QColor(0xff, 0xd2, 0x5a));
    g.setColorAt(0.55, orange);
    g.setColorAt(1, QColor(0xc8, 0x5a, 0x00));
    // Outline and symbol strokes grow with the box but never go below 1 and 1.4 pixels, so small
    // emblems keep visible lines.
    p.setPen(QPen(QColor(0x7a, 0x36, 0x00), qMax<qreal>(1.0, s / 40)));
    p.setBrush(g);
    p.drawEllipse(disc);
    powerSymbol(p, disc.center() + QPointF(0, disc.height() * 0.04), disc.width() * 0.24, Qt::white,
                qMax<qreal>(1.4, s * 0.085));
    // The leaf box hangs from the box's top edge, starting 0.42 s left of its right edge, and is
    // tilted 38 degrees.
    leaf(p, QRectF(box.right() - s * 0.42, box.top(), s * 0.36, s * 0.42), 38);
    p.restore();
}

// "Solvane", white on the splash and the settings logo (with an orange "2"), orange as a
// window heading.
void wordmark(QPainter &p, QPointF baseline, qreal pixels, bool withTwo, bool heading = false)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = font(pixels, true);
    const QPainterPath word = textPath(QStringLiteral("Solvane"), f, baseline);
    const QRectF b = word.boundingRect();
    // The shadow is the same path moved one pixel right and down, drawn first so the word covers
    // all but its lower-right edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawPath(word.translated(1, 1));
    // Both fills take their gradient from the word's own bounding box, so they span the letters
    // whatever the size or position.
    if (heading)
        p.setBrush(vertical(b.top(), b.bottom(), QColor(0xff, 0xc4, 0x30), deepOrange));
    else
        p.setBrush(vertical(b.top(), b.bottom(), Qt::white, QColor(0xc4, 0xc4, 0xc4)));
    p.drawPath(word);
    // The "2" is a superscript at 62% of the size, set 0.08 × pixels right of the word with its
    // baseline half the size below the word's top: for the 44-pixel splash wordmark, a gap of 3.52
    // and a baseline 22 below the top.
    if (withTwo) {
        const QPainterPath two =
            textPath(QStringLiteral("2"), font(pixels * 0.62, true),
                     QPointF(b.right() + pixels * 0.08, b.top() + pixels * 0.5));
        p.setBrush(
            vertical(two.boundingRect().top(), two.boundingRect().bottom(), orange, deepOrange));
        p.drawPath(two);
    }
    p.restore();
}

void text(QPainter &p, const QRectF &r, const QString &s, const QFont &f, const QColor &c,
          int flags = Qt::AlignCenter)
{
    // Font and pen are changed only between save and restore; flags default to centring the text
    // in r.
    p.save();
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
    p.restore();
}

// Outline of a skinned window: grey edge on the rounded shape, radius 10 as the window's mask.
void windowFrame(QPainter &p, int w, int h)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x6a, 0x6a, 0x6a), 1));
    // Half-pixel offsets put the one-pixel line on pixel centres, and the one-pixel-smaller
    // rectangle keeps it inside the image.
    p.drawPath(roundedPath(QRectF(0.5, 0.5, w - 1, h - 1), 10));
    p.restore();
}

void orangeRule(QPainter &p, qreal x0, qreal x1, qreal y)
{
    // Two one-pixel rows at y and y + 1: an orange line that fades to transparent at both ends
    // over the first and last 15%, and a dark brown line under it. fillRect leaves the painter's
    // state alone, so no save is needed.
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0, QColor(0xff, 0x90, 0x08, 0));
    g.setColorAt(0.15, deepOrange);
    g.setColorAt(0.85, orange);
    g.setColorAt(1, QColor(0xff, 0xaa, 0x00, 0));
    p.fillRect(QRectF(x0, y, x1 - x0, 1), g);
    p.fillRect(QRectF(x0, y + 1, x1 - x0, 1), QColor(0x40, 0x20, 0x00));
}

// --- device icons, drawn in 40 x 40 -------------------------------------------------------

void drawMonitor(QPainter &p)
{
    // The device drawers set pen and brush without restoring them and draw from (0, 0) of whatever
    // transform they are given; the callers that keep using the painter afterwards, drawPcs and
    // drawGeneralPower, wrap them in save and restore.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(vertical(2, 30, QColor(0xe6, 0xe6, 0xe6), QColor(0x8a, 0x8a, 0x8a)));
    p.drawRoundedRect(QRectF(2, 3, 36, 26), 3, 3);
    QLinearGradient screen(6, 6, 30, 27);
    screen.setColorAt(0, QColor(0x4a, 0x8c, 0xe0));
    screen.setColorAt(1, QColor(0x0c, 0x24, 0x5a));
    p.setBrush(screen);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.8));
    p.drawRect(QRectF(5, 6, 30, 19));
    p.setPen(Qt::NoPen);
    // A translucent white quadrilateral over the left of the screen as glare.
    p.setBrush(QColor(255, 255, 255, 60));
    QPainterPath glare;
    glare.moveTo(5, 6);
    glare.lineTo(24, 6);
    glare.lineTo(13, 25);
    glare.lineTo(5, 25);
    p.drawPath(glare);
    p.setBrush(vertical(29, 37, QColor(0xb0, 0xb0, 0xb0), QColor(0x60, 0x60, 0x60)));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 0.8));
    p.drawRect(QRectF(17, 29, 6, 5));
    p.drawRoundedRect(QRectF(10, 33.5, 20, 4), 1.5, 1.5);
    // A small green dot at the bezel's lower right as the power light.
    p.setBrush(QColor(0x40, 0xff, 0x40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(32, 26, 2, 2));
}

void drawHardDisk(QPainter &p)
{
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.setBrush(vertical(3, 37, QColor(0xd8, 0xd8, 0xd8), QColor(0x7a, 0x7a, 0x7a)));
    p.drawRoundedRect(QRectF(4, 3, 32, 34), 3, 3);
    QRadialGradient platter(QPointF(17, 15), 16);
    platter.setColorAt(0, QColor(0xf4, 0xf4, 0xf8));
    platter.setColorAt(0.7, QColor(0x9a, 0x9c, 0xa8));
    platter.setColorAt(1, QColor(0x5a, 0x5c, 0x66));
    p.setBrush(platter);
    p.drawEllipse(QRectF(7, 5, 26, 26));
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawEllipse(QRectF(17.5, 15.5, 5, 5));
    // The arm is stroked twice, wide and dark, then narrower in orange on top, which gives the
    // orange arm a dark outline.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(31, 31), QPointF(22, 21));
    p.setPen(QPen(orange, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(31, 31), QPointF(23, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(QRectF(28.5, 28.5, 5, 5));
    // Four screws, one at each pairing of x and y: (7, 6), (7, 32), (31, 6) and (31, 32).
    for (const qreal x : {7.0, 31.0})
        for (const qreal y : {6.0, 32.0}) {
            p.setBrush(QColor(0x40, 0x40, 0x40));
            p.drawEllipse(QRectF(x, y, 2, 2));
        }
}

void drawCpu(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(0, 40, QColor(0xf0, 0xd0, 0x70), QColor(0xa0, 0x78, 0x20)));
    // Six pins per side at 9 + 4.4 i, the last at 31, so each row spans 9 to 33; the pins are
    // drawn before the package so it covers their inner ends.
    for (int i = 0; i < 6; ++i) {
        const qreal o = 9 + i * 4.4;
        p.drawRect(QRectF(o, 2, 2, 5));
        p.drawRect(QRectF(o, 33, 2, 5));
        p.drawRect(QRectF(2, o, 5, 2));
        p.drawRect(QRectF(33, o, 5, 2));
    }
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(vertical(6, 34, QColor(0x4a, 0x4a, 0x4a), QColor(0x1a, 0x1a, 0x1a)));
    p.drawRoundedRect(QRectF(6, 6, 28, 28), 2, 2);
    p.setBrush(vertical(12, 28, QColor(0xe0, 0xe0, 0xe0), QColor(0x90, 0x90, 0x90)));
    p.drawRect(QRectF(12, 12, 16, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    p.drawRect(QRectF(15, 15, 10, 10));
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRect(QRectF(15, 15, 10, 3));
}

void drawGraphics(QPainter &p)
{
    p.setPen(QPen(QColor(0x05, 0x30, 0x10), 1));
    p.setBrush(vertical(6, 30, QColor(0x2c, 0x8a, 0x3c), QColor(0x0c, 0x4a, 0x1c)));
    p.drawRoundedRect(QRectF(2, 7, 36, 24), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(30, 36, QColor(0xff, 0xd8, 0x60), QColor(0xc0, 0x90, 0x20)));
    // Seven contact fingers along the bottom edge, 3.6 apart from x = 8.
    for (int i = 0; i < 7; ++i)
        p.drawRect(QRectF(8 + i * 3.6, 31, 2.4, 5));
    p.setBrush(QColor(0x9a, 0x9a, 0x9a));
    p.drawRect(QRectF(2, 4, 3, 31));
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(vertical(9, 29, QColor(0x50, 0x50, 0x50), QColor(0x18, 0x18, 0x18)));
    p.drawEllipse(QRectF(14, 9, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb0, 0xb0, 0xb0));
    // Six blades, each the same path turned 60 degrees further about the fan centre (24, 19); save
    // and restore undo each turn before the next.
    for (int i = 0; i < 6; ++i) {
        p.save();
        p.translate(24, 19);
        p.rotate(i * 60);
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(3, -2, 7, -3, 8, 0);
        blade.cubicTo(6, 1, 3, 1, 0, 0);
        p.drawPath(blade);
        p.restore();
    }
    p.setBrush(orange);
    p.drawEllipse(QRectF(22, 17, 4, 4));
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawRect(QRectF(6, 12, 5, 4));
    p.drawRect(QRectF(6, 19, 5, 4));
}

void drawPlug(QPainter &p)
{
    // The cable is stroked twice, wide and dark then narrow and grey, to outline it; it is drawn
    // before the prongs and body so they cover its top end at (20, 26).
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 3.2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(20, 26);
    cable.cubicTo(20, 34, 10, 32, 6, 38);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.8));
    p.setBrush(vertical(0, 10, QColor(0xf8, 0xf8, 0xf8), QColor(0xa0, 0xa0, 0xa0)));
    p.drawRoundedRect(QRectF(13, 1, 4, 11), 1, 1);
    p.drawRoundedRect(QRectF(23, 1, 4, 11), 1, 1);
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(vertical(10, 28, QColor(0xff, 0xc4, 0x3a), QColor(0xc8, 0x60, 0x00)));
    QPainterPath body;
    body.moveTo(8, 10);
    body.lineTo(32, 10);
    body.lineTo(32, 18);
    body.cubicTo(32, 24, 27, 27, 23, 27);
    body.lineTo(17, 27);
    body.cubicTo(13, 27, 8, 24, 8, 18);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(QRectF(10, 11.5, 20, 3), 1.5, 1.5);
}

void drawClock(QPainter &p)
{
    p.setPen(QPen(QColor(0x50, 0x28, 0x00), 1));
    QLinearGradient rim(0, 0, 40, 40);
    rim.setColorAt(0, QColor(0xff, 0xd0, 0x60));
    rim.setColorAt(1, QColor(0xc0, 0x60, 0x00));
    p.setBrush(rim);
    p.drawEllipse(QRectF(2, 2, 36, 36));
    p.setBrush(vertical(5, 35, Qt::white, QColor(0xd8, 0xd8, 0xd8)));
    p.drawEllipse(QRectF(6, 6, 28, 28));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Twelve ticks 30 degrees apart; every third (12, 3, 6 and 9 o'clock) reaches in to 9.5 from
    // the centre instead of 11, so it is longer.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(20, 20);
        p.rotate(i * 30);
        p.drawLine(QPointF(0, -12), QPointF(0, i % 3 == 0 ? -9.5 : -11));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(20, 11));
    p.drawLine(QPointF(20, 20), QPointF(26, 23));
    p.setPen(QPen(QColor(0xd0, 0x30, 0x10), 1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 20), QPointF(13, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(18.5, 18.5, 3, 3));
}

void drawTree(QPainter &p)
{
    p.setPen(QPen(QColor(0x3a, 0x20, 0x08), 1));
    p.setBrush(vertical(30, 40, QColor(0xa0, 0x6a, 0x30), QColor(0x5a, 0x34, 0x10)));
    p.drawRect(QRectF(16.5, 30, 7, 9.5));
    QPainterPath crown;
    // Each tier is {apex y, base y, half width}: the middle one has its apex at (20, 8) and its
    // base from x = 7 to 33 at y = 23.
    const qreal tiers[][3] = {{1, 15, 9}, {8, 23, 13}, {15, 32, 17}};
    for (const auto &t : tiers) {
        crown.moveTo(20, t[0]);
        crown.lineTo(20 + t[2], t[1]);
        crown.lineTo(20 - t[2], t[1]);
        crown.closeSubpath();
    }
    // The tiers overlap; with winding fill, simplified() merges them into one outline, so the pen
    // traces the outside of the crown and not the edges inside it.
    crown.setFillRule(Qt::WindingFill);
    QLinearGradient g(8, 0, 32, 0);
    g.setColorAt(0, QColor(0x7c, 0xe0, 0x40));
    g.setColorAt(1, QColor(0x0c, 0x78, 0x10));
    p.setPen(QPen(QColor(0x04, 0x40, 0x04), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(crown.simplified());
}

void drawOil(QPainter &p)
{
    QPainterPath drop;
    drop.moveTo(20, 1);
    drop.cubicTo(24, 10, 35, 18, 35, 26);
    drop.cubicTo(35, 34, 28, 39, 20, 39);
    drop.cubicTo(12, 39, 5, 34, 5, 26);
    drop.cubicTo(5, 18, 16, 10, 20, 1);
    QRadialGradient g(QPointF(15, 22), 24);
    g.setColorAt(0, QColor(0x9c, 0xc4, 0xff));
    g.setColorAt(0.5, QColor(49, 106, 197));
    g.setColorAt(1, QColor(0x10, 0x28, 0x66));
    p.setPen(QPen(QColor(0x08, 0x18, 0x40), 1.2));
    p.setBrush(g);
    p.drawPath(drop);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // A highlight arc from 150 degrees sweeping 60 counter-clockwise, on the drop's left side.
    p.drawArc(QRectF(10, 18, 14, 16), 150 * 16, 60 * 16);
}

void drawBolt(QPainter &p)
{
    QPainterPath bolt;
    bolt.moveTo(24, 1);
    bolt.lineTo(7, 23);
    bolt.lineTo(18, 23);
    bolt.lineTo(13, 39);
    bolt.lineTo(33, 15);
    bolt.lineTo(22, 15);
    bolt.closeSubpath();
    QLinearGradient g(8, 0, 32, 40);
    g.setColorAt(0, QColor(0xff, 0xff, 0x80));
    g.setColorAt(0.5, QColor(206, 206, 0));
    g.setColorAt(1, QColor(0x90, 0x80, 0x00));
    // Miter joins keep the bolt's corners sharp.
    p.setPen(QPen(QColor(0x40, 0x38, 0x00), 1.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(g);
    p.drawPath(bolt);
}

void drawInfo(QPainter &p)
{
    QRadialGradient g(QPointF(15, 13), 24);
    g.setColorAt(0, QColor(0x9c, 0xd0, 0xff));
    g.setColorAt(0.6, QColor(0x47, 0xa0, 0xff));
    g.setColorAt(1, QColor(0x10, 0x50, 0xb0));
    p.setPen(QPen(QColor(0x08, 0x28, 0x60), 1.6));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 36, 36));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(16.5, 7.5, 7, 7));
    p.drawRoundedRect(QRectF(16.5, 17, 7, 16), 1.5, 1.5);
}

void drawTrophy(QPainter &p)
{
    QLinearGradient gold(6, 0, 34, 0);
    gold.setColorAt(0, QColor(0xc8, 0x8a, 0x10));
    gold.setColorAt(0.4, QColor(0xff, 0xe4, 0x70));
    gold.setColorAt(1, QColor(0xb0, 0x70, 0x00));
    p.setPen(QPen(QColor(0xe0, 0xa0, 0x20), 2.6));
    p.setBrush(Qt::NoBrush);
    // The handles are the left half of one ellipse and the right half of another, drawn before the
    // cup so the cup covers their inner ends.
    p.drawArc(QRectF(3, 5, 12, 14), 90 * 16, 180 * 16);
    p.drawArc(QRectF(25, 5, 12, 14), 90 * 16, -180 * 16);
    p.setPen(QPen(QColor(0x5a, 0x38, 0x00), 1));
    p.setBrush(gold);
    QPainterPath cup;
    cup.moveTo(8, 3);
    cup.lineTo(32, 3);
    cup.cubicTo(32, 18, 26, 24, 20, 24);
    cup.cubicTo(14, 24, 8, 18, 8, 3);
    p.drawPath(cup);
    p.drawRect(QRectF(17.5, 24, 5, 6));
    p.drawRoundedRect(QRectF(11, 30, 18, 7), 1.5, 1.5);
    // The "1" is centred in the 24 × 18 rectangle at the top of the cup.
    text(p, QRectF(8, 3, 24, 18), QStringLiteral("1"), font(13, true), QColor(0x70, 0x40, 0x00));
}

void drawPcs(QPainter &p)
{
    // Two monitors at 62% size, each 24.8 across; the second, moved by (14, 12), overlaps the
    // first and reaches (38.8, 36.8). save and restore keep the first transform from adding to the
    // second.
    for (const QPointF at : {QPointF(0, 0), QPointF(14, 12)}) {
        p.save();
        p.translate(at);
        p.scale(0.62, 0.62);
        drawMonitor(p);
        p.restore();
    }
}

void drawCoin(QPainter &p)
{
    QRadialGradient g(QPointF(14, 12), 30);
    g.setColorAt(0, QColor(0xff, 0xf0, 0xa0));
    g.setColorAt(0.6, QColor(0xf0, 0xb8, 0x20));
    g.setColorAt(1, QColor(0xa0, 0x68, 0x00));
    p.setPen(QPen(QColor(0x60, 0x3a, 0x00), 1.2));
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 36, 36));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xb0, 0x78, 0x00), 1.2));
    p.drawEllipse(QRectF(6, 6, 28, 28));
    text(p, QRectF(2, 2, 36, 36), QStringLiteral("$"), font(24, true), QColor(0x6a, 0x40, 0x00));
    leaf(p, QRectF(26, 24, 12, 14), 30);
}

void drawGeneralPower(QPainter &p)
{
    // A meter: dark dial with an orange scale and a bolt.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.4));
    p.setBrush(vertical(2, 38, QColor(0x4a, 0x4a, 0x4a), QColor(0x0a, 0x0a, 0x0a)));
    p.drawEllipse(QRectF(2, 2, 36, 36));
    QConicalGradient scale(QPointF(20, 20), 220);
    scale.setColorAt(0, QColor(0x30, 0xd0, 0x30));
    scale.setColorAt(0.35, QColor(0xff, 0xe0, 0x20));
    scale.setColorAt(0.7, deepOrange);
    p.setPen(QPen(QBrush(scale), 3.2, Qt::SolidLine, Qt::FlatCap));
    // From 220 degrees sweeping 260 clockwise ends at 320, leaving an 80-degree gap centred at the
    // bottom of the dial.
    p.drawArc(QRectF(7, 7, 26, 26), 220 * 16, -260 * 16);
    p.save();
    // Centre, halve, then shift by (-20, -17) in the halved units: the bolt's design point (20,
    // 17) lands on the dial centre, and its 40 × 40 space covers (10, 11.5) to (30, 31.5).
    p.translate(20, 20);
    p.scale(0.5, 0.5);
    p.translate(-20, -17);
    drawBolt(p);
    p.restore();
}

// --- caption buttons (no alpha: drawn over the ground they sit on) ------------------------

QImage captionButton(int w, int h, const QColor &ground, bool close, int glyph)
{
    // Opaque and filled with the ground first, so antialiased edges blend into the colour of the
    // strip the button sits on.
    QImage image = canvas(w, h, false, ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The face starts 3.5 above the image and ends at h - 0.5, so its top corners are cut off and
    // only the bottom corners show rounded.
    const QRectF face(0.5, -3.5, w - 1, h + 3);
    if (close)
        p.setBrush(vertical(0, h, QColor(0xe0, 0x50, 0x30), QColor(0x90, 0x18, 0x08)));
    else
        p.setBrush(vertical(0, h, QColor(0x70, 0x70, 0x70), QColor(0x28, 0x28, 0x28)));
    p.setPen(QPen(close ? QColor(0x40, 0x08, 0x00) : QColor(0x10, 0x10, 0x10), 1));
    p.drawRoundedRect(face, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRect(QRectF(2, 0, w - 4, h * 0.4));
    // Half a pixel above the middle. A close button draws a cross of half-size g, another with
    // glyph > 0 a bar g below the centre, glyph 0 a small thin-lined rectangle; buttons taller
    // than 10 get 2-pixel strokes. For the 23 × 9 close button with glyph 4, c is (11.5, 4) and
    // the cross runs from (9.5, 2) to (13.5, 6).
    const QPointF c(w / 2.0, h / 2.0 - 0.5);
    const qreal g = glyph / 2.0;
    p.setPen(QPen(Qt::white, h > 10 ? 2.0 : 1.3, Qt::SolidLine, Qt::RoundCap));
    if (close) {
        p.drawLine(c + QPointF(-g, -g), c + QPointF(g, g));
        p.drawLine(c + QPointF(-g, g), c + QPointF(g, -g));
    } else if (glyph > 0) {
        p.drawLine(c + QPointF(-g, g), c + QPointF(g, g));
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(QRectF(c.x() - 2.5, c.y() - 2, 5, 4));
    }
    return image;
}

// --- backgrounds -------------------------------------------------------------------------

const QColor mainStrip(0x26, 0x26, 0x26);

QImage mainBackground()
{
    const int w = 131, h = 170;
    QImage image = canvas(w, h, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = roundedPath(QRectF(0, 0, w, h), 10);
    // Clipping to the rounded shape leaves the corners transparent; clipping is switched off
    // before the frame so its antialiased outline is not cut.
    p.setClipPath(shape);
    p.fillRect(image.rect(), vertical(0, h, QColor(0x1c, 0x1c, 0x1c), Qt::black));
    // The 11-pixel title strip uses mainStrip, the same ground the main window's caption buttons
    // are drawn on.
    p.fillRect(QRect(0, 0, w, 11), mainStrip);
    p.fillRect(QRect(0, 11, w, 1), QColor(0x44, 0x44, 0x44));
    text(p, QRectF(9, 0, 60, 11), QStringLiteral("Solvane 2"), font(8, true),
         QColor(0x9a, 0x9a, 0x9a), Qt::AlignLeft | Qt::AlignVCenter);
    emblem(p, QRectF(12, 15, 26, 26));
    wordmark(p, QPointF(42, 36), 19, false, true);
    orangeRule(p, 10, 121, 63);
    p.setBrush(vertical(66, 140, QColor(0x03, 0x22, 0x39), QColor(0x01, 0x10, 0x1c)));
    p.setPen(QPen(QColor(0xff, 0xaa, 0x00, 160), 1));
    p.drawRoundedRect(QRectF(4.5, 66.5, 122, 73), 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    // Dividers at half-pixel y, so each one-pixel line stays in a single row.
    p.drawLine(QPointF(8, 89.5), QPointF(123, 89.5));
    p.drawLine(QPointF(8, 114.5), QPointF(123, 114.5));
    p.fillRect(QRect(8, 144, 115, 1), QColor(0x33, 0x33, 0x33));
    // A cog beside the Settings link.
    p.save();
    p.translate(60, 156.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x8a, 0x8a));
    // rotate accumulates across the loop, so the eight teeth land 45 degrees apart and the last
    // turn brings the total to 360.
    for (int i = 0; i < 8; ++i) {
        p.rotate(45);
        p.drawRect(QRectF(-1, -5.5, 2, 3));
    }
    // The body, of radius 3.8, covers the teeth's inner ends, which stop 2.5 from the centre; the
    // black hole is drawn last.
    p.drawEllipse(QRectF(-3.8, -3.8, 7.6, 7.6));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(-1.6, -1.6, 3.2, 3.2));
    p.restore();
    p.setClipping(false);
    windowFrame(p, w, h);
    return image;
}

QImage messageBackground()
{
    // A 40-pixel header with the orange rule under it, emblem, heading and caption, then a
    // separator at y = 108; clipped and framed like the main background.
    const int w = 394, h = 145;
    QImage image = canvas(w, h, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedPath(QRectF(0, 0, w, h), 10));
    p.fillRect(image.rect(), vertical(40, h, QColor(0x0c, 0x0c, 0x0c), QColor(0x1c, 0x1c, 0x1c)));
    p.fillRect(QRect(0, 0, w, 40),
               vertical(0, 40, QColor(0x46, 0x46, 0x46), QColor(0x16, 0x16, 0x16)));
    orangeRule(p, 0, w, 40);
    emblem(p, QRectF(10, 6, 28, 28));
    wordmark(p, QPointF(44, 29), 20, false, true);
    text(p, QRectF(128, 8, 120, 26), QStringLiteral("Message"), font(15, false),
         QColor(0xd8, 0xd8, 0xd8), Qt::AlignLeft | Qt::AlignVCenter);
    p.fillRect(QRect(12, 108, w - 24, 1), QColor(0x38, 0x38, 0x38));
    p.setClipping(false);
    windowFrame(p, w, h);
    return image;
}

QImage settingsBackground()
{
    // A 66-pixel header ended by the orange rule and a footer from y = 384 topped by a one-pixel
    // separator, on the same clip-then-frame pattern.
    const int w = 362, h = 429;
    QImage image = canvas(w, h, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedPath(QRectF(0, 0, w, h), 10));
    p.fillRect(image.rect(), Qt::black);
    p.fillRect(QRect(0, 0, w, 66),
               vertical(0, 66, QColor(0x3c, 0x3c, 0x3c), QColor(0x0c, 0x0c, 0x0c)));
    orangeRule(p, 0, w, 66);
    p.fillRect(QRect(0, 384, w, h - 384),
               vertical(384, h, QColor(0x10, 0x10, 0x10), QColor(0x2a, 0x2a, 0x2a)));
    p.fillRect(QRect(10, 384, w - 20, 1), QColor(0x3a, 0x3a, 0x3a));
    p.setClipping(false);
    windowFrame(p, w, h);
    return image;
}

QImage splash()
{
    const int w = 273, h = 223;
    QImage image = canvas(w, h, false, splashKey);
    // The outline is drawn without antialiasing: the splash screen cuts away exactly the key
    // colour, so an edge blended towards it would leave a grey fringe.
    const QPainterPath shape = roundedPath(QRectF(0, 0, w, h), 14);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        // The grey outline, then the gradient body one pixel inside it, both aliased, so every
        // pixel is either exactly the key or clearly not.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9a, 0x9a, 0x9a));
        p.drawPath(shape);
        p.setBrush(vertical(0, h, QColor(0x34, 0x34, 0x34), Qt::black));
        p.drawPath(roundedPath(QRectF(1, 1, w - 2, h - 2), 13));
    }
    // A mask taken before anything antialiased is drawn: 0 where the pixel still has the key
    // colour, 1 elsewhere. The final pass counts as inside each mask pixel that does not read back
    // as black, and moves any of those that came out exactly the key colour one blue step, to (70,
    // 70, 71), so the cut-out keeps them.
    QImage inside(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            inside.setPixel(x, y, image.pixel(x, y) == splashKey.rgb() ? 0 : 1);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Antialiased drawing from here on, clipped 2 pixels inside the outline so the rim stays
        // as drawn.
        p.setClipPath(roundedPath(QRectF(2, 2, w - 4, h - 4), 12));
        QRadialGradient glow(QPointF(w / 2.0, 70), 90);
        glow.setColorAt(0, QColor(0xff, 0xaa, 0x00, 70));
        glow.setColorAt(1, QColor(0xff, 0xaa, 0x00, 0));
        p.fillRect(image.rect(), glow);
        emblem(p, QRectF(w / 2.0 - 34, 18, 68, 68));
        QFont big = font(44, true);
        // The word is measured in the same font the wordmark uses and started 8 pixels left of
        // centre; the superscript "2" then extends to its right.
        const qreal wordWidth = QFontMetricsF(big).horizontalAdvance(QStringLiteral("Solvane"));
        wordmark(p, QPointF((w - wordWidth) / 2.0 - 8, 138), 44, true);
        text(p, QRectF(0, 146, w, 16), QStringLiteral("Fight global warming from your desktop"),
             font(11, false), QColor(0xd0, 0xd0, 0xd0));
        orangeRule(p, 30, w - 30, 172);
        text(p, QRectF(16, 186, 120, 20), QStringLiteral("Loading..."), font(11, false), orange,
             Qt::AlignLeft | Qt::AlignVCenter);
        text(p, QRectF(w - 136, 186, 120, 20), QStringLiteral("Version 2"), font(10, false),
             QColor(0x84, 0x84, 0x84), Qt::AlignRight | Qt::AlignVCenter);
    }
    // No pixel inside the outline may have the key colour.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside.pixel(x, y) != QColor(0, 0, 0).rgb() && image.pixel(x, y) == splashKey.rgb())
                image.setPixel(x, y, QColor(70, 70, 71).rgb());
    return image;
}

QImage solvaneLabel()
{
    QImage image = canvas(203, 58, true);
    QPainter p(&image);
    // No antialiasing hint is set on this painter; emblem and wordmark set it themselves and
    // restore the state afterwards.
    emblem(p, QRectF(6, 4, 40, 40));
    wordmark(p, QPointF(52, 38), 34, true);
    return image;
}

QImage smallLogo()
{
    QImage image = canvas(84, 42, true);
    QPainter p(&image);
    emblem(p, QRectF(2, 10, 20, 20));
    // Antialiasing is set again here because emblem restores the painter's earlier state; the word
    // is flat grey, with no shadow.
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath word = textPath(QStringLiteral("Solvane"), font(14, true), QPointF(25, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawPath(word);
    return image;
}

QImage optionsStrip()
{
    QImage image = canvas(309, 8, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5a, 0x5a, 0x5a), 1));
    p.setBrush(vertical(1, 7, QColor(0x10, 0x10, 0x10), QColor(0x3a, 0x3a, 0x3a)));
    // Half-pixel offsets keep the one-pixel border on pixel centres; the fill below runs green,
    // yellow, then orange across the full width.
    p.drawRoundedRect(QRectF(0.5, 1.5, 308, 5), 2.5, 2.5);
    QLinearGradient fill(0, 0, 309, 0);
    fill.setColorAt(0, QColor(0x30, 0xc0, 0x30));
    fill.setColorAt(0.5, QColor(0xff, 0xd0, 0x20));
    fill.setColorAt(1, deepOrange);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 3, 305, 2), 1, 1);
    return image;
}

QImage trayIcon()
{
    QImage image = canvas(48, 48, true);
    QPainter p(&image);
    // The emblem fills the 48 × 48 icon but for a one-pixel margin.
    emblem(p, QRectF(1, 1, 46, 46));
    return image;
}

QImage minimiseBmp()
{
    QImage image = canvas(11, 11, false, QColor(0xd4, 0xd0, 0xc8));
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // Without antialiasing an integer rectangle of width 10 is outlined over 11 pixels, so the
    // border runs along every edge of the 11 × 11 image.
    p.drawRect(0, 0, 10, 10);
    p.fillRect(QRect(2, 7, 6, 2), Qt::black);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The application comes first: loading fonts and rendering text need it, and it takes its own
    // options out of argc and argv before the argument count is checked.
    QGuiApplication app(argc, argv);
    if (argc != 3)
        fail(QStringLiteral("usage: sv_artwork <output dir> <font dir>"));
    outputDir = QString::fromLocal8Bit(argv[1]);
    const QString fonts = QString::fromLocal8Bit(argv[2]);
    // Both font files must load or the program ends; fontFamily keeps the family of the second,
    // and bold text comes from font()'s setBold.
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const int id =
            QFontDatabase::addApplicationFont(fonts + QLatin1Char('/') + QLatin1String(file));
        if (id < 0)
            fail(QStringLiteral("cannot load %1/%2 (install fonts-wine)").arg(fonts, file));
        fontFamily = QFontDatabase::applicationFontFamilies(id).value(0);
    }

    // Each image has a fixed size and path under the output directory; the device drawers are
    // reused at several sizes, the monitor for example at 40 × 39 and 30 × 30.
    save(splash(), QStringLiteral("splashscreen.png"));
    save(trayIcon(), QStringLiteral("solvane_small.png"));
    save(mainBackground(), QStringLiteral("main/background.png"));
    // The main window's caption buttons are 9 pixels high on mainStrip: the close button with a
    // 4-pixel cross, the open button with the rectangle glyph (0), the minimise button with a
    // 5-pixel bar.
    save(captionButton(23, 9, mainStrip, true, 4), QStringLiteral("main/closebutton.png"));
    save(icon(19, 18, drawTree), QStringLiteral("main/treeresource.png"));
    save(icon(19, 19, drawOil), QStringLiteral("main/oilresource.png"));
    save(icon(19, 18, drawBolt), QStringLiteral("main/powerresource.png"));
    save(captionButton(14, 9, mainStrip, false, 0), QStringLiteral("main/openbutton.png"));
    save(captionButton(13, 9, mainStrip, false, 5), QStringLiteral("main/minimisebutton.png"));
    // The only image written as BMP rather than PNG.
    save(minimiseBmp(), QStringLiteral("main/minimise.bmp"), "BMP");

    save(settingsBackground(), QStringLiteral("settings/background.png"));
    save(optionsStrip(), QStringLiteral("settings/options-background.png"));
    save(icon(50, 50, drawGeneralPower), QStringLiteral("settings/general-power.png"));
    save(icon(19, 19, drawInfo), QStringLiteral("settings/info.png"));
    // The settings buttons sit on black and are 16 high, so they get 2-pixel strokes.
    save(captionButton(42, 16, Qt::black, true, 7), QStringLiteral("settings/closebutton.png"));
    save(captionButton(24, 16, Qt::black, false, 8), QStringLiteral("settings/minimizebutton.png"));
    save(smallLogo(), QStringLiteral("settings/SmallLogo.png"));
    save(solvaneLabel(), QStringLiteral("settings/SolvaneLabel.png"));
    save(icon(40, 39, drawMonitor), QStringLiteral("settings/monitor.png"));
    save(icon(40, 39, drawHardDisk), QStringLiteral("settings/harddisk.png"));
    save(icon(40, 39, drawCpu), QStringLiteral("settings/cpu.png"));
    save(icon(40, 39, drawGraphics), QStringLiteral("settings/graphics.png"));
    save(icon(39, 39, drawPlug), QStringLiteral("settings/other.png"));
    save(icon(30, 30, drawMonitor), QStringLiteral("settings/advanced-monitor.png"));
    save(icon(30, 30, drawHardDisk), QStringLiteral("settings/advanced-harddrive.png"));
    save(icon(30, 30, drawPlug), QStringLiteral("settings/advanced-plug.png"));
    save(icon(30, 29, drawClock), QStringLiteral("settings/advanced-clock.png"));
    save(icon(32, 32, drawTrophy), QStringLiteral("settings/account-ranking.png"));
    save(icon(32, 32, drawPcs), QStringLiteral("settings/account-pcs.png"));
    save(icon(42, 42, drawCoin), QStringLiteral("settings/account-dollars.png"));

    save(messageBackground(), QStringLiteral("msg/background.png"));
    return 0;
}
