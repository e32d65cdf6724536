#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Redraws the artwork into a scratch folder and compares it with the committed images, so the
// images in the tree are always what resources/generator draws. Qt's raster engine picks its
// SIMD paths by processor and their rounding differs by a level or two on antialiased edges,
// so a pixel may differ by that much and no more.
class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void committedImagesAreTheGeneratorsDrawing()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcess generator;
        generator.start(QStringLiteral(SV_ARTWORK_GENERATOR),
                        {out.path(), QStringLiteral("/usr/share/wine/fonts")});
        QVERIFY(generator.waitForFinished(120000));
        QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
        QCOMPARE(generator.exitCode(), 0);

        const QStringList committed = files(QStringLiteral(SV_IMAGES_DIR));
        QCOMPARE(files(out.path()), committed);
        QVERIFY(!committed.isEmpty());
        for (const QString &name : committed) {
            const QImage want = load(QStringLiteral(SV_IMAGES_DIR) + QLatin1Char('/') + name);
            const QImage got = load(out.path() + QLatin1Char('/') + name);
            QVERIFY2(!want.isNull() && !got.isNull(), qPrintable(name));
            QVERIFY2(want.size() == got.size(), qPrintable(name));
            QVERIFY2(want.hasAlphaChannel() == got.hasAlphaChannel(), qPrintable(name));
            const int d = largestDifference(want, got);
            QVERIFY2(d <= kRoundingLevels,
                     qPrintable(QStringLiteral("%1 differs by %2 levels from the generator's "
                                               "drawing; run resources/generate.sh")
                                    .arg(name)
                                    .arg(d)));
        }
    }

private:
    static constexpr int kRoundingLevels = 2;

    static QStringList files(const QString &root)
    {
        QStringList names;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << QDir(root).relativeFilePath(it.next());
        names.sort();
        return names;
    }

    static QImage load(const QString &path)
    {
        return QImage(path).convertToFormat(QImage::Format_ARGB32);
    }

    static int largestDifference(const QImage &a, const QImage &b)
    {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                largest = qMax(largest, qAbs(qRed(pa[x]) - qRed(pb[x])));
                largest = qMax(largest, qAbs(qGreen(pa[x]) - qGreen(pb[x])));
                largest = qMax(largest, qAbs(qBlue(pa[x]) - qBlue(pb[x])));
                largest = qMax(largest, qAbs(qAlpha(pa[x]) - qAlpha(pb[x])));
            }
        }
        return largest;
    }
};

QTEST_MAIN(TestArtwork)
#include "tst_Artwork.moc"
