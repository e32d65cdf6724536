/*
 * Runs a Qt Test suite against the settings window, SettingsDlg, using a real SvEngine with the
 * simulated Windows API enabled, a quiet platform and QStandardPaths in test mode. main writes a
 * two-screen configuration for the offscreen platform before QApplication exists, then runs the
 * TestSettingsDlg slots. Before each test, init builds a fresh engine, a parent main window and
 * the dialog. After each test, cleanup deletes them and fails if any message went through
 * DialogSeam. Helpers look up the dialog's named children, and mouse() sends synthetic events
 * placed relative to the corner recorded by showWindow. closingQuitsTheApplication has to stay
 * last because it ends the application's event loops.
 */
#include "tests/support/Child.h"
#include "tests/support/ProgramLook.h"
#include "tests/support/QuietPlatform.h"
#include "tests/support/UserData.h"

#include "engine/PCOffController.h"
#include "engine/SvEngine.h"
#include "resources/SvResources.h"
#include "skin/DialogSeam.h"
#include "ui/SettingsDlg.h"
#include "winapi/sim.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <limits>

// formatNumber is the window's own; reach it from outside.
class FormatProbe : public SettingsDlg
{
public:
    // Builds the window without a parent and never calls init, so formatNumber is tested on its
    // own, with no engine behind it.
    FormatProbe() : SettingsDlg(nullptr) {}
    using SettingsDlg::formatNumber;
};

// Test fixture: each private slot is one test case, a slot ending in _data supplies its rows, and
// init and cleanup wrap every case, data rows included.
class TestSettingsDlg : public QObject
{
    Q_OBJECT

private:
    // Owned by the fixture: created in init and deleted in cleanup after the main window.
    SvEngine *engine = nullptr;
    // Parent of the settings window, so deleting it also deletes the dialog. Its geometry is set
    // in init, and tests move it to pick a screen.
    QWidget *mainWindow = nullptr;
    // Not owned separately; it is cleared in cleanup only after mainWindow has destroyed it.
    SettingsDlg *dlg = nullptr;

    // Forwards to the support helper with the dialog as the root, so every lookup below is scoped
    // to the settings window.
    template <typename T> T *child(const char *name) const { return ::child<T>(dlg, name); }
    QString text(const char *label) const { return child<QLabel>(label)->text(); }
    QString field(const char *edit) const { return child<QLineEdit>(edit)->text(); }
    bool checked(const char *button) const { return child<QAbstractButton>(button)->isChecked(); }
    QTabWidget *tabs() const { return child<QTabWidget>("mainTab"); }
    // The tab widget's parent is the separate frameless overlay window;
    // initShapesTheWindowAndTheOverlay checks that it is a top-level child of the dialog.
    QWidget *overlay() const { return tabs()->parentWidget(); }

    // Fixed at show time and not updated while the window is dragged, so a move of (30, 5) in
    // window terms is also a move of (30, 5) in global terms.
    QPoint origin; // the window's corner when it was shown

    // The controls of the three times: monitor, disk, PC off.
    static constexpr const char *fields[] = {"advancedMonitorOffTime", "advancedDisksTime",
                                             "advancedPCTime"};
    // Indexed in step with fields and labels, by the same time index 0 to 2 used in the apply
    // rows: monitor, disk, PC off.
    static constexpr const char *minuteButtons[] = {
        "advancedMonitorOffTimeMinutes", "advancedDisksTimeMinutes", "advancedPCMinutes"};
    // The hours counterpart of minuteButtons; apply checks exactly one of each pair.
    static constexpr const char *hourButtons[] = {"advancedMonitorOffTimeHours",
                                                  "advancedDisksTimeHours", "advancedPCHours"};
    // General-page labels that show each time as text in the timeText format.
    static constexpr const char *labels[] = {"generalMonitorTime", "generalDiskTime",
                                             "generalPCTime"};

    // A mouse event at a point given in the coordinates of the window as it was shown, with
    // the buttons held after it.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // The local position is `at`, and the global position is origin plus `at`. The window's
        // drag code can therefore work from global deltas while the test keeps giving points in
        // the coordinates of the shown window.
        QMouseEvent event(type, QPointF(at), QPointF(origin + at), button, held, Qt::NoModifier);
        // sendEvent delivers the event synchronously, so the assertions right after each call
        // already see its effect.
        QApplication::sendEvent(dlg, &event);
    }

    void showWindow()
    {
        // The dialog centres itself on the main window's screen;
        // showCenteredOnTheMainWindowsScreen checks the resulting position.
        dlg->showCentered();
        // Geometry and masks are only dependable once the window is exposed, so the test waits for
        // that before recording the corner.
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        origin = dlg->geometry().topLeft();
    }

    // Builds the text the tests expect a time label to show, for example 0 gives "Never", (15,
    // true) gives "15 minute(s)" and (4, false) gives "4 hour(s)".
    static QString timeText(int value, bool inMinutes)
    {
        if (value == 0)
            return QStringLiteral("Never");
        return QString::number(value) + (inMinutes ? " minute(s)" : " hour(s)");
    }

