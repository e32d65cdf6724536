/*
 * Runs the program's small frameless main window and its tray icon. init builds the interface,
 * fills the tray menu and starts a one-second timer that copies the engine's trees, oil and power
 * totals into the labels, and showAtStartup then centres the window, creates the settings window
 * and shows itself. Hiding or minimising sends the window to the tray, storing its position for
 * Restore and showing a tray balloon; the settings button swaps this window for the settings
 * window. Closing saves the engine's settings and leaves through quitApplication, and the
 * closingDown flag makes later close events do nothing.
 */
#include "ui/MainDlg.h"

#include "engine/SvEngine.h"
#include "skin/roundedRegion.h"
#include "ui/SettingsDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

namespace {
// Tool window, frameless, with the minimise hint (0x480B).
const Qt::WindowFlags mainWindowFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
} // namespace

// closeArea spans (100,-4) to (122,11) in window coordinates; a left click inside it hides the
// window.
MainDlg::MainDlg()
    : MoveableDlg(nullptr), settingsDlg(nullptr), engine(nullptr), backgroundPixmap(nullptr),
      trayIcon(nullptr), trayMenu(nullptr), minimizeAction(nullptr), refreshTimer(this),
      savedPos(0, 0), closeArea(QPoint(100, -4), QPoint(122, 11)), settingsShown(false),
      balloonShown(false), closingDown(false)
{
    // No such image is compiled in: the pixmap stays null and is never drawn.
    backgroundPixmap = new QPixmap(QStringLiteral(":/new/prefix1/main/background.bmp"));
    // The tray icon has no parent, so the destructor deletes it; the menu has this window as
    // parent.
    trayIcon = new QSystemTrayIcon();
    trayMenu = new QMenu(this);
    setWindowTitle(QStringLiteral("Solvane"));
    // However the program ends, a close arriving afterwards belongs to the shutdown.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { closingDown = true; });
}

MainDlg::~MainDlg()
{
    delete backgroundPixmap;
    delete trayIcon;
    delete trayMenu;
}

// Needs an engine that reports itself initialised; without one it returns false after setting up
// the interface, and then no tray icon or timer exists.
bool MainDlg::init(SvEngine *engine)
{
    ui.setupUi(this);
    setWindowFlags(mainWindowFlags);
    connect(ui.settings, &QPushButton::clicked, this, &MainDlg::onSettingsClicked);
    if (!engine || !engine->isInitialised())
        return false;
    this->engine = engine;

    QAction *restoreAction = trayMenu->addAction(tr("Restore"));
    QFont bold = restoreAction->font();
    bold.setBold(true);
    restoreAction->setFont(bold);
    connect(restoreAction, &QAction::triggered, this, &MainDlg::Restore);
    minimizeAction = trayMenu->addAction(tr("Minimize"));
    // Minimize only hides; showAtStartup later also connects this action to the settings window.
    connect(minimizeAction, &QAction::triggered, this, &QWidget::hide);
    trayMenu->addSeparator();
    QAction *exitAction = trayMenu->addAction(tr("Exit Solvane 2"));
    connect(exitAction, &QAction::triggered, this, [this] { quitApplication(); });

    trayIcon->setIcon(QIcon(QStringLiteral(":/new/prefix1/solvane_small.png")));
    trayIcon->setToolTip(QStringLiteral("Solvane"));
    trayIcon->setContextMenu(trayMenu);
    // Only a double click restores; other activations leave the window alone.
    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainDlg::iconActivated);
    trayIcon->setVisible(true);
    // Hidden to the tray with no tray to show it, the window could only come back by a restart.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fputs("No system tray is available: Solvane2 cannot show its tray icon.\n", stdout);
        std::fflush(stdout);
    }

    // Every 1000 ms the labels are refreshed from the engine.
    connect(&refreshTimer, &QTimer::timeout, this, &MainDlg::updatesavingvalues);
    refreshTimer.setInterval(1000);
    refreshTimer.start();
    return true;
}

void MainDlg::showAtStartup()
{
    // Example: a screen from 0 to 1919 wide and a 140-pixel window give x = 959 - 70 = 889.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Right and bottom edges inclusive, halves rounded toward zero.
        const QRect area = screen->geometry();
        move((area.left() + area.right()) / 2 - width() / 2,
             (area.top() + area.bottom()) / 2 - height() / 2);
    }

    // Created here rather than in init, and set up with the engine init stored, so init must run
    // first.
    settingsDlg = new SettingsDlg(this);
    if (!settingsDlg->init(engine)) {
        // Without a usable settings window every call that would reach it does nothing.
        delete settingsDlg;
        settingsDlg = nullptr;
        std::fputs("Error: Not enough memory to load Settings dialog", stdout);
        std::fflush(stdout);
        return;
    }
    connect(settingsDlg, &SettingsDlg::minimizeSignal, this, &MainDlg::settingsDlgClosed);
    settingsDlg->trySendingStats(true);
    if (minimizeAction)
        connect(minimizeAction, &QAction::triggered, settingsDlg,
                &SettingsDlg::onSettingsClosedFromTray);

    // The mask takes the window's current size, so it is shaped before the first show.
    applyShape();
    if (engine)
        updatesavingvalues();
    showNormal();
    // Stored after the window is shown, so Restore brings it back to this place.
    savedPos = pos();
    activateWindow();
}

