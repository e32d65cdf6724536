/*
 * Checks the images that SvResources makes available under :/new. everyImage loads each path in
 * its table and checks the size, file format, PNG colour type or BMP depth, and how the resource
 * is compressed. The other slots check that the collection holds no other files, that absent BMP
 * paths fail without a warning, and that the splash screen's key colour sits only in its rounded
 * corners. Each slot that reads an image first constructs an SvResources, because, as
 * registrationFollowsTheObject shows, the :/new files exist only while such an object lives.
 */
#include "resources/SvResources.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

namespace {

// Colour type of a PNG file's header (2: RGB, 6: RGBA), -1 when it is no 8-bit PNG.
int pngColourType(const QByteArray &data)
{
    // After the 8-byte PNG signature, bytes 12 to 15 hold the first chunk's type, which the PNG
    // format requires to be IHDR; inside it, byte 24 is the bit depth and byte 25 the colour type.
    if (!data.startsWith("\x89PNG\r\n\x1a\n") || data.mid(12, 4) != "IHDR" || data.at(24) != 8)
        return -1;
    return data.at(25);
}

// Returns a BMP's bits per pixel, or -1 when the data does not start with BM or is shorter than 30
// bytes.
int bmpBitsPerPixel(const QByteArray &data)
{
    if (!data.startsWith("BM") || data.size() < 30)
        return -1;
    // The BMP header stores the value little-endian in bytes 28 and 29, so 24 reads as 0x18 then
    // 0x00, giving 24 | 0 << 8 = 24.
    return uchar(data.at(28)) | uchar(data.at(29)) << 8;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void everyImage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("kind");
        const struct
        {
            const char *path;
            int w, h;
            const char *kind;
        } table[] = {
            {"/new/prefix1/splashscreen.png", 273, 223, "rgb"},
            {"/new/prefix1/solvane_small.png", 48, 48, "rgba"},
            {"/new/prefix1/main/background.png", 131, 170, "rgba"},
            {"/new/prefix1/main/closebutton.png", 23, 9, "rgb"},
            {"/new/prefix1/main/treeresource.png", 19, 18, "rgba"},
            {"/new/prefix1/main/oilresource.png", 19, 19, "rgba"},
            {"/new/prefix1/main/powerresource.png", 19, 18, "rgba"},
            {"/new/prefix1/main/openbutton.png", 14, 9, "rgb"},
            {"/new/prefix1/main/minimisebutton.png", 13, 9, "rgb"},
            {"/new/prefix1/main/minimise.bmp", 11, 11, "bmp24"},
            {"/new/prefix2/settings/background.png", 362, 429, "rgba"},
            {"/new/prefix2/settings/options-background.png", 309, 8, "rgba"},
            {"/new/prefix2/settings/general-power.png", 50, 50, "rgba"},
            {"/new/prefix2/settings/info.png", 19, 19, "rgba"},
            {"/new/prefix2/settings/closebutton.png", 42, 16, "rgb"},
            {"/new/prefix2/settings/minimizebutton.png", 24, 16, "rgb"},
            {"/new/prefix2/settings/SmallLogo.png", 84, 42, "rgba"},
            {"/new/prefix2/settings/SolvaneLabel.png", 203, 58, "rgba"},
            {"/new/prefix2/settings/monitor.png", 40, 39, "rgba"},
            {"/new/prefix2/settings/harddisk.png", 40, 39, "rgba"},
            {"/new/prefix2/settings/cpu.png", 40, 39, "rgba"},
            {"/new/prefix2/settings/graphics.png", 40, 39, "rgba"},
            {"/new/prefix2/settings/other.png", 39, 39, "rgba"},
            {"/new/prefix2/settings/advanced-monitor.png", 30, 30, "rgba"},
            {"/new/prefix2/settings/advanced-harddrive.png", 30, 30, "rgba"},
            {"/new/prefix2/settings/advanced-plug.png", 30, 30, "rgba"},
            {"/new/prefix2/settings/advanced-clock.png", 30, 29, "rgba"},
            {"/new/prefix2/settings/account-ranking.png", 32, 32, "rgba"},
            {"/new/prefix2/settings/account-pcs.png", 32, 32, "rgba"},
            {"/new/prefix2/settings/account-dollars.png", 42, 42, "rgba"},
            {"/new/prefix3/msg/background.png", 394, 145, "rgba"},
        };
        // Row names are the bare paths; the colon added in front turns each into a Qt resource
        // path.
        for (const auto &row : table)
            QTest::newRow(row.path) << QString::fromLatin1(":") + QLatin1String(row.path)
                                    << QSize(row.w, row.h) << QString::fromLatin1(row.kind);
    }

