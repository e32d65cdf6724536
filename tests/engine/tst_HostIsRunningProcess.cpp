// The process test on this machine's real process list (no simulation).
#include "engine/win32/Win32IsRunningProcess.h"
#include "winapi/sim.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestHostIsRunningProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(!sim::isEnabled());
    }

    void findsChildUntilItEnds_data()
    {
        QTest::addColumn<bool>("removedFromDisk");
        QTest::newRow("in the build tree") << false;
        QTest::newRow("removed while it runs") << true;
    }

    void findsChildUntilItEnds()
    {
        QFETCH(bool, removedFromDisk);
        QString program = QStringLiteral(SV_PROBE_CHILD);
        QVERIFY(QFileInfo(program).fileName().contains(QLatin1Char(' ')));
        QTemporaryDir dir;
        if (removedFromDisk) {
            QVERIFY(dir.isValid());
            const QString copy = dir.filePath(QStringLiteral("Removed PROBE.Exe"));
            QVERIFY(QFile::copy(program, copy));
            program = copy;
        }
        // Looked for in another letter case than the file's.
        const QByteArray name = QFileInfo(program).fileName().toLower().toLatin1();
        QVERIFY(name != QFileInfo(program).fileName().toLatin1());

        Win32IsRunningProcess test;
        DWORD id = 0;
        QVERIFY(!test.isRunning(name.constData(), &id));

        QProcess child;
        child.start(program, {});
        QVERIFY(child.waitForStarted());
        if (removedFromDisk)
            QVERIFY(QFile::remove(program));
        QVERIFY(test.isRunning(name.constData(), &id));
        QCOMPARE(qint64(id), child.processId());

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished());
        QVERIFY(!test.isRunning(name.constData(), &id));
    }

    void doesNotFindItself()
    {
        const QByteArray self =
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLatin1();
        Win32IsRunningProcess test;
        DWORD id = 0;
        QVERIFY(!test.isRunning(self.constData(), &id));
    }
};

QTEST_GUILESS_MAIN(TestHostIsRunningProcess)
#include "tst_HostIsRunningProcess.moc"