private slots:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test-only locations, so the user data file removed in
        // init is not a real user's file.
        QStandardPaths::setTestModeEnabled(true);
        installQuietPlatform();
        // Sets the seam's answer once for the whole run; init sets it again after each reset.
        DialogSeam::setAnswer(1);
    }

    void init()
    {
        // The seam is reset before every test so cleanup only sees messages from the current test,
        // and the answer is set again right after.
        DialogSeam::reset();
        DialogSeam::setAnswer(1);
        // The simulated Windows API starts each test from its reset state and is then enabled for
        // the engine to use.
        sim::reset();
        sim::enable();
        // Removing the saved user data makes the engine start from its defaults; apply also relies
        // on this to see Apply write the file anew.
        QFile::remove(UserData::path());
        engine = new SvEngine;
        QVERIFY(engine->initialise());
        mainWindow = new QWidget;
        // Gives the main window a fixed, visible-sized geometry; tests move it later to choose the
        // screen the dialog centres on.
        mainWindow->setGeometry(100, 100, 131, 170);
        dlg = new SettingsDlg(mainWindow);
        // init has to succeed on an initialised engine; refusesAnEngineThatIsNotInitialised covers
        // the opposite case.
        QVERIFY(dlg->init(engine));
    }

    void cleanup()
    {
        delete mainWindow; // takes the settings window with it
        mainWindow = nullptr;
        dlg = nullptr;
        delete engine;
        engine = nullptr;
        // Fails the test if the dialog showed any message through the seam and lists every
        // message, joined by " | ", as the failure text.
        QVERIFY2(DialogSeam::shownMessages().isEmpty(),
                 qPrintable(DialogSeam::shownMessages().join(" | ")));
    }

    // ---- The window as a whole ------------------------------------------------------------

    void refusesAnEngineThatIsNotInitialised()
    {
        // Constructed but never initialise()d, so init on it has to fail.
        SvEngine idle;
        SettingsDlg window(nullptr);
        QVERIFY(!window.init(&idle));
        QVERIFY(window.findChild<QTabWidget *>("mainTab")); // the form is built all the same
        QVERIFY(!window.isVisible());
    }

    void initShapesTheWindowAndTheOverlay()
    {
        // The dialog is its own frameless top-level window and is modal only to its parent window,
        // the main window.
        QVERIFY(dlg->windowFlags().testFlag(Qt::Window));
        QVERIFY(dlg->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dlg->windowModality(), Qt::WindowModal);
        QCOMPARE(dlg->windowOpacity(), 216 / 255.0); // 0.85 as the window system keeps it
        QWidget *over = overlay();
        QCOMPARE(over->parentWidget(), dlg);
        QVERIFY(over->isWindow());
        QVERIFY(over->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The overlay is slightly more opaque than the dialog underneath it.
        QCOMPARE(over->windowOpacity(), 252 / 255.0); // 0.99
        // The tab widget is the overlay's only direct child widget, so the overlay's mask and
        // geometry are those of the tabs.
        QCOMPARE(over->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly),
                 QList<QWidget *>{tabs()});
        QVERIFY(!tabs()->autoFillBackground());
        QVERIFY(!dlg->isVisible());

        // The statistics timer is found among the direct QTimer children by its 60000 ms interval;
        // if several had that interval, the last one would be picked.
        QTimer *stats = nullptr;
        for (QTimer *timer : dlg->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->interval() == 60000)
                stats = timer;
        QVERIFY(stats);
        // The timer has to be running, and repeating, as soon as init returns, even before the
        // window is shown.
        QVERIFY(stats->isActive());
        QVERIFY(!stats->isSingleShot());

        // Signed out at start whatever the engine said before.
        QVERIFY(!engine->isSignedIn());
        // The account page starts on stack index 0, with the password masked and the signed-in
        // frame at its fixed form geometry.
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>("myaccountPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QFrame>("myaccountSignedIn")->geometry(), QRect(0, 0, 345, 265));
        QCOMPARE(child<QFrame>("myaccountSignedOut")->frameShape(), QFrame::NoFrame);
    }

    void metaObjectTable()
    {
        // Checks the class's own signals and slots in declaration order, so adding, removing,
        // renaming or reordering any of them fails this test.
        const QMetaObject *meta = dlg->metaObject();
        QCOMPARE(meta->className(), "SettingsDlg");
        QCOMPARE(meta->superClass(), &QWidget::staticMetaObject);
        const QList<QByteArray> expected = {
            "minimizeSignal(bool)",
            "onLowClicked()",
            "onMediumClicked()",
            "onHighClicked()",
            "onCustomClicked()",
            "onGeneralSavedInfoClick()",
            "onGeneralYourPowerInfoClick()",
            "onSwitchEditClick()",
            "onSpineEditClick()",
            "onPCEditClick()",
            "onCustomiseInfoClick()",
            "onMonitorOffTimeEditFinished()",
            "onMonitorOffTimeMinsClicked()",
            "onMonitorOffTimeHoursClicked()",
            "onDisksTimeEditFinished()",
            "onDisksTimeMinsClicked()",
            "onDisksTimeHoursClicked()",
            "onPCTimeEditFinished()",
            "onPCTimeMinsClicked()",
            "onPCTimeHoursClicked()",
            "onShutdownClicked()",
            "onHibernateClicked()",
            "onPCShutDownBeforeTimeChanged(QTime)",
            "onNeverShutDownIfEditFinished()",
            "onAdvancedPowerSaveModeClick()",
            "onApplyButton()",
            "onSignInInfoClick()",
            "onWelcomeToAccountInfoClick()",
            "onUserEditFinished()",
            "onPasswordEditFinished()",
            "onSignInClick()",
            "onSignOutClick()",
            "onCreateNewAccountClick()",
            "onCreateLostAccountClick()",
            "onAddMySavingsStateChanged(int)",
            "onExitClick(bool)",
            "onVisitUsOnlineClick()",
            "onTabChanged(int)",
            "onLoginSucceed()",
            "onLoginFailure()",
            "onErrorSendingStats()",
            "onSendStatsSuccess(double,double,double,double)",
            "trySendingStats(bool)",
            "trySendingStats()",
            "setTabIndex(int)",
            "onSettingsClosedFromTray()",
        };
        // Only the methods after methodOffset are counted, which leaves out everything inherited
        // from QWidget.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), int(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod method = meta->method(meta->methodOffset() + i);
            QCOMPARE(method.methodSignature(), expected[i]);
            // Only the first method, minimizeSignal, is a signal; every other entry has to be a
            // slot.
            QCOMPARE(method.methodType(), i == 0 ? QMetaMethod::Signal : QMetaMethod::Slot);
            QCOMPARE(method.access(), QMetaMethod::Public); // Qt's signals are always public
        }
        // The signal's only parameter is named bFromSysTray.
        QCOMPARE(meta->method(meta->methodOffset()).parameterNames(),
                 QList<QByteArray>{"bFromSysTray"});
    }

    void closeAreas_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("result"); // main, tray or drag
        // The rows mark the edges of two areas. The hide area spans x 286 to 310 and the tray area
        // x 311 to 351, both for y 2 to 17. Column x 310 belongs to the hide area, and any point
        // outside both areas starts a drag.
        QTest::newRow("shared column x 310 hides to the main window") << QPoint(310, 10) << "main";
        QTest::newRow("hide area top-left corner") << QPoint(286, 2) << "main";
        QTest::newRow("hide area bottom edge") << QPoint(298, 17) << "main";
        QTest::newRow("tray area past the shared column") << QPoint(311, 10) << "tray";
        QTest::newRow("tray area bottom-right corner") << QPoint(351, 17) << "tray";
        QTest::newRow("above the hide area") << QPoint(298, 1) << "drag";
        QTest::newRow("below the hide area") << QPoint(298, 18) << "drag";
        QTest::newRow("above the tray area") << QPoint(330, 1) << "drag";
        QTest::newRow("below the tray area") << QPoint(330, 18) << "drag";
        QTest::newRow("left of the hide area") << QPoint(285, 10) << "drag";
        QTest::newRow("right of the tray area") << QPoint(352, 10) << "drag";
    }

    void closeAreas()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, result);
        showWindow();
        const QPoint start = dlg->pos();
        QSignalSpy minimized(dlg, &SettingsDlg::minimizeSignal);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // A press outside both areas hides nothing. The move with the button held shifts the
        // window by the same (30, 5), and the release ends the drag.
        if (result == "drag") {
            QVERIFY(dlg->isVisible());
            QCOMPARE(minimized.count(), 0);
            mouse(QEvent::MouseMove, at + QPoint(30, 5), Qt::NoButton, Qt::LeftButton);
            QCOMPARE(dlg->pos(), start + QPoint(30, 5));
            mouse(QEvent::MouseButtonRelease, at + QPoint(30, 5), Qt::LeftButton, Qt::NoButton);
            return;
        }
        // Either close area hides the dialog together with its overlay; only the hide area brings
        // the main window back.
        QVERIFY(!dlg->isVisible());
        QVERIFY(!overlay()->isVisible());
        QCOMPARE(mainWindow->isVisible(), result == "main");
        QList<bool> sequence;
        for (const QList<QVariant> &args : minimized)
            sequence << args.at(0).toBool();
        // Hiding a shown window emits false. The tray area then emits true as well, matching what
        // hidingToTheTray shows.
        const QList<bool> expected =
            result == "main" ? QList<bool>{false} : QList<bool>{false, true};
        QCOMPARE(sequence, expected);
    }

    void rightButtonDoesNothing_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("hide area") << QPoint(300, 10);
        QTest::newRow("tray area") << QPoint(330, 10);
        QTest::newRow("body") << QPoint(150, 200);
    }

    void rightButtonDoesNothing()
    {
        QFETCH(QPoint, at);
        showWindow();
        const QPoint start = dlg->pos();
        QSignalSpy minimized(dlg, &SettingsDlg::minimizeSignal);
        // A right press and a move with the right button held neither hide nor drag, wherever they
        // land.
        mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        mouse(QEvent::MouseMove, at + QPoint(30, 5), Qt::NoButton, Qt::RightButton);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->pos(), start);
        QCOMPARE(minimized.count(), 0);
        QCOMPARE(dlg->windowOpacity(), 216 / 255.0); // no drag, so no attached overlay
    }

    void hidingToTheTray_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QList<bool>>("sequence");
        // When the window is shown, it emits false on hiding and then true for the tray. When it
        // is already hidden, only true is emitted.
        QTest::newRow("while shown") << true << QList<bool>{false, true};
        QTest::newRow("already hidden") << false << QList<bool>{true};
    }

    void hidingToTheTray()
    {
        QFETCH(bool, visible);
        QFETCH(QList<bool>, sequence);
        if (visible)
            showWindow();
        QSignalSpy minimized(dlg, &SettingsDlg::minimizeSignal);
        // Called directly, as the tray would call it, rather than through a mouse event.
        dlg->onSettingsClosedFromTray();
        QList<bool> got;
        for (const QList<QVariant> &args : minimized)
            got << args.at(0).toBool();
        QCOMPARE(got, sequence);
        QVERIFY(!dlg->isVisible());
        // Hiding to the tray leaves the main window hidden as well.
        QVERIFY(!mainWindow->isVisible());

        // The next plain hide goes back to the main window again.
        showWindow();
        // The spy is cleared so that only the signal from the plain hide below is counted.
        minimized.clear();
        dlg->hide();
        QCOMPARE(minimized.count(), 1);
        QCOMPARE(minimized.at(0).at(0).toBool(), false);
        // A plain hide emits false and shows the main window, so the tray path does not stay in
        // effect after it.
        QVERIFY(mainWindow->isVisible());
    }

    void tabColours()
    {
        QTabBar *bar = tabs()->tabBar();
        const QColor green(0, 170, 0);
        // The modulo assumes four tabs, and it picks two indices that differ from the starting tab
        // so that each setTabIndex call really changes the tab.
        const int start = tabs()->currentIndex(); // as the form left it
        const int first = (start + 1) % 4;
        const int second = (start + 2) % 4;
        const QColor untouched = bar->tabTextColor(start);

        dlg->setTabIndex(first);
        // The new current tab's text turns green, and the previous current tab's text turns white
        // on the next change.
        QCOMPARE(bar->tabTextColor(first), green);
        QCOMPARE(bar->tabTextColor(start), untouched); // nothing was green before
        dlg->setTabIndex(second);
        QCOMPARE(bar->tabTextColor(second), green);
        QCOMPARE(bar->tabTextColor(first), QColor(Qt::white));

        // Painting a tab red and then selecting the current tab again must leave the red in place,
        // because the colours are only redone when the index changes.
        bar->setTabTextColor(first, Qt::red);
        dlg->setTabIndex(second); // already current: no change at all
        QCOMPARE(bar->tabTextColor(first), QColor(Qt::red));
        QCOMPARE(tabs()->currentIndex(), second);
    }

    void overlayGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected"); // relative to the window's corner
        // In both rows the overlay leaves 5 on each side of the 363 width (353 wide) and 45 below
        // it: 429 - 77 - 307 = 45 and 100 - 18 - 37 = 45.
        QTest::newRow("form size") << QSize(363, 429) << QRect(5, 77, 353, 307);
        QTest::newRow("100 high") << QSize(363, 100) << QRect(5, 18, 353, 37);
    }

    void overlayGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        dlg->resize(size);
        showWindow();
        QWidget *over = overlay();
        QVERIFY(over->isVisible());
        // The overlay is its own window, so its position is made relative by subtracting the
        // dialog's position.
        QCOMPARE(QRect(over->pos() - dlg->pos(), over->size()), expected);
        // The key colour is cut away, the tab bar and the pages stay.
        QVERIFY(!over->mask().isEmpty());
        const QRect page = tabs()->currentWidget()->geometry();
        QVERIFY(over->mask().contains(tabs()->mapTo(over, page.center())));
    }

    void showCenteredOnTheMainWindowsScreen_data()
    {
        QTest::addColumn<QPoint>("mainAt");
        QTest::addColumn<QPoint>("expected");
        // Screens: (0, 0) 1024 x 768 and (1024, 100) 800 x 600; the window is 363 x 429.
        QTest::newRow("first screen") << QPoint(100, 100) << QPoint(512 - 181, 384 - 214);
        QTest::newRow("second screen")
            << QPoint(1300, 300) << QPoint(1024 + 400 - 181, 100 + 300 - 214);
    }

    void showCenteredOnTheMainWindowsScreen()
    {
        QFETCH(QPoint, mainAt);
        QFETCH(QPoint, expected);
        // Relies on the two screens written by main, and on the dialog keeping its form size of
        // 363 x 429.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(dlg->size(), QSize(363, 429));
        mainWindow->move(mainAt);
        showWindow();
        QCOMPARE(dlg->pos(), expected);
        QVERIFY(dlg->isVisible());
        // The window mask covers the centre but not the rounded corner, and its bounding box is
        // the full window.
        QVERIFY(dlg->mask().contains(QPoint(181, 214)));
        QVERIFY(!dlg->mask().contains(QPoint(0, 0))); // rounded corner
        QCOMPARE(dlg->mask().boundingRect(), QRect(0, 0, 363, 429));
    }

    void dragAttachesTheOverlayOnce()
    {
        showWindow();
        QWidget *over = overlay();
        const QRegion maskBefore = over->mask();
        const QPoint start = dlg->pos();
        const QPoint grip(150, 200);

        // A press alone does not re-parent the overlay; the first move with the left button held
        // does.
        mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(over->isWindow()); // a press alone attaches nothing
        mouse(QEvent::MouseMove, grip + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        // While dragging, the overlay is a child widget of the dialog at (5, 77), and the dialog
        // turns fully opaque.
        QVERIFY(!over->isWindow());
        QCOMPARE(over->parentWidget(), dlg);
        QCOMPARE(over->pos(), QPoint(5, 77));
        QVERIFY(over->isVisible());
        QCOMPARE(dlg->windowOpacity(), 1.0);

        // The overlay is moved away on purpose, so that a second attachment would show up as it
        // jumping back to (5, 77).
        over->move(7, 7);
        mouse(QEvent::MouseMove, grip + QPoint(30, 5), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(over->pos(), QPoint(7, 7)); // attached once only
        QCOMPARE(dlg->pos(), start + QPoint(30, 5));

        // On release the overlay becomes a top-level window again at the dialog's new corner plus
        // (5, 77), both opacities return to their shown values, and the mask is unchanged.
        mouse(QEvent::MouseButtonRelease, grip + QPoint(30, 5), Qt::LeftButton, Qt::NoButton);
        QVERIFY(over->isWindow());
        QVERIFY(over->isVisible());
        QCOMPARE(dlg->windowOpacity(), 216 / 255.0);
        QCOMPARE(over->windowOpacity(), 252 / 255.0);
        QCOMPARE(over->pos(), dlg->pos() + QPoint(5, 77));
        QCOMPARE(over->mask(), maskBefore);
        // The dialog tracks the mouse even with no button held.
        QVERIFY(dlg->testAttribute(Qt::WA_MouseTracking));
    }

    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The number is always shown with four decimals, commas group the whole part in threes,
        // and the minus sign goes before the groups. 999999.99996 rounds to 1000000.0000 before
        // grouping, so it shows as 1,000,000.0000. Non-finite values come out as inf, -inf and
        // nan.
        QTest::newRow("zero") << 0.0 << "0.0000";
        QTest::newRow("three digits") << 999.0 << "999.0000";
        QTest::newRow("one thousand") << 1000.0 << "1,000.0000";
        QTest::newRow("fraction") << 1234.5 << "1,234.5000";
        QTest::newRow("nine digits") << 123456789.0 << "123,456,789.0000";
        QTest::newRow("negative") << -1234567.25 << "-1,234,567.2500";
        QTest::newRow("negative, no group") << -999.5 << "-999.5000";
        QTest::newRow("negative, one group") << -1000.0 << "-1,000.0000";
        QTest::newRow("rounding before grouping") << 999999.99996 << "1,000,000.0000";
        QTest::newRow("infinite") << qInf() << "inf";
        QTest::newRow("minus infinite") << -qInf() << "-inf";
        QTest::newRow("not a number") << qQNaN() << "nan";
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        FormatProbe probe;
        QCOMPARE(probe.formatNumber(value), text);
    }

    // ---- Display operations -----------------------------------------------------------------

    void loadFromEngineShowsLiveValues()
    {
        // Every value is set on the engine before the window is shown, so showing the window is
        // what loads them into the labels.
        engine->setTreesSaved(12.5);
        engine->setOilSaved(0.123456);
        engine->setPowerSaved(1234.56789);
        engine->setUnoptimisedWatts(117);
        engine->setOptimisedWatts(80);
        engine->setWattsSaved(37);
        engine->setMonitorWatts(30);
        engine->setDiskWatts(8);
        engine->setCPUWatts(45);
        engine->setGFXWatts(20);
        engine->setOtherWatts(14);
        engine->setTotalWatts(117);
        engine->setNoShutdownIfList({"a.exe", "b.exe"});
        engine->setNoShutdownBefore(QTime(18, 30));
        engine->setAccountPower(1234.56789);
        engine->setAccountRank(42);
        showWindow();
        QCOMPARE(text("generalTreesSaved"), "12.5000");
        // The General labels use four decimals without grouping: 0.123456 shows as 0.1235. The
        // same 1234.56789 shows as 1234.5679 here and as 1,234.5679 on the account page.
        QCOMPARE(text("generalOilSaved"), "0.1235");
        QCOMPARE(text("generalPowerSaved"), "1234.5679");
        QCOMPARE(text("generalUnoptimisedPower"), "117 watt(s)");
        QCOMPARE(text("generalOptimisedPower"), "80 watt(s)");
        QCOMPARE(text("generalYouSave"), "37 watt(s)");
        QCOMPARE(text("mypowerMonitorWatt"), "30 watt(s)");
        QCOMPARE(text("mypowerHDDWatt"), "8 watt(s)");
        QCOMPARE(text("mypowerCPUWatt"), "45 watt(s)");
        QCOMPARE(text("mypowerGFXWatt"), "20 watt(s)");
        QCOMPARE(text("mypowerOtherWatt"), "14 watt(s)");
        QCOMPARE(text("mypowerTotalWatt"), "117 watt(s)");
        QCOMPARE(text("mypowerMonitor"), engine->getMonitorName());
        QCOMPARE(text("mypowerCPU"), engine->getCPUName());
        // The no-shutdown list is joined with ", " into a single field.
        QCOMPARE(field("advancedNeverShutdownIf"), "a.exe, b.exe");
        QCOMPARE(child<QTimeEdit>("advancedNeverShutdownBefore")->time(), QTime(18, 30));
        QCOMPARE(text("myaccountPower"), "1,234.5679");
        QCOMPARE(text("myaccountRank"), "42");
        QCOMPARE(field("myaccountUser"), engine->getUser());
    }

    void displayOnlyLeavesTheEngineAlone()
    {
        // The main window's one-second refresh.
        dlg->showPowerSaved(2.5, true);
        dlg->showTreesSaved(0.25, true);
        QCOMPARE(text("generalPowerSaved"), "2.5000");
        QCOMPARE(text("generalTreesSaved"), "0.2500");
        QCOMPARE(engine->getPowerSaved(), 0.0);
        QCOMPARE(engine->getTreesSaved(), 0.0);

        // With the flag false, the value is also written to the engine; a negative wattage passes
        // through unchanged.
        dlg->showPowerSaved(3.75, false);
        QCOMPARE(engine->getPowerSaved(), 3.75);
        dlg->showMonitorWatts(-3, false);
        QCOMPARE(engine->getMonitorWatts(), -3);
        QCOMPARE(text("mypowerMonitorWatt"), "-3 watt(s)");

        // Once the engine has given the user's scheme back, it takes no more edits.
        QVERIFY(engine->uninitialise(false));
        dlg->showPowerSaved(9.5, false);
        dlg->showMonitorOffTime(40, false, false);
        QCOMPARE(text("generalPowerSaved"), "9.5000");
        QCOMPARE(text("generalMonitorTime"), "40 hour(s)");
        QCOMPARE(engine->getPowerSaved(), 3.75);
        QVERIFY(engine->getMonitorOffTime() != 40);
    }

    void pcOffOption_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        // 0 selects shutdown, and every other value, 7 included, selects hibernate.
        QTest::newRow("shutdown") << 0 << "advancedPCShutDown"
                                  << "Shutdown PC after";
        QTest::newRow("hibernate") << 1 << "advancedPCHibernate"
                                   << "Hibernate PC after";
        QTest::newRow("any other value") << 7 << "advancedPCHibernate"
                                         << "Hibernate PC after";
    }

    void pcOffOption()
    {
        QFETCH(int, option);
        QFETCH(QString, button);
        QFETCH(QString, label);
        // Display only: the radio button and the General description follow the option without
        // writing to the engine.
        dlg->showPCOffOption(option, true);
        QVERIFY(checked(button.toLatin1()));
        QCOMPARE(text("generalPCTimeDesc"), label);
    }

    // ---- General page -----------------------------------------------------------------------

    void modeButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("times"); // monitor, disk, PC off
        QTest::addColumn<QList<bool>>("minutes");
        // Each preset sets all three times and units: Low is monitor 15 minutes, disk 1 hour and
        // PC off never; Medium is 10 minutes, 30 minutes and 4 hours; High is 5 minutes, 15
        // minutes and 1 hour.
        QTest::newRow("Low") << "generalLowMode" << 0 << QList<int>{15, 1, 0}
                             << QList<bool>{true, false, false};
        QTest::newRow("Medium") << "generalMediumMode" << 1 << QList<int>{10, 30, 4}
                                << QList<bool>{true, true, false};
        QTest::newRow("High") << "generalHighMode" << 2 << QList<int>{5, 15, 1}
                              << QList<bool>{true, true, false};
    }

    void modeButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(QList<int>, times);
        QFETCH(QList<bool>, minutes);
        // The test starts in Custom, with hours, a PC time in minutes and hibernate, so each
        // preset has something to overwrite.
        engine->setMode(3);
        engine->setMonitorOffTime(7, false);
        engine->setDiskOffTime(9, false);
        engine->setPCOffTime(45, true);
        engine->setPCOffOption(1);
        showWindow();

        auto *modeButton = child<QAbstractButton>(button.toLatin1());
        for (int round = 0; round < 2; ++round) { // clicking the checked mode applies it again
            modeButton->click();
            QCOMPARE(engine->getMode(), mode);
            QCOMPARE(engine->getMonitorOffTime(), times[0]);
            QCOMPARE(engine->isMonitorOffInMinutes(), minutes[0]);
            QCOMPARE(engine->getDiskOffTime(), times[1]);
            QCOMPARE(engine->isDiskOffInMinutes(), minutes[1]);
            // The PC-off time is read back in the unit the preset is expected to use.
            QCOMPARE(engine->getPCOffController()->getConfiguredTime(minutes[2]), times[2]);
            // Every preset also switches the PC-off action back to shutdown (0).
            QCOMPARE(engine->getPCOffOption(), 0);
            QCOMPARE(text("generalMonitorTime"), timeText(times[0], minutes[0]));
            QCOMPARE(text("generalDiskTime"), timeText(times[1], minutes[1]));
            QCOMPARE(text("generalPCTime"), timeText(times[2], minutes[2]));
            QCOMPARE(field("advancedMonitorOffTime"), QString::number(times[0]));
            QCOMPARE(field("advancedDisksTime"), QString::number(times[1]));
            QCOMPARE(field("advancedPCTime"), QString::number(times[2]));
            QCOMPARE(checked("advancedMonitorOffTimeMinutes"), minutes[0]);
            QCOMPARE(checked("advancedDisksTimeMinutes"), minutes[1]);
            QCOMPARE(checked("advancedPCMinutes"), minutes[2]);
            QVERIFY(checked("advancedPCShutDown"));
            QCOMPARE(text("generalPCTimeDesc"), "Shutdown PC after");
            engine->setMonitorOffTime(7, false); // undone by the next click
        }
    }

    void customButtonTouchesNoTime()
    {
        // Custom only switches the mode to 3; the stored monitor time of 7 hours and the Advanced
        // field both stay as they were.
        engine->setMode(2);
        engine->setMonitorOffTime(7, false);
        showWindow();
        child<QAbstractButton>("generalCustomMode")->click();
        QCOMPARE(engine->getMode(), 3);
        QCOMPARE(engine->getMonitorOffTime(), 7);
        QVERIFY(!engine->isMonitorOffInMinutes());
        QCOMPARE(field("advancedMonitorOffTime"), "7");
        QVERIFY(checked("generalCustomMode"));
    }

    void editButtonsOpenTheAdvancedField_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::newRow("monitor") << "switchedit"
                                 << "advancedMonitorOffTime";
        QTest::newRow("disks") << "spinedit"
                               << "advancedDisksTime";
        QTest::newRow("PC") << "pcedit"
                            << "advancedPCTime";
    }

    void editButtonsOpenTheAdvancedField()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        // Starting on tab 0 makes the switch to the Advanced tab, index 2, visible.
        dlg->setTabIndex(0);
        showWindow();
        child<QAbstractButton>(button.toLatin1())->click();
        QCOMPARE(tabs()->currentIndex(), 2);
        auto *edit = child<QLineEdit>(field.toLatin1());
        // Focus is checked on the edit's own window, because the tabs sit in the overlay window
        // rather than in the dialog.
        QCOMPARE(edit->window()->focusWidget(), edit);
    }

    // ---- Advanced page ----------------------------------------------------------------------

    void apply_data()
    {
        // Stored value and unit, then the field's text and the minutes button, per time;
        // then what the engine holds after Apply.
        QTest::addColumn<QList<int>>("stored"); // monitor, disk, PC
        // In each list, entry 0 is the monitor, entry 1 the disk and entry 2 the PC off time, in
        // step with fields, minuteButtons and hourButtons.
        QTest::addColumn<QList<bool>>("storedMinutes");
        QTest::addColumn<QStringList>("typed"); // null: leave the field
        QTest::addColumn<QList<bool>>("chooseMinutes");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QList<bool>>("expectedMinutes");

        const QList<int> base{15, 30, 1};
        const QList<bool> baseUnits{true, true, false};
        const QStringList untouched{QString(), QString(), QString()};
        QTest::newRow("nothing changed")
            << base << baseUnits << untouched << baseUnits << base << baseUnits;
        // The data expects a typed 3 to be raised to 5 when both the stored unit and the chosen
        // unit are minutes. In the next rows, where the stored unit was hours, no raise is
        // expected.
        QTest::newRow("disk 30 minutes, 3 typed, minutes kept: 5 minutes")
            << base << baseUnits << QStringList{QString(), "3", QString()} << baseUnits
            << QList<int>{15, 5, 1} << baseUnits;
        QTest::newRow("disk 30 minutes, 3 typed, hours chosen: 3 hours")
            << base << baseUnits << QStringList{QString(), "3", QString()}
            << QList<bool>{true, false, false} << QList<int>{15, 3, 1}
            << QList<bool>{true, false, false};
        QTest::newRow("disk 1 hour, 3 typed, minutes chosen: 3 minutes")
            << QList<int>{15, 1, 1} << QList<bool>{true, false, false}
            << QStringList{QString(), "3", QString()} << baseUnits << QList<int>{15, 3, 1}
            << baseUnits;
        QTest::newRow("disk 1 hour, switched to minutes: no raise")
            << QList<int>{15, 1, 1} << QList<bool>{true, false, false} << untouched << baseUnits
            << QList<int>{15, 1, 1} << baseUnits;
        QTest::newRow("disk 0 is never")
            << base << baseUnits << QStringList{QString(), "0", QString()} << baseUnits
            << QList<int>{15, 0, 1} << baseUnits;
        QTest::newRow("monitor hours chosen, nothing typed: 15 hours")
            << base << baseUnits << untouched << QList<bool>{false, true, false} << base
            << QList<bool>{false, true, false};
        QTest::newRow("PC 1 hour, minutes chosen: 1 minute")
            << base << baseUnits << untouched << QList<bool>{true, true, true} << base
            << QList<bool>{true, true, true};
        QTest::newRow("numbers and units changed together")
            << base << baseUnits << QStringList{"20", "2", "90"} << QList<bool>{false, false, true}
            << QList<int>{20, 2, 90} << QList<bool>{false, false, true};
        // Text that does not parse as a whole number, such as "abc", "x1" or "1x", is taken as 0.
        QTest::newRow("letters are 0") << base << baseUnits << QStringList{"abc", "x1", "1x"}
                                       << baseUnits << QList<int>{0, 0, 0} << baseUnits;
        // Negative numbers leave the stored numbers and units in place, even though different
        // units were chosen on the page.
        QTest::newRow("negative numbers are refused with their units")
            << base << baseUnits << QStringList{"-5", "-1", "-60"}
            << QList<bool>{false, false, true} << base << baseUnits;
    }

    void apply()
    {
        QFETCH(QList<int>, stored);
        QFETCH(QList<bool>, storedMinutes);
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, chooseMinutes);
        QFETCH(QList<int>, expected);
        QFETCH(QList<bool>, expectedMinutes);

        // Mode 1 is stored first so that Apply's switch to Custom (3) can be seen.
        engine->setMode(1);
        engine->setMonitorOffTime(stored[0], storedMinutes[0]);
        engine->setDiskOffTime(stored[1], storedMinutes[1]);
        engine->setPCOffTime(stored[2], storedMinutes[2]);
        showWindow();

        for (int i = 0; i < 3; ++i) {
            // A null entry leaves the field with the value loaded at show time.
            if (!typed[i].isNull())
                child<QLineEdit>(fields[i])->setText(typed[i]);
            // Exactly one unit button per time is checked before Apply.
            child<QAbstractButton>(chooseMinutes[i] ? minuteButtons[i] : hourButtons[i])
                ->setChecked(true);
        }
        // The Advanced page reaches the engine only through Apply.
        QCOMPARE(engine->getMonitorOffTime(), stored[0]);
        QCOMPARE(engine->isMonitorOffInMinutes(), storedMinutes[0]);

        // Apply writes all three times, re-displays them from the engine and switches to Custom.
        child<QAbstractButton>("applyButton")->click();

        QCOMPARE(engine->getMonitorOffTime(), expected[0]);
        QCOMPARE(engine->isMonitorOffInMinutes(), expectedMinutes[0]);
        QCOMPARE(engine->getDiskOffTime(), expected[1]);
        QCOMPARE(engine->isDiskOffInMinutes(), expectedMinutes[1]);
        QCOMPARE(engine->isPCOffInMinutes(), expectedMinutes[2]);
        QCOMPARE(engine->getPCOffController()->getConfiguredTime(expectedMinutes[2]), expected[2]);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(text(labels[i]), timeText(expected[i], expectedMinutes[i]));
            QCOMPARE(field(fields[i]), QString::number(expected[i]));
        }
        QCOMPARE(engine->getMode(), 3);
        QVERIFY(checked("generalCustomMode"));
        // Apply saves the user data; init removed the file, so its presence shows it was written.
        QVERIFY(QFile::exists(UserData::path()));
    }

    // The engine holds every time within 0 ... INT_MAX seconds. Apply judges the number in the
    // unit chosen on the page and refuses a time that does not fit whole, number and unit, as
    // it refuses a negative one. Each row stores the time in the other unit, so the number
    // cannot reach the engine through the old unit unharmed either.
    void applyJudgesTheFit_data()
    {
        QTest::addColumn<int>("time"); // index into the controls: monitor, disk, PC off
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("storedMinutes");
        QTest::addColumn<QString>("typed"); // null: leave the field
        QTest::addColumn<bool>("chooseMinutes");
        QTest::addColumn<bool>("taken");

        // INT_MAX / 60 = 35791394, and 35791394 x 60 = 2147483640 fits; INT_MAX / 3600 = 596523,
        // and 596523 x 3600 = 2147482800 fits. One more than either does not fit.
        const int intMax = std::numeric_limits<int>::max();
        const char *names[] = {"monitor", "disk", "PC off"};
        for (int time = 0; time < 3; ++time) {
            for (const bool minutes : {true, false}) {
                const int largest = intMax / (minutes ? 60 : 3600); // 35791394 or 596523
                const auto row = [&](const char *what, const QString &typed, bool taken) {
                    QTest::addRow("%s in %s: %s", names[time], minutes ? "minutes" : "hours", what)
                        << time << (minutes ? 2 : 30) << !minutes << typed << minutes << taken;
                };
                row("largest that fits", QString::number(largest), true);
                row("one more", QString::number(largest + 1), false);
                row("INT_MAX", QString::number(intMax), false);
                // Twenty nines are beyond any int, so the text cannot be taken as a number at all.
                row("past every integer", "99999999999999999999", false);
                row("negative", "-1", false);
            }
            // The field is left as loaded and hours are chosen: 1000000 hours is 3600000000
            // seconds, which is more than INT_MAX, so Apply must keep the stored minutes.
            QTest::addRow("%s: stored minutes that do not fit in hours", names[time])
                << time << 1000000 << true << QString() << false << false;
        }
    }

    void applyJudgesTheFit()
    {
        QFETCH(int, time);
        QFETCH(int, stored);
        QFETCH(bool, storedMinutes);
        QFETCH(QString, typed);
        QFETCH(bool, chooseMinutes);
        QFETCH(bool, taken);

        // The two times not under test get ordinary values, so only the chosen one can be refused.
        engine->setMonitorOffTime(time == 0 ? stored : 15, time == 0 ? storedMinutes : true);
        engine->setDiskOffTime(time == 1 ? stored : 30, time == 1 ? storedMinutes : true);
        engine->setPCOffTime(time == 2 ? stored : 1, time == 2 ? storedMinutes : false);
        showWindow();
        if (!typed.isNull())
            child<QLineEdit>(fields[time])->setText(typed);
        child<QAbstractButton>(chooseMinutes ? minuteButtons[time] : hourButtons[time])
            ->setChecked(true);
        child<QAbstractButton>("applyButton")->click();

        // A taken row expects the typed number in the chosen unit; a refused row expects the
        // stored number in the stored unit.
        const int value = taken ? typed.toInt() : stored;
        const bool inMinutes = taken ? chooseMinutes : storedMinutes;
        const int held[] = {engine->getMonitorOffTime(), engine->getDiskOffTime(),
                            engine->getPCOffController()->getConfiguredTime(inMinutes)};
        const bool heldMinutes[] = {engine->isMonitorOffInMinutes(), engine->isDiskOffInMinutes(),
                                    engine->isPCOffInMinutes()};
        QCOMPARE(held[time], value);
        QCOMPARE(heldMinutes[time], inMinutes);
        // The page shows what the engine holds.
        QCOMPARE(field(fields[time]), QString::number(value));
        QCOMPARE(checked(minuteButtons[time]), inMinutes);
        QCOMPARE(checked(hourButtons[time]), !inMinutes);
        QCOMPARE(text(labels[time]), timeText(value, inMinutes));
        // Apply switches to Custom whether or not the time was taken.
        QCOMPARE(engine->getMode(), 3);
    }

    void applyTakesTheActionAndTheTime()
    {
        engine->setPCOffOption(0);
        showWindow();
        child<QAbstractButton>("advancedPCHibernate")->setChecked(true);
        child<QTimeEdit>("advancedNeverShutdownBefore")->setTime(QTime(18, 0));
        // The action and the time edits wait for Apply before reaching the engine.
        QCOMPARE(engine->getPCOffOption(), 0);
        child<QAbstractButton>("applyButton")->click();
        QCOMPARE(engine->getPCOffOption(), 1);
        QCOMPARE(text("generalPCTimeDesc"), "Hibernate PC after");
        QCOMPARE(engine->getNoShutdownBefore(), QTime(18, 0));
    }

    void neverShutDownIf_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // The text is split on commas, each name is trimmed, and empty or blank parts are dropped.
        QTest::newRow("empty part dropped")
            << "a.exe, b.exe,,c.exe" << QStringList{"a.exe", "b.exe", "c.exe"};
        QTest::newRow("empty text") << "" << QStringList{};
        QTest::newRow("blank names dropped") << " x.exe , ,y.exe," << QStringList{"x.exe", "y.exe"};
    }

    void neverShutDownIf()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        engine->setNoShutdownIfList({"old.exe"});
        showWindow();
        auto *edit = child<QLineEdit>("advancedNeverShutdownIf");
        // The field is painted red first, to check that Apply sets its text colour back to black
        // in every colour group.
        QPalette red = edit->palette();
        red.setColor(QPalette::Text, Qt::red);
        edit->setPalette(red);
        edit->setText(typed);
        child<QAbstractButton>("applyButton")->click();
        QCOMPARE(engine->getNoShutdownIf(), names);
        // Apply stores the cleaned list but leaves the field's text exactly as typed.
        QCOMPARE(edit->text(), typed);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(edit->palette().color(group, QPalette::Text), QColor(Qt::black));
    }

    void advancedControlsAreNotConnected()
    {
        engine->setMonitorOffTime(15, true);
        engine->setPCOffOption(0);
        showWindow();
        auto *edit = child<QLineEdit>("advancedMonitorOffTime");
        edit->setText("42");
        // editingFinished is emitted by hand, and the clicks and time change are made directly, to
        // show that none of these controls writes to the engine without Apply.
        emit edit->editingFinished();
        child<QAbstractButton>("advancedMonitorOffTimeHours")->click();
        child<QAbstractButton>("advancedPCHibernate")->click();
        child<QTimeEdit>("advancedNeverShutdownBefore")->setTime(QTime(3, 0));
        auto *names = child<QLineEdit>("advancedNeverShutdownIf");
        names->setText("z.exe");
        emit names->editingFinished();
        QCOMPARE(engine->getMonitorOffTime(), 15);
        QVERIFY(engine->isMonitorOffInMinutes());
        QCOMPARE(engine->getPCOffOption(), 0);
        QVERIFY(engine->getNoShutdownIf().isEmpty());
        QVERIFY(engine->getNoShutdownBefore() != QTime(3, 0));
    }

    void unappliedInputIsLostOnTheNextShow()
    {
        engine->setMonitorOffTime(15, true);
        showWindow();
        // Input that was never applied is replaced when the window is shown again, because showing
        // reloads the page from the engine.
        child<QLineEdit>("advancedMonitorOffTime")->setText("42");
        child<QAbstractButton>("advancedMonitorOffTimeHours")->setChecked(true);
        dlg->hide();
        showWindow();
        QCOMPARE(field("advancedMonitorOffTime"), "15");
        QVERIFY(checked("advancedMonitorOffTimeMinutes"));
        QCOMPARE(engine->getMonitorOffTime(), 15);
    }

    // Last: after QCoreApplication::exit, Qt refuses every further QEventLoop::exec.
    void closingQuitsTheApplication()
    {
        showWindow();
        QEventLoop loop;
        // The close is queued so that it runs inside the loop started below.
        QTimer::singleShot(0, dlg, [this] { dlg->close(); });
        // If the application does not quit within 5 seconds, the loop ends with 7.
        // QCoreApplication::exit ends every running loop with its own code, so 0 means closing the
        // window quit the application.
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(7); });
        QCOMPARE(loop.exec(), 0);
        // The overlay is hidden along with the dialog when it closes.
        QVERIFY(!overlay()->isVisible());
    }
};

int main(int argc, char **argv)
{

    // Two screens side by side, the second one's origin away from (0, 0), from Qt's own
    // offscreen platform.
    const QString config = QDir::homePath() + QStringLiteral("/screens.json");
    // The file goes in the home directory, which QDir resolves before QStandardPaths test mode is
    // turned on in initTestCase.
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config));
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
        {"name": "right", "x": 1024, "y": 100, "width": 800, "height": 600, "logicalDpi": 96}
    ]})");
    file.close();
    // The platform has to be chosen before QApplication is constructed; configfile makes the
    // offscreen platform read the screens from the file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());

    QApplication app(argc, argv);
    // Kept alive for the whole run, alongside the program's look, so the window is built the same
    // way as in the program.
    SvResources images;
    useProgramLook();
    TestSettingsDlg test;
    // qExec runs the slots in declaration order, which is why closingQuitsTheApplication is
    // declared last.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsDlg.moc"
