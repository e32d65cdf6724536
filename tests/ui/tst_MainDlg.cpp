/*
 * Drives the main window through Qt Test against a real SvEngine, with a subclass that counts tray
 * balloons instead of showing them. Each test gets a fresh engine and window from init().
 * cleanup() destroys the window before it stops and frees the engine. A loopback QTcpServer is
 * stored as the server, so upload traffic collects in `received`. Static helpers reach window
 * internals such as the saved position, the settings window, tray activation and the tray menu, so
 * the checks can read state the public interface does not expose.
 */
#include "tests/support/Child.h"
#include "tests/support/StoredServer.h"
#include "tests/support/UserData.h"

#include "engine/SvEngine.h"
#include "ui/MainDlg.h"
#include "ui/SettingsDlg.h"
#include "winapi/sim.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <memory>

// Counts the balloons instead of showing them.
class CountingMainDlg : public MainDlg
{
public:
    // Starts at zero for every test, because init() builds a new window each time.
    int balloons = 0;
    void showTrayMessage() override { ++balloons; }
};

// QtTest runs these private slots in declaration order: initTestCase() once, then init() before
// and cleanup() after every test slot.
class tst_MainDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesAnUninitialisedEngine();
    void labelsBeforeTheFirstRefresh();
    void formatsTheFigures_data();
    void formatsTheFigures();
    void storesOnlyWhenAsked();
    void refreshFeedsBothWindows();
    void startsTheUploadAtStartup();
    void startsCentredAndShaped();
    void closeArea_data();
    void closeArea();
    void balloonOnFirstHideAndEveryMinimise();
    void settingsButtonHidesWithoutBalloon();
    void restoreBringsTheWindowBack();
    void restoreLeavesTheSettingsWindowAlone();
    void onlyADoubleClickRestores();
    void minimizeEntryHidesBothWindows();
    void closingSavesAndQuitsOnce();
    void exitBeforeTheEventLoopRunsIsKept();
    void worksWithoutASettingsWindow();

private:
    // Owns the engine the window only borrows through init(engine.get()), so the engine must
    // outlive the window.
    std::unique_ptr<SvEngine> engine;
    std::unique_ptr<CountingMainDlg> dlg;
    // Stands for the community server: the start-up upload comes here, not to the network.
    QTcpServer server;
    // Collects the bytes from every accepted socket, in arrival order; useLocalServer() clears it
    // for each test.
    QByteArray received;

    void useLocalServer();

    // Returns a window that has been initialised and shown the way the program starts it.
    CountingMainDlg *startedWindow();

    // The window internals the checks read.
    static QPoint savedPos(MainDlg *window) { return window->savedPos; }
    static SettingsDlg *settingsOf(MainDlg *window) { return window->settingsDlg; }
    static void activate(MainDlg *window, QSystemTrayIcon::ActivationReason reason)
    {
        window->iconActivated(reason);
    }
    static void settingsClosed(MainDlg *window, bool fromTray)
    {
        window->settingsDlgClosed(fromTray);
    }
    // QList::value returns nullptr for an index outside the menu, rather than asserting.
    static QAction *trayEntry(MainDlg *window, int index)
    {
        return window->trayMenu->actions().value(index);
    }
};

void tst_MainDlg::initTestCase()
{
    // Qt's test mode sends every QStandardPaths location to test directories, for the whole run.
    QStandardPaths::setTestModeEnabled(true);
    sim::enable();
}

void tst_MainDlg::useLocalServer()
{
    // Listens and connects the handler only on the first call, so later tests reuse the same port
    // and do not stack up duplicate handlers.
    if (!server.isListening()) {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can cover several pending sockets, so the loop drains them
            // all.
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this,
                        [this, socket] { received += socket->readAll(); });
        });
    }
    received.clear();
    // Stored again for every test, so the stored server always names the loopback address and this
    // port.
    storeServer(QStringLiteral("127.0.0.1"), server.serverPort());
}

