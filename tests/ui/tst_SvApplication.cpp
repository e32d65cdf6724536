/*
 * Tests the application start-up routine against a simulated Windows layer. Each test sets the
 * simulated processes, power schemes, idle time or failing calls, calls SvApplication::run, and
 * then checks the windows, engine state, schemes and user data that remain. initTestCase turns on
 * Qt's test paths and the simulation once. init resets the simulation and deletes the user data
 * file before every test, so no run sees an earlier run's state. runShowing waits for a visible
 * main window, runs a callback inside the event loop, and that callback ends the run through the
 * tray menu.
 */
#include "tests/support/UserData.h"

#include "SvBuildConfig.h"
#include "engine/SvEngine.h"
#include "ui/MainDlg.h"
#include "ui/SvApplication.h"
#include "ui/SvGlobals.h"
#include "ui/SvSplashScreen.h"
#include "winapi/SimPower.h"
#include "winapi/SimProcess.h"
#include "winapi/sim.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSessionManager>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <functional>

#include <unistd.h>

// QCOMPARE prints GUIDs as their text.
char *toString(const GUID &guid)
{
    return qstrdup(powermodel::toText(guid).c_str());
}

class tst_SvApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void splashCutsAwayExactlyItsKeyColour();
    void anotherInstanceEndsTheStartAtOnce_data();
    void anotherInstanceEndsTheStartAtOnce();
    void failedEngineShowsTheErrorAndEndsWithOne();
    void runsUntilTheTrayExitAndRestoresTheScheme();
    void commitRequestLeavesTheUsersSchemeInForce();

private:
    // True when any simulated power scheme is named Solvane; the tests use it to see that the
    // program's scheme exists while running and is gone afterwards.
    static bool programSchemeInstalled();
    static QString moduleName() { return QString::fromLatin1(SV_MODULE_NAME); }
    int runShowing(const std::function<void(MainDlg *)> &whenShown);
    static void exitFromTheTray(MainDlg *main);
};

void tst_SvApplication::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    sim::enable();
}

void tst_SvApplication::init()
{
    sim::reset();
    QFile::remove(UserData::path());
}

bool tst_SvApplication::programSchemeInstalled()
{
    for (const sim::PowerScheme &scheme : sim::powerSchemes())
        if (scheme.name == u"Solvane")
            return true;
    return false;
}

// Runs the start-up routine; once the main window shows, whenShown runs inside the event loop.
// A watchdog ends a run that hangs with code 3.
int tst_SvApplication::runShowing(const std::function<void(MainDlg *)> &whenShown)
{
    QTimer probe;
    // Polls every 50 ms. It stops itself before calling whenShown, so the callback runs once even
    // when it spins the event loop itself, as qWaitFor does in the commit-request test.
    connect(&probe, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *main = qobject_cast<MainDlg *>(widget);
            if (!main || !main->isVisible())
                continue;
            probe.stop();
            whenShown(main);
            return;
        }
    });
    probe.start(50);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Code 3 marks a hang, apart from the 0 and 1 that the tests compare against; the limit is 30
    // seconds.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    watchdog.start(30000);
    // The probe and watchdog are locals, so run must be called here while they still exist.
    return static_cast<SvApplication *>(QCoreApplication::instance())->run();
}

void tst_SvApplication::exitFromTheTray(MainDlg *main)
{
    // Relies on the exit entry being the last action of the first QMenu found under the main
    // window.
    main->findChild<QMenu *>()->actions().constLast()->trigger();
}