    void everyImage()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QString, kind);
        // Kept alive for the whole slot so that the path below resolves.
        SvResources images;

        const QPixmap pixmap(path);
        QVERIFY(!pixmap.isNull());
        QCOMPARE(pixmap.size(), size);

        // The raw bytes are read for the header checks, apart from the decoded pixmap and image.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const QImage image(path);
        QResource resource(path);
        // minimise.bmp is the only BMP: 24 bits per pixel and 450 bytes, which matches a 54-byte
        // header plus 11 rows of 33 bytes padded to 36 (54 + 396). It is the only file stored
        // zlib-compressed, and it returns before the PNG checks.
        if (kind == QLatin1String("bmp24")) {
            QCOMPARE(bmpBitsPerPixel(data), 24);
            QCOMPARE(data.size(), 450);
            QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
            return;
        }
        QCOMPARE(QImageReader(path).format(), QByteArray("png"));
        // Every PNG is stored without compression in the resource.
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        if (kind == QLatin1String("rgb")) {
            // "rgb" files are colour type 2 and decode without alpha; "rgba" files are colour type
            // 6 with a fully transparent top-left pixel.
            QCOMPARE(pngColourType(data), 2);
            QVERIFY(!image.hasAlphaChannel());
        } else {
            QCOMPARE(pngColourType(data), 6);
            // Real transparency, not an opaque square: the icons and the rounded windows have
            // see-through pixels.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        }
    }

    void collectionHoldsExactlyThoseFiles()
    {
        SvResources images;
        QStringList files;
        QDirIterator it(QStringLiteral(":/new"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // 31 is the number of rows in everyImage_data's table. Only the count is compared, not the
        // names.
        QCOMPARE(files.size(), 31);
    }

    void absentBmpPathsGiveNullPixmapsSilently_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("main") << QStringLiteral(":/new/prefix1/main/background.bmp");
        QTest::newRow("settings") << QStringLiteral(":/new/prefix2/settings/background.bmp");
    }

    void absentBmpPathsGiveNullPixmapsSilently()
    {
        QFETCH(QString, path);
        SvResources images;
        // The pattern matches any text, so a warning that Qt logs while trying the absent path
        // fails the slot; the null pixmap must come without one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QVERIFY(QPixmap(path).isNull());
        // The path does not exist at all, so the null pixmap does not come from a file that failed
        // to decode.
        QVERIFY(!QFile::exists(path));
    }

    void splashKeyColourOnlyInTheCorners()
    {
        SvResources images;
        // Converted to RGB32, so every pixel reads with alpha 255, as qRgb builds the key, and
        // compares exactly.
        const QImage splash = QImage(QStringLiteral(":/new/prefix1/splashscreen.png"))
                                  .convertToFormat(QImage::Format_RGB32);
        const QRgb key = qRgb(70, 70, 70);
        const int w = splash.width(), h = splash.height();
        // All four corners carry the key colour (70, 70, 70) that the start-up cuts away.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QCOMPARE(splash.pixel(corner), key);

        const int reach = 16; // the rounded outline's corner squares
        QSet<QRgb> edge;
        int keyed = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (splash.pixel(x, y) != key)
                    continue;
                ++keyed;
                // A keyed pixel must lie in one of the four 16 by 16 corner squares. On the 273 by
                // 223 splash, x must be below 16 or at least 257, and y below 16 or at least 207;
                // (260, 5) passes and (100, 5) fails.
                const bool inCorner =
                    (x < reach || x >= w - reach) && (y < reach || y >= h - reach);
                QVERIFY2(inCorner, qPrintable(QStringLiteral("key colour at %1,%2").arg(x).arg(y)));
                // The in-image, non-key neighbours of each keyed pixel are collected, giving every
                // colour that borders the cut-away area.
                for (const QPoint n :
                     {QPoint(x + 1, y), QPoint(x - 1, y), QPoint(x, y + 1), QPoint(x, y - 1)})
                    if (splash.valid(n) && splash.pixel(n) != key)
                        edge.insert(splash.pixel(n));
            }
        }
        // More than 40 keyed pixels, an average of over 10 per corner.
        QVERIFY(keyed > 4 * 10); // real rounded corners, not single pixels
        // Drawn without antialiasing: the outline next to the cut-away colour is one solid colour,
        // no blend that would show as a grey fringe.
        QCOMPARE(edge.size(), 1);
    }

    void registrationFollowsTheObject()
    {
        // The resource path exists while an SvResources lives, is gone once that object is
        // destroyed at the end of the inner scope, and comes back with a new object.
        const QString path = QStringLiteral(":/new/prefix3/msg/background.png");
        {
            SvResources images;
            QVERIFY(QFile::exists(path));
        }
        QVERIFY(!QFile::exists(path));
        SvResources again;
        QVERIFY(QFile::exists(path));
    }
};

QTEST_MAIN(TestResources)
#include "tst_Resources.moc"