void tst_MainDlg::init()
{
    // The order matters: the simulation and user data are reset and the server stored before the
    // engine is built and initialised, and the window is created last.
    sim::reset();
    // Any user data left by an earlier test is removed; a missing file is simply ignored.
    QFile::remove(UserData::path());
    useLocalServer();
    engine = std::make_unique<SvEngine>();
    QVERIFY(engine->initialise());
    dlg = std::make_unique<CountingMainDlg>();
}

void tst_MainDlg::cleanup()
{
    // The window goes first, because it still holds a raw pointer to the engine.
    dlg.reset();
    engine->uninitialise(false);
    engine.reset();
}

CountingMainDlg *tst_MainDlg::startedWindow()
{
    // QVERIFY returns void and cannot be used in a function that returns a pointer, so a refused
    // init aborts the whole run instead.
    if (!dlg->init(engine.get()))
        qFatal("init refused an initialised engine");
    dlg->showAtStartup();
    return dlg.get();
}

void tst_MainDlg::refusesAnUninitialisedEngine()
{
    // This engine is never initialised, so init() must return false.
    SvEngine fresh;
    QVERIFY(!dlg->init(&fresh));
    // The form is there, the tray is not.
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedPower")->text(), QStringLiteral("0000.0000"));
    // The tray menu object exists but has no entries.
    QVERIFY(dlg->findChild<QMenu *>()->actions().isEmpty());
    // Masking out the window type bits leaves only the hint flags to compare.
    QCOMPARE(dlg->windowFlags() & ~Qt::WindowType_Mask,
             Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
}

void tst_MainDlg::labelsBeforeTheFirstRefresh()
{
    // The figure is set before init(), yet every label keeps the placeholder text, so init() does
    // not read the engine's figures.
    engine->setPowerSaved(3.25);
    QVERIFY(dlg->init(engine.get()));
    for (const char *name : {"resSavedTrees", "resSavedOil", "resSavedPower"})
        QCOMPARE(child<QLabel>(dlg.get(), name)->text(), QStringLiteral("0000.0000"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Solvane 2"));
    QCOMPARE(dlg->size(), QSize(131, 170));
    QVERIFY(!dlg->isVisible());
}

void tst_MainDlg::formatsTheFigures_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.0000";
    QTest::newRow("one and a half") << 1.5 << "1.5000";
    // The fifth decimal is 1, so rounding and truncation both give 12345.6789.
    QTest::newRow("cut to four decimals") << 12345.67891 << "12345.6789";
    QTest::newRow("negative") << -2.25 << "-2.2500";
    // The expected text has no thousands separators.
    QTest::newRow("no grouping") << 1234567.0 << "1234567.0000";
}

void tst_MainDlg::formatsTheFigures()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QVERIFY(dlg->init(engine.get()));
    // A decimal comma in the C locale must not reach the labels.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Passing false only displays the figure; storesOnlyWhenAsked checks that the engine keeps
    // nothing in that case.
    dlg->showTreesSaved(value, false);
    dlg->showOilSaved(value, false);
    dlg->showPowerSaved(value, false);
    if (german)
        std::setlocale(LC_ALL, "C");
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedTrees")->text(), text);
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedOil")->text(), text);
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedPower")->text(), text);
}

void tst_MainDlg::storesOnlyWhenAsked()
{
    QVERIFY(dlg->init(engine.get()));
    dlg->showTreesSaved(1.0, false);
    dlg->showOilSaved(2.0, false);
    dlg->showPowerSaved(3.0, false);
    // The engine is fresh from init(), so zero here means the false calls stored nothing.
    QCOMPARE(engine->getTreesSaved(), 0.0);
    QCOMPARE(engine->getOilSaved(), 0.0);
    QCOMPARE(engine->getPowerSaved(), 0.0);
    dlg->showTreesSaved(1.0, true);
    dlg->showOilSaved(2.0, true);
    dlg->showPowerSaved(3.0, true);
    QCOMPARE(engine->getTreesSaved(), 1.0);
    QCOMPARE(engine->getOilSaved(), 2.0);
    QCOMPARE(engine->getPowerSaved(), 3.0);
}

void tst_MainDlg::refreshFeedsBothWindows()
{
    startedWindow();
    SettingsDlg *settings = settingsOf(dlg.get());
    QVERIFY(settings);
    // Figures that agree with each other, as the savings clock keeps them.
    engine->setPowerSaved(10.0);
    engine->setTreesSaved(0.53);
    engine->setOilSaved(4.8);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(dlg.get(), "resSavedPower")->text(),
                              QStringLiteral("10.0000"), 2500);
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedTrees")->text(), QStringLiteral("0.5300"));
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedOil")->text(), QStringLiteral("4.8000"));
    QCOMPARE(child<QLabel>(settings, "generalPowerSaved")->text(), QStringLiteral("10.0000"));
    QCOMPARE(child<QLabel>(settings, "generalTreesSaved")->text(), QStringLiteral("0.5300"));
    QCOMPARE(child<QLabel>(settings, "generalOilSaved")->text(), QStringLiteral("4.8000"));
    // The refresh only shows: the engine keeps what it counted.
    QCOMPARE(engine->getPowerSaved(), 10.0);
}

