/*
 * Qt tests for the simulated CRT string functions mbstowcs_s and _wcsicmp. mbstowcs_s is checked
 * as a widening of each byte to the code unit of the same value, and also against its buffer,
 * count and null-source limits and return codes. _wcsicmp is checked as a comparison that folds
 * ASCII letters only. The data-driven cases feed each _data slot's rows into the test slot of the
 * same name.
 */
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <string>
#include <vector>

class TestCrt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void mbstowcsMapsEveryByteToItsCode()
    {
        std::string all;
        // Starts at 1 because a 0 byte would end the source early. The 255 bytes plus the
        // terminator fill wide[0..255], which fits in MAX_PATH.
        for (int c = 1; c < 256; ++c)
            all += static_cast<char>(c);
        wchar_t wide[MAX_PATH];
        std::size_t converted = 0;
        QCOMPARE(mbstowcs_s(&converted, wide, MAX_PATH, all.c_str(), all.size()), 0);
        // converted counts the terminating null too: 255 + 1 = 256.
        QCOMPARE(converted, all.size() + 1);
        for (int c = 1; c < 256; ++c)
            QCOMPARE(int(wide[c - 1]), c);
        QCOMPARE(wide[255], L'\0');
    }

    void mbstowcsLimits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<std::size_t>("count");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expected");
        // 3 chars fit a 4-slot buffer with the null. Count 2 copies only "ab". 4 chars need 5
        // slots, so the call gives ERANGE and an empty buffer. _TRUNCATE keeps the 3 chars that
        // fit and returns STRUNCATE.
        QTest::newRow("fits exactly") << QByteArray("abc") << 4 << std::size_t(3) << 0 << "abc";
        QTest::newRow("count stops early")
            << QByteArray("abcdef") << 8 << std::size_t(2) << 0 << "ab";
        QTest::newRow("too long") << QByteArray("abcd") << 4 << std::size_t(4) << ERANGE << "";
        QTest::newRow("truncated on request")
            << QByteArray("abcd") << 4 << _TRUNCATE << STRUNCATE << "abc";
    }

    void mbstowcsLimits()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, bufferSize);
        QFETCH(std::size_t, count);
        QFETCH(int, result);
        QFETCH(QString, expected);
        // Pre-filled with 'x', so a buffer left unterminated or untouched would show in the string
        // compare.
        std::vector<wchar_t> wide(std::size_t(bufferSize), L'x');
        std::size_t converted = 0;
        QCOMPARE(mbstowcs_s(&converted, wide.data(), wide.size(), text.constData(), count), result);
        QCOMPARE(QString::fromWCharArray(wide.data()), expected);
        std::size_t unused = 0;
        // A null source with a nonzero count must be rejected with EINVAL.
        QCOMPARE(mbstowcs_s(&unused, wide.data(), wide.size(), nullptr, 1), EINVAL);
    }

    void wcsicmpFoldsAsciiOnly_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("letter case") << "NotePad.EXE"
                                     << "notepad.exe" << 0;
        QTest::newRow("prefix") << "note"
                                << "notepad" << -1;
        QTest::newRow("order ignores case") << "B"
                                            << "a" << 1;
        // U+00C9 and U+00E9 are not folded together, so they compare as raw code units: 0xC9 <
        // 0xE9 gives -1.
        QTest::newRow("accents stay apart")
            << QString::fromUtf8("CAF\u00c9") << QString::fromUtf8("caf\u00e9") << -1;
        QTest::newRow("both empty") << ""
                                    << "" << 0;
    }

    void wcsicmpFoldsAsciiOnly()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = _wcsicmp(a.toStdWString().c_str(), b.toStdWString().c_str());
        // Reduces r to its sign, because _wcsicmp only fixes the sign of its result, not the size.
        QCOMPARE((r > 0) - (r < 0), sign);
    }
};

QTEST_GUILESS_MAIN(TestCrt)
#include "tst_Crt.moc"
