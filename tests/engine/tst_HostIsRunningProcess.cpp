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
        // Copies carry this run's process id, so suites running side by side never see each
        // other's child. Empty: the program in the build tree.
        QTest::addColumn<QString>("copyName");
        QTest::addColumn<bool>("removedFromDisk");
        const QString pid = QString::number(QCoreApplication::applicationPid());
        QTest::newRow("copy of the build tree's program")
            << QStringLiteral("Solvane Probe CHILD %1.EXE").arg(pid) << false;
        QTest::newRow("removed while it runs")
            << QStringLiteral("Removed PROBE %1.Exe").arg(pid) << true;
        // The file name is UTF-8 on disk; the name asked for is Latin-1.
        QTest::newRow("non-ASCII name")
            << QStringLiteral("Pr\u00fcfung PROBE %1.Exe").arg(pid) << false;
    }

    void findsChildUntilItEnds()
    {
        QFETCH(QString, copyName);
        QFETCH(bool, removedFromDisk);
        QString program = QStringLiteral(SV_PROBE_CHILD);
        QVERIFY(QFileInfo(program).fileName().contains(QLatin1Char(' ')));
        QTemporaryDir dir;
        if (!copyName.isEmpty()) {
            QVERIFY(dir.isValid());
            const QString copy = dir.filePath(copyName);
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