void tst_MainDlg::startsTheUploadAtStartup()
{
    QVERIFY(dlg->init(engine.get()));
    // The 200 ms wait shows that init() alone sends no request to the server.
    QTest::qWait(200);
    QVERIFY(received.isEmpty());
    dlg->showAtStartup();
    // Whatever day the last upload was: the login goes out at once.
    QTRY_VERIFY_WITH_TIMEOUT(received.contains("GET /client/clientLogin?"), 5000);
}

void tst_MainDlg::startsCentredAndShaped()
{
    engine->setPowerSaved(1.25);
    startedWindow();
    // Filled before it shows, not a second later.
    QCOMPARE(child<QLabel>(dlg.get(), "resSavedPower")->text(), QStringLiteral("1.2500"));
    QVERIFY(dlg->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer centring, for example on a 1920x1080 screen: (0+1919)/2 - 65 = 894 and (0+1079)/2 -
    // 85 = 454.
    const QPoint centred((screen.left() + screen.right()) / 2 - 131 / 2,
                         (screen.top() + screen.bottom()) / 2 - 170 / 2);
    QCOMPARE(dlg->pos(), centred);
    QCOMPARE(savedPos(dlg.get()), centred);
    // Kept in 8 bits by the window system.
    QVERIFY(qAbs(dlg->windowOpacity() - 0.85) < 0.01);
    const QRegion mask = dlg->mask();
    // The corners (0,0) and (130,169) are cut away, while the top edge at x 7 and the centre stay
    // inside; the bounding box is still the full 131x170.
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(mask.contains(QPoint(7, 0)));
    QVERIFY(mask.contains(QPoint(65, 85)));
    QVERIFY(!mask.contains(QPoint(130, 169)));
    QCOMPARE(mask.boundingRect(), QRect(0, 0, 131, 170));
    QVERIFY(!settingsOf(dlg.get())->isVisible());
}

void tst_MainDlg::closeArea_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("hides");
    // The rows probe both sides of each edge: x 99 and 123 are outside and x 122 inside; y 11 is
    // inside and y 12 outside; the right button never hides.
    QTest::newRow("inside") << QPoint(110, 0) << Qt::LeftButton << true;
    QTest::newRow("bottom-right corner") << QPoint(122, 11) << Qt::LeftButton << true;
    QTest::newRow("left of it") << QPoint(99, 5) << Qt::LeftButton << false;
    QTest::newRow("right of it") << QPoint(123, 5) << Qt::LeftButton << false;
    QTest::newRow("below it") << QPoint(110, 12) << Qt::LeftButton << false;
    QTest::newRow("right button") << QPoint(110, 0) << Qt::RightButton << false;
}