void MainDlg::showTrayMessage()
{
    // The balloon stays up for 10000 ms.
    trayIcon->showMessage(tr("Solvane 2"),
                          tr("The program will keep running in the system tray. To terminate "
                             "the program, choose Exit in the context menu of the system tray "
                             "entry."),
                          QSystemTrayIcon::Information, 10000);
}

void MainDlg::applyShape()
{
    // The pointer is tested rather than QPixmap::isNull, so once the constructor has run the shape
    // is always applied.
    if (!backgroundPixmap)
        return;
    setWindowOpacity(0.85);
    // Corner radius 10, computed once from the current rectangle; later resizes keep this mask.
    setMask(roundedRegion(rect(), 10));
}

// store true also writes the value into the engine; the timer passes false, since its values come
// from the engine already. The settings window gets the same value.
void MainDlg::showTreesSaved(double value, bool store)
{
    if (store && engine)
        engine->setTreesSaved(value);
    // Four decimals: 1.5 is shown as "1.5000".
    ui.resSavedTrees->setText(QString::asprintf("%0.4f", value));
    if (settingsDlg)
        settingsDlg->showTreesSaved(value, true);
}

void MainDlg::showOilSaved(double value, bool store)
{
    if (store && engine)
        engine->setOilSaved(value);
    ui.resSavedOil->setText(QString::asprintf("%0.4f", value));
    if (settingsDlg)
        settingsDlg->showOilSaved(value, true);
}

void MainDlg::showPowerSaved(double value, bool store)
{
    if (store && engine)
        engine->setPowerSaved(value);
    ui.resSavedPower->setText(QString::asprintf("%0.4f", value));
    if (settingsDlg)
        settingsDlg->showPowerSaved(value, true);
}

void MainDlg::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        Restore();
}

void MainDlg::Restore()
{
    // A visible settings window counts as shown, so it is activated instead of the main window
    // coming back.
    const bool settingsVisible = settingsDlg && settingsDlg->isVisible();
    if (!isVisible() && !settingsVisible) {
        // Puts back the flags that the minimise handling replaced with Qt::SubWindow.
        setWindowFlags(mainWindowFlags);
        // One pixel wider and higher than at start-up; the start-up mask stays.
        resize(141, 171);
        move(savedPos);
        showNormal();
    }
    activateWindow();
}

// Reads the three totals from the engine and shows them without storing them back; does nothing
// before init succeeded.
void MainDlg::updatesavingvalues()
{
    if (!engine)
        return;
    showTreesSaved(engine->getTreesSaved(), false);
    showOilSaved(engine->getOilSaved(), false);
    showPowerSaved(engine->getPowerSaved(), false);
}

// Called through minimizeSignal from the settings window; the balloon appears only for a close
// from the tray, and only once per run.
void MainDlg::settingsDlgClosed(bool bFromSysTray)
{
    settingsShown = false;
    if (!balloonShown && bFromSysTray) {
        showTrayMessage();
        balloonShown = true;
    }
}

void MainDlg::onSettingsClicked()
{
    // Does nothing when the settings window failed to load in showAtStartup.
    if (!settingsDlg)
        return;
    settingsDlg->setTabIndex(2);
    // Set before hide so that hideEvent neither stores the position nor shows the balloon for this
    // switch.
    settingsShown = true;
    hide();
    settingsDlg->showCentered();
}

bool MainDlg::event(QEvent *event)
{
    // On minimising, the position is stored for Restore, and returning true keeps QWidget from
    // handling the state change; unlike hideEvent, this shows the balloon on every minimise.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        savedPos = pos();
        // Takes the window off the screen; Restore gives it its flags back.
        setWindowFlags(Qt::SubWindow);
        showTrayMessage();
        return true;
    }
    return QWidget::event(event);
}

void MainDlg::mousePressEvent(QMouseEvent *event)
{
    // A left press in the close area hides the window; the press still goes to MoveableDlg.
    if (event->button() == Qt::LeftButton && closeArea.contains(event->position().toPoint()))
        hide();
    MoveableDlg::mousePressEvent(event);
}

void MainDlg::mouseMoveEvent(QMouseEvent *event)
{
    MoveableDlg::mouseMoveEvent(event);
}

void MainDlg::closeEvent(QCloseEvent *event)
{
    // During shutdown the close does nothing, so settings are neither saved nor saved twice.
    if (closingDown || QCoreApplication::closingDown())
        return;
    if (engine)
        engine->saveSettings();
    event->accept();
    quitApplication();
}

void MainDlg::hideEvent(QHideEvent *event)
{
    // Only while the tray icon is visible and no switch to the settings window is under way; the
    // position is stored for Restore and the balloon shown once.
    if (trayIcon->isVisible() && !settingsShown) {
        savedPos = pos();
        if (!balloonShown) {
            showTrayMessage();
            balloonShown = true;
        }
    }
    event->accept();
}

void MainDlg::quitApplication()
{
    // Set first, so any close event arriving while the program exits is ignored by closeEvent.
    closingDown = true;
    // Before the event loop runs (the splash screen's finish waits for the window with
    // processEvents) an exit would be lost: ask again once the loop is there.
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(0, this, &MainDlg::quitApplication);
        return;
    }
    // Not quit(): Qt 6 would first close every window and run their close handling again.
    QCoreApplication::exit(0);
}