void tst_SvApplication::splashCutsAwayExactlyItsKeyColour()
{
    // The fill colour is one blue step from the key colour 70,70,70. The mask must drop the three
    // key pixels and keep their near-identical neighbours (1,0) and (6,5), so only an exact match
    // is cut.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(QColor(70, 70, 71));
    image.setPixelColor(0, 0, QColor(70, 70, 70));
    image.setPixelColor(19, 9, QColor(70, 70, 70));
    image.setPixelColor(5, 5, QColor(70, 70, 70));
    SvSplashScreen splash(QPixmap::fromImage(image));
    const QRegion mask = splash.mask();
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(QPoint(19, 9)));
    QVERIFY(!mask.contains(QPoint(5, 5)));
    QVERIFY(mask.contains(QPoint(1, 0)));
    QVERIFY(mask.contains(QPoint(6, 5)));

    // The program's own picture loses its four corners and nothing else.
    SvSplashScreen real(QPixmap(QStringLiteral(":/new/prefix1/splashscreen.png")));
    const QRegion shape = real.mask();
    QCOMPARE(real.size(), QSize(273, 223));
    // For the 273 by 223 picture, the corners are at 272 and 222; the centre point (136,111) must
    // stay inside the shape.
    for (const QPoint corner : {QPoint(0, 0), QPoint(272, 0), QPoint(0, 222), QPoint(272, 222)})
        QVERIFY(!shape.contains(corner));
    QVERIFY(shape.contains(QPoint(136, 111)));
}

void tst_SvApplication::anotherInstanceEndsTheStartAtOnce_data()
{
    QTest::addColumn<QString>("otherName");
    // The upper-case row shows that matching another instance's name ignores letter case.
    QTest::newRow("same name") << moduleName();
    QTest::newRow("other letter case") << moduleName().toUpper();
}

void tst_SvApplication::anotherInstanceEndsTheStartAtOnce()
{
    QFETCH(QString, otherName);
    const DWORD self = static_cast<DWORD>(::getpid());
    sim::setCurrentProcessId(self);
    // Only the entry with the id self+1 can count as another instance, because the entry with this
    // process's id is excluded. The start must then end with 0, with no window, no engine and no
    // scheme.
    sim::setProcesses({{4, L"System", false, false},
                       {self, moduleName().toStdWString()},
                       {self + 1, otherName.toStdWString()}});
    auto *app = static_cast<SvApplication *>(QCoreApplication::instance());
    QCOMPARE(app->run(), 0);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(!svEngine.isInitialised());
    QVERIFY(!programSchemeInstalled());
}

void tst_SvApplication::failedEngineShowsTheErrorAndEndsWithOne()
{
    const DWORD self = static_cast<DWORD>(::getpid());
    sim::setCurrentProcessId(self);
    sim::setProcesses({{self, moduleName().toStdWString()}});
    // The scheme cannot be read, and a stored Custom mode without power times applies nothing:
    // initialise reports the failure instead of ending the program.
    sim::setFailing("PowerGetActiveScheme");
    UserData::writeXml("<solvane><general mode=\"3\"/></solvane>");

    QString text;
    bool splashShown = false;
    bool mainShown = false;
    QTimer probe;
    // Waits for a modal message box. It records the box's text and which windows are visible while
    // it is up, then accepts it so run can go on and return 1.
    connect(&probe, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        probe.stop();
        text = box->text();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            splashShown |= qobject_cast<QSplashScreen *>(widget) && widget->isVisible();
            mainShown |= qobject_cast<MainDlg *>(widget) && widget->isVisible();
        }
        box->accept();
    });
    probe.start(50);

    auto *app = static_cast<SvApplication *>(QCoreApplication::instance());
    QCOMPARE(app->run(), 1);
    QCOMPARE(text, QStringLiteral("Error: Could not initialiseSolvane engine"));
    QVERIFY(splashShown);
    QVERIFY(!mainShown);
    QVERIFY(!svEngine.isInitialised());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    sim::clearFailures();
}