void tst_MainDlg::closeArea()
{
    QFETCH(QPoint, point);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, hides);
    startedWindow();
    // Hidden is checked between press and release, so the press alone must hide the window.
    QTest::mousePress(dlg.get(), button, Qt::NoModifier, point);
    QCOMPARE(dlg->isHidden(), hides);
    QTest::mouseRelease(dlg.get(), button, Qt::NoModifier, point);
}

void tst_MainDlg::balloonOnFirstHideAndEveryMinimise()
{
    startedWindow();
    QCOMPARE(dlg->balloons, 0);
    dlg->move(40, 30);
    // The first hide gives a balloon and saves the position; a second hide after show gives none.
    dlg->hide();
    QCOMPARE(dlg->balloons, 1);
    QCOMPARE(savedPos(dlg.get()), QPoint(40, 30));
    dlg->show();
    dlg->hide();
    QCOMPARE(dlg->balloons, 1);

    // Minimising takes the window off the screen and tells the user every time.
    for (int round = 1; round <= 2; ++round) {
        dlg->showNormal();
        dlg->move(50 + round, 60);
        const int before = dlg->balloons;
        // Two rounds show that every minimise notifies, unlike a plain hide, and that a double
        // click brings the window back at the saved position.
        dlg->setWindowState(Qt::WindowMinimized);
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->balloons > before);
        QCOMPARE(savedPos(dlg.get()), QPoint(50 + round, 60));
        activate(dlg.get(), QSystemTrayIcon::DoubleClick);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->pos(), QPoint(50 + round, 60));
    }
}

void tst_MainDlg::settingsButtonHidesWithoutBalloon()
{
    startedWindow();
    SettingsDlg *settings = settingsOf(dlg.get());
    const QPoint before = savedPos(dlg.get());
    dlg->move(before + QPoint(5, 5));
    // The window was moved 5,5 before the click, yet the saved position stays at `before`, so this
    // path does not record the position.
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("settings")), Qt::LeftButton);
    QVERIFY(dlg->isHidden());
    QVERIFY(settings->isVisible());
    QCOMPARE(dlg->balloons, 0);
    QCOMPARE(savedPos(dlg.get()), before);
    QCOMPARE(settings->findChild<QTabWidget *>(QStringLiteral("mainTab"))->currentIndex(), 2);

    // Hidden to the tray: the first report from the tray shows the balloon, once.
    settingsClosed(dlg.get(), false);
    QCOMPARE(dlg->balloons, 0);
    settingsClosed(dlg.get(), true);
    QCOMPARE(dlg->balloons, 1);
    settingsClosed(dlg.get(), true);
    QCOMPARE(dlg->balloons, 1);
}

void tst_MainDlg::restoreBringsTheWindowBack()
{
    startedWindow();
    dlg->move(70, 80);
    dlg->hide();
    trayEntry(dlg.get(), 0)->trigger();
    QVERIFY(dlg->isVisible());
    // Restoring gives 141x171, not the 131x170 start-up size, while the mask keeps its start-up
    // bounds.
    QCOMPARE(dlg->size(), QSize(141, 171));
    QCOMPARE(dlg->pos(), QPoint(70, 80));
    // The start-up mask stays as it was.
    QCOMPARE(dlg->mask().boundingRect(), QRect(0, 0, 131, 170));
    QCOMPARE(trayEntry(dlg.get(), 0)->text(), QStringLiteral("Restore"));
    // Restore is the bold entry of the tray menu.
    QVERIFY(trayEntry(dlg.get(), 0)->font().bold());

    // Already visible: nothing moves.
    dlg->move(90, 95);
    trayEntry(dlg.get(), 0)->trigger();
    QCOMPARE(dlg->pos(), QPoint(90, 95));
}

void tst_MainDlg::restoreLeavesTheSettingsWindowAlone()
{
    startedWindow();
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("settings")), Qt::LeftButton);
    QVERIFY(settingsOf(dlg.get())->isVisible());
    // While the settings window is open, a double click leaves the main window hidden.
    activate(dlg.get(), QSystemTrayIcon::DoubleClick);
    QVERIFY(dlg->isHidden());
    QVERIFY(settingsOf(dlg.get())->isVisible());
}

void tst_MainDlg::onlyADoubleClickRestores()
{
    startedWindow();
    dlg->hide();
    // Each activation reason other than a double click leaves the window hidden.
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick,
                        QSystemTrayIcon::Context, QSystemTrayIcon::Unknown}) {
        activate(dlg.get(), reason);
        QVERIFY(dlg->isHidden());
    }
    activate(dlg.get(), QSystemTrayIcon::DoubleClick);
    QVERIFY(dlg->isVisible());
}

void tst_MainDlg::minimizeEntryHidesBothWindows()
{
    startedWindow();
    // The checks use entry 0 as Restore, entry 1 as Minimize and entry 3 as Exit.
    QAction *minimize = trayEntry(dlg.get(), 1);
    QCOMPARE(minimize->text(), QStringLiteral("Minimize"));
    QCOMPARE(trayEntry(dlg.get(), 3)->text(), QStringLiteral("Exit Solvane 2"));
    minimize->trigger();
    QVERIFY(dlg->isHidden());
    QCOMPARE(dlg->balloons, 1);

    // From the settings window: both go to the tray.
    dlg->show();
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("settings")), Qt::LeftButton);
    minimize->trigger();
    QVERIFY(dlg->isHidden());
    QVERIFY(settingsOf(dlg.get())->isHidden());
    // The balloon count stays at 1: the first-hide balloon was already shown.
    QCOMPARE(dlg->balloons, 1);
}

void tst_MainDlg::closingSavesAndQuitsOnce()
{
    startedWindow();
    // Makes sure no user data file exists before the close, removing one only if present.
    QVERIFY(!QFileInfo::exists(UserData::path()) || QFile::remove(UserData::path()));
    // The close is queued so it runs inside exec(). The watchdog ends the loop with 2 after 5 s,
    // so a hang fails the compare, and 0 means the window quit the loop itself.
    QTimer::singleShot(0, dlg.get(), [this] { dlg->close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(QFileInfo::exists(UserData::path()));

    // A close while the program ends saves nothing and asks nothing.
    QVERIFY(QFile::remove(UserData::path()));
    dlg->show();
    dlg->close();
    QVERIFY(!QFileInfo::exists(UserData::path()));
}

void tst_MainDlg::exitBeforeTheEventLoopRunsIsKept()
{
    // As from the tray while the splash screen waits for the main window: no loop runs yet.
    startedWindow();
    // Exit fires before any loop runs; exec() returning 0 rather than the watchdog's 2 shows the
    // quit request was kept until the loop started.
    trayEntry(dlg.get(), 3)->trigger();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

void tst_MainDlg::worksWithoutASettingsWindow()
{
    // The settings window refuses an engine that has stopped; the main window stays hidden.
    QVERIFY(dlg->init(engine.get()));
    // The engine stops between the window's init() and showAtStartup(), so no settings window is
    // created.
    engine->uninitialise(false);
    dlg->showAtStartup();
    QVERIFY(!settingsOf(dlg.get()));
    QVERIFY(dlg->isHidden());
    // The refresh goes on for the main window alone.
    engine->setPowerSaved(7.0);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(dlg.get(), "resSavedPower")->text(),
                              QStringLiteral("7.0000"), 2500);
    // Restore finds no settings window in the way; the Settings button and Minimize do nothing
    // beyond the main window.
    activate(dlg.get(), QSystemTrayIcon::DoubleClick);
    QVERIFY(dlg->isVisible());
    // With no settings window, the Settings button leaves the main window visible, and Minimize
    // still hides it.
    QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("settings")), Qt::LeftButton);
    QVERIFY(dlg->isVisible());
    trayEntry(dlg.get(), 1)->trigger();
    QVERIFY(dlg->isHidden());
}

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_MainDlg)
#include "tst_MainDlg.moc"