void tst_SvApplication::runsUntilTheTrayExitAndRestoresTheScheme()
{
    // Only this process carries the program's name: it does not count as another instance.
    const DWORD self = static_cast<DWORD>(::getpid());
    sim::setCurrentProcessId(self);
    sim::setProcesses({{self, moduleName().toStdWString()}});
    // Taken before run so the scheme after exit can be compared with the user's own.
    const GUID userScheme = sim::activePowerScheme();

    bool sawRunning = false;
    const int code = runShowing([&](MainDlg *main) {
        // While the window shows, the engine must be running and the program's scheme installed
        // and active in place of the user's.
        sawRunning = svEngine.isInitialised() && programSchemeInstalled() &&
                     sim::activePowerScheme() != userScheme;
        exitFromTheTray(main);
    });
    QCOMPARE(code, 0);
    QVERIFY(sawRunning);
    // aboutToQuit restored the user's scheme, deleted the program's and saved the settings.
    QVERIFY(!svEngine.isInitialised());
    QCOMPARE(sim::activePowerScheme(), userScheme);
    QVERIFY(!programSchemeInstalled());
    QVERIFY(QFileInfo::exists(UserData::path()));
    // The main window went with run.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// The session does not end after the commit request: the program runs on with the user's scheme
// in force. The never-shut-down rules, the appliers and the idle time reaching the PC-off time
// bring no scheme of the program's back and switch nothing off.
void tst_SvApplication::commitRequestLeavesTheUsersSchemeInForce()
{
    const DWORD self = static_cast<DWORD>(::getpid());
    sim::setCurrentProcessId(self);
    const std::vector<sim::Process> usual{{self, moduleName().toStdWString()}};
    std::vector<sim::Process> blocked = usual;
    blocked.push_back({self + 1, L"blocker.exe"});
    sim::setProcesses(usual);
    const GUID userScheme = sim::activePowerScheme();
    auto *app = static_cast<SvApplication *>(QCoreApplication::instance());
    // The commit request is emitted by hand with the session manager found among the application's
    // children.
    QSessionManager *session = app->findChild<QSessionManager *>();
    QVERIFY(session);

    bool sawRunning = false;
    QStringList broken;
    // Failures are collected by step name instead of being checked with QVERIFY. A QVERIFY inside
    // the callback would leave only the lambda and let the run go on, while QVERIFY2 at the end
    // reports every broken step. A step breaks if the user's scheme is not active, the program's
    // scheme exists, a shutdown time was recorded, or any ExitWindows call was made.
    const auto expectUsersScheme = [&](const char *step) {
        if (sim::activePowerScheme() != userScheme || programSchemeInstalled() ||
            svEngine.getLastShutdown().isValid() || !sim::exitWindowsCalls().empty())
            broken << QString::fromLatin1(step);
    };
    const auto tick = [&](const char *step) {
        svEngine.setTreesSaved(-1.0); // every tick sets it anew
        // The -1.0 marker proves that a fresh engine tick ran after the change; the wait gives up
        // after 5 seconds and records the step.
        if (!QTest::qWaitFor([] { return svEngine.getTreesSaved() != -1.0; }, 5000))
            broken << QStringLiteral("no tick ") + QString::fromLatin1(step);
        expectUsersScheme(step);
    };
    const int code = runShowing([&](MainDlg *main) {
        // Medium: the PC goes off after 4 hours, not while blocker.exe runs.
        svEngine.setMode(1);
        svEngine.setNoShutdownIf(QStringLiteral("blocker.exe"));
        sawRunning = programSchemeInstalled() && sim::activePowerScheme() != userScheme;
        emit app->commitDataRequest(*session);
        expectUsersScheme("restored");
        // blocker.exe is listed for one tick and then removed, so both sides of the
        // never-shut-down rule are checked.
        sim::setProcesses(blocked);
        tick("listed process runs");
        sim::setProcesses(usual);
        tick("listed process ended");
        svEngine.setMode(2);
        expectUsersScheme("mode set");
        // DWORD(18000) times 1000 gives 18,000,000 ms, which is five hours of simulated idle time.
        sim::setIdleMilliseconds(DWORD(5 * 3600) * 1000);
        tick("idle past the PC-off time");
        // A second request must leave everything as the first one did.
        emit app->commitDataRequest(*session);
        expectUsersScheme("second request");
        tick("after the second request");
        exitFromTheTray(main);
    });
    QCOMPARE(code, 0);
    QVERIFY(sawRunning);
    expectUsersScheme("exit");
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken at: ") + broken.join(", ")));
    QVERIFY(!svEngine.isInitialised());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

int main(int argc, char **argv)
{
    // Built once, before the test object and qExec; every test reaches it through
    // QCoreApplication::instance and calls run on it again.
    SvApplication app(argc, argv);
    tst_SvApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SvApplication.moc"
