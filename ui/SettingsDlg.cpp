// The window as a whole: construction, init, the overlay, showing and hiding, the mouse, the
// tabs, the connections and the filling from the engine. The pages are in SettingsDlgPower.cpp
// (General, My power, Advanced) and SettingsDlgAccount.cpp (My account).

#include "ui/SettingsDlg.h"

#include "engine/PCOffController.h"
#include "engine/SettingsFile.h"
#include "engine/SvEngine.h"
#include "skin/roundedRegion.h"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Used by updateOverlay as the overlay's transparent key; any widget pixel drawn in exactly this
// colour would be cut away with it.
const QColor overlayKey(0, 0, 1);
// Text colour of the current tab; onTabChanged turns the tab that loses it back to white.
const QColor activeTabColour(0, 170, 0);
// Opacity of the settings window whenever no drag is under way; mouseReleaseEvent restores it
// after a drag made it opaque.
const double settingsOpacity = 0.85;
const double overlayOpacity = 0.99;
} // namespace

// hideArea and trayArea are in window coordinates and are tested by mousePressEvent. A previousTab
// of -1 means no tab has been coloured yet.
SettingsDlg::SettingsDlg(QWidget *parent)
    : MoveableDlg(parent), ui(), background(nullptr), backgroundMask(),
      hideArea(QPoint(286, 2), QPoint(310, 17)), trayArea(QPoint(310, 2), QPoint(351, 17)),
      overlayAttached(false), engine(nullptr), overlay(new QWidget(this)), statsTimer(this),
      comms(nullptr), backgroundSend(false), previousTab(-1), hidingToTray(false)
{
}

SettingsDlg::~SettingsDlg()
{
    // The tab widget dies with the overlay; its page removals must not reach onTabChanged,
    // which would repaint the overlay half-way through its destruction.
    if (ui.mainTab)
        disconnect(ui.mainTab, nullptr, this, nullptr);
    // Deleting the overlay here removes it from this window's children, so QObject's own cleanup
    // does not delete it a second time.
    delete overlay;
    overlay = nullptr;
    delete background;
    background = nullptr;
}

bool SettingsDlg::engineLive() const
{
    // A null engine also counts as not live, so the show… operations and the account slots leave
    // the engine alone until init has stored one.
    return engine && engine->isInitialised();
}

bool SettingsDlg::init(SvEngine *engine_)
{
    comms.setEngine(engine_);
    // The form is built before the engine check, so its widgets exist even when init returns
    // false.
    ui.setupUi(this);
    if (!engine_ || !engine_->isInitialised())
        return false;
    // Stored only after the check, so engineLive stays false after a failed init.
    engine = engine_;

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    if (!initBackground())
        return false;

    // The overlay becomes a frameless top-level window of its own, and the layout moves the tab
    // widget into it, so the tabs draw at the overlay's opacity rather than this window's.
    overlay->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    overlay->setWindowOpacity(overlayOpacity);
    auto *layout = new QVBoxLayout;
    layout->addWidget(ui.mainTab);
    layout->setContentsMargins(0, 0, 0, 0);
    overlay->setLayout(layout);
    // The tab widget paints no background of its own, so the overlay's key colour shows through
    // wherever the tab bar and pages leave gaps.
    ui.mainTab->setAutoFillBackground(false);

    // Filling the controls happens before connectSignals. Setting a value, such as the savings
    // check state, therefore cannot fire an edit slot that writes back into the engine.
    // initAccountView then always starts on the signed-out page.
    loadFromEngine();
    initAccountView();
    connectSignals();

    // 60000 ms, one check a minute. trySendingStats runs with bIgnoreTime false and uploads only
    // when a day has passed.
    statsTimer.setInterval(60000);
    connect(&statsTimer, SIGNAL(timeout()), this, SLOT(trySendingStats()));
    statsTimer.start();
    return true;
}

bool SettingsDlg::initBackground()
{
    // The settings image is not among the compiled-in ones: the pixmap is null, the mask
    // empty, and the shape comes from the rounded region of showCentered.
    background = new QPixmap(":/new/prefix2/settings/background.bmp");
    backgroundMask = background->createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor);
    background->setMask(backgroundMask);
    setMask(backgroundMask);
    setWindowOpacity(settingsOpacity);
    return true;
}

void SettingsDlg::showCentered()
{
    // The screen under the main window's centre, even while that window is hidden.
    QWidget *owner = parentWidget();
    // screenAt gives null for a point on no screen, for example a window dragged off every
    // monitor; the owner's own screen is then used.
    QScreen *screen = owner ? QGuiApplication::screenAt(owner->frameGeometry().center())
                            : QGuiApplication::primaryScreen();
    if (!screen)
        screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the area is empty, so the window lands at minus half its size. A width
    // of 360 gives x = 0 + 0 - 180 = -180.
    const QRect area = screen ? screen->geometry() : QRect();
    move(area.left() + area.width() / 2 - width() / 2,
         area.top() + area.height() / 2 - height() / 2);
    loadFromEngine();
    // The rounded region with radius 10 replaces the colour mask that initBackground set.
    setMask(roundedRegion(QRect(0, 0, width(), height()), 10));
    updateOverlay(false);
    setWindowModality(Qt::WindowModal);
    showNormal();
}

void SettingsDlg::updateOverlay(bool geometryOnly)
{
    const int h = height();
    // The overlay starts 18% down and stops 45 pixels above the bottom. With a height of 400: top
    // = 72, offset (5, 72), size (width - 10) by 283. pos() is in screen coordinates because the
    // overlay is a top-level window.
    const int top = int(h * 0.18);
    overlay->move(pos() + QPoint(5, top));
    overlay->resize(width() - 10, h - top - 45);
    if (geometryOnly)
        return;

    // Paint the overlay in a key colour nothing else uses, then cut that colour away, so only
    // the tab bar and the black pages remain of the overlay window.
    QPalette palette;
    palette.setColor(overlay->backgroundRole(), overlayKey);
    overlay->setPalette(palette);
    for (int i = 0; i < ui.mainTab->count(); ++i) {
        QWidget *page = ui.mainTab->widget(i);
        // Pages fill themselves with black, so they differ from the key and survive the mask.
        page->setAutoFillBackground(true);
        palette.setBrush(page->backgroundRole(), QBrush(Qt::black));
        page->setPalette(palette);
    }
    // grab renders the overlay as it now looks. MaskInColor makes every key-coloured pixel
    // transparent in the overlay window.
    QPixmap shot = overlay->grab();
    const QBitmap mask = shot.createMaskFromColor(overlayKey, Qt::MaskInColor);
    shot.setMask(mask);
    overlay->setMask(mask);
    overlay->showNormal();
}

void SettingsDlg::mousePressEvent(QMouseEvent *event)
{
    // Buttons other than the left one do nothing here, not even start a drag.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // A press at (300, 10) hits hideArea, while one at (320, 10) hits trayArea. Presses in either
    // area never reach the drag handling.
    if (hideArea.contains(at)) {
        hide();
        return;
    }
    if (trayArea.contains(at)) {
        hideToTray();
        return;
    }
    MoveableDlg::mousePressEvent(event);
}

void SettingsDlg::mouseMoveEvent(QMouseEvent *event)
{
    MoveableDlg::mouseMoveEvent(event);
    // overlayAttached makes the switch happen once per drag rather than on every move.
    if (!(event->buttons() & Qt::LeftButton) || !dragging || overlayAttached)
        return;

    // A translucent window and a separate overlay window do not move as one; during the drag
    // the overlay rides inside the window, both opaque.
    setAttribute(Qt::WA_MouseTracking, false);
    setWindowOpacity(1.0);
    overlay->setWindowOpacity(1.0);
    // Changing the flags reparents and hides the overlay, so show() has to follow. As a SubWindow
    // it is placed in window coordinates, at the same offset updateOverlay uses.
    overlay->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    overlay->setAttribute(Qt::WA_MouseTracking, false);
    overlay->setWindowOpacity(1.0);
    overlay->show();
    overlay->move(5, int(height() * 0.18));
    overlayAttached = true;
}

void SettingsDlg::mouseReleaseEvent(QMouseEvent *event)
{
    MoveableDlg::mouseReleaseEvent(event);
    if (!overlayAttached)
        return;
    overlayAttached = false;
    setAttribute(Qt::WA_MouseTracking, true);
    setWindowOpacity(settingsOpacity);
    overlay->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    overlay->setWindowOpacity(overlayOpacity);
    // Only the position is updated: the mask from the last full repaint still fits, because the
    // size has not changed.
    updateOverlay(true);
    overlay->show();
}

void SettingsDlg::resizeEvent(QResizeEvent *)
{
    updateOverlay(false);
}

void SettingsDlg::closeEvent(QCloseEvent *)
{
    // The overlay is a separate top-level window and does not close together with this one.
    overlay->close();
    // Not quit(): Qt 6's quit() closes every window first, which would run this again.
    QCoreApplication::exit(0);
}

void SettingsDlg::hideEvent(QHideEvent *)
{
    hide();
    overlay->hide();
    // hidingToTray is true only during hideToTray's hide(). A hide to the tray therefore leaves
    // the main window hidden, while any other hide brings it back.
    if (!hidingToTray) {
        if (QWidget *owner = parentWidget()) {
            owner->show();
            owner->activateWindow();
        }
    }
    // On a hide to the tray this emits false first, then hideToTray emits true.
    emit minimizeSignal(false);
}

void SettingsDlg::hideToTray()
{
    hidingToTray = true;
    hide();
    hidingToTray = false;
    emit minimizeSignal(true);
}

void SettingsDlg::onSettingsClosedFromTray()
{
    hideToTray();
}

void SettingsDlg::setTabIndex(int index)
{
    ui.mainTab->setCurrentIndex(index);
}

void SettingsDlg::onTabChanged(int index)
{
    // A different page changes which pixels are opaque, so the mask must be rebuilt.
    updateOverlay(false);
    QTabBar *bar = ui.mainTab->tabBar();
    if (previousTab != -1)
        bar->setTabTextColor(previousTab, Qt::white);
    bar->setTabTextColor(index, activeTabColour);
    previousTab = index;
}

void SettingsDlg::connectSignals()
{
    // Answers from the comms client arrive only through these four signals; the handlers use
    // backgroundSend to decide whether to show messages.
    connect(&comms, &SvComms::loginSucceeded, this, &SettingsDlg::onLoginSucceed);
    connect(&comms, &SvComms::loginFailed, this, &SettingsDlg::onLoginFailure);
    connect(&comms, &SvComms::errorSendingStats, this, &SettingsDlg::onErrorSendingStats);
    connect(&comms, &SvComms::sendStatsSuccess, this, &SettingsDlg::onSendStatsSuccess);
    connect(ui.generalLowMode, &QAbstractButton::released, this, &SettingsDlg::onLowClicked);
    connect(ui.generalMediumMode, &QAbstractButton::released, this, &SettingsDlg::onMediumClicked);
    connect(ui.generalHighMode, &QAbstractButton::released, this, &SettingsDlg::onHighClicked);
    connect(ui.generalCustomMode, &QAbstractButton::released, this, &SettingsDlg::onCustomClicked);
    connect(ui.generalSavedInfo, &QAbstractButton::clicked, this,
            &SettingsDlg::onGeneralSavedInfoClick);
    connect(ui.generalYourPowerInfo, &QAbstractButton::clicked, this,
            &SettingsDlg::onGeneralYourPowerInfoClick);
    connect(ui.switchedit, &QAbstractButton::clicked, this, &SettingsDlg::onSwitchEditClick);
    connect(ui.spinedit, &QAbstractButton::clicked, this, &SettingsDlg::onSpineEditClick);
    connect(ui.pcedit, &QAbstractButton::clicked, this, &SettingsDlg::onPCEditClick);
    connect(ui.advancedCustomiseInfo, &QAbstractButton::clicked, this,
            &SettingsDlg::onAdvancedPowerSaveModeClick);
    connect(ui.applyButton, &QAbstractButton::clicked, this, &SettingsDlg::onApplyButton);
    connect(ui.myaccountSignInInfo, &QAbstractButton::clicked, this,
            &SettingsDlg::onSignInInfoClick);
    connect(ui.myaccountWelcomeInfo, &QAbstractButton::clicked, this,
            &SettingsDlg::onWelcomeToAccountInfoClick);
    connect(ui.myaccountUser, &QLineEdit::editingFinished, this, &SettingsDlg::onUserEditFinished);
    connect(ui.myaccountPassword, &QLineEdit::editingFinished, this,
            &SettingsDlg::onPasswordEditFinished);
    connect(ui.myaccountSignIn, &QAbstractButton::clicked, this, &SettingsDlg::onSignInClick);
    connect(ui.myaccountCreateAccount, &QAbstractButton::clicked, this,
            &SettingsDlg::onCreateNewAccountClick);
    connect(ui.myaccountLostPassLink, &QAbstractButton::clicked, this,
            &SettingsDlg::onCreateLostAccountClick);
    connect(ui.myaccountAddMySavings, &QCheckBox::stateChanged, this,
            &SettingsDlg::onAddMySavingsStateChanged);
    connect(ui.myaccountSignOut, &QAbstractButton::clicked, this, &SettingsDlg::onSignOutClick);
    connect(ui.myaccountSavedInfo, &QAbstractButton::clicked, this,
            &SettingsDlg::onGeneralSavedInfoClick);
    connect(ui.visitusonline, &QAbstractButton::clicked, this, &SettingsDlg::onVisitUsOnlineClick);
    // Until this connection exists, the page changes made while filling the form cause no repaint.
    connect(ui.mainTab, &QTabWidget::currentChanged, this, &SettingsDlg::onTabChanged);
    connect(ui.lblExit, &QAbstractButton::clicked, this, &SettingsDlg::onExitClick);
}

void SettingsDlg::loadFromEngine()
{
    // Every call passes displayOnly, so refilling the form writes nothing back to the engine.
    showMode(engine->getMode(), true);
    showMonitorOffTime(engine->getMonitorOffTime(), engine->isMonitorOffInMinutes(), true);
    showDiskOffTime(engine->getDiskOffTime(), engine->isDiskOffInMinutes(), true);
    const bool pcInMinutes = engine->isPCOffInMinutes();
    showPCOffTime(engine->getPCOffController()->getConfiguredTime(pcInMinutes), pcInMinutes, true);
    showTreesSaved(engine->getTreesSaved(), true);
    showOilSaved(engine->getOilSaved(), true);
    showPowerSaved(engine->getPowerSaved(), true);
    showUnoptimisedWatts(engine->getUnoptimisedWatts(), true);
    showOptimisedWatts(engine->getOptimisedWatts(), true);
    showWattsSaved(engine->getWattsSaved(), true);
    ui.mypowerMonitor->setText(engine->getMonitorName());
    ui.mypowerHDD->setText(engine->getDiskName());
    ui.mypowerCPU->setText(engine->getCPUName());
    ui.mypowerGFX->setText(engine->getGFXName());
    showMonitorWatts(engine->getMonitorWatts(), true);
    showDiskWatts(engine->getDiskWatts(), true);
    showCPUWatts(engine->getCPUWatts(), true);
    showGFXWatts(engine->getGFXWatts(), true);
    showOtherWatts(engine->getOtherWatts(), true);
    showTotalWatts(engine->getTotalWatts(), true);
    showPCOffOption(engine->getPCOffOption(), true);
    ui.advancedNeverShutdownBefore->setTime(engine->getNoShutdownBefore());
    ui.advancedNeverShutdownIf->setText(joinList(engine->getNoShutdownIf()));
    ui.stackedWidget->setCurrentIndex(0);
    ui.stackedWidget->setCurrentIndex(engine->isSignedIn() ? 1 : 0);
    ui.myaccountUser->setText(engine->getUser());
    ui.myaccountUserRankings->setText(engine->getUser());
    ui.myaccountPassword->setText(engine->getPassword());
    // After connectSignals, a change here runs onAddMySavingsStateChanged, which stores the same
    // value back in the engine.
    ui.myaccountAddMySavings->setCheckState(engine->getAddMySavings() ? Qt::Checked
                                                                      : Qt::Unchecked);
    showAccountRank(engine->getAccountRank(), true);
    showAccountPCCount(engine->getAccountPCCount(), true);
    showAccountTrees(engine->getAccountTrees(), true);
    showAccountOil(engine->getAccountOil(), true);
    showAccountPower(engine->getAccountPower(), true);
}

QString SettingsDlg::formatNumber(double value)
{
    // Fixed to four decimals with '.' and no grouping. Rounding happens here, so 2.00005 may come
    // out as 2.0000 or 2.0001 depending on its binary value.
    const QString text = QString("%1").arg(value, 0, 'f', 4);
    const int point = text.indexOf('.');
    if (point < 0)
        return text; // inf, -inf and nan have no digits to group
    QString whole = text.left(point);
    // A leading minus is skipped so no comma comes right after it. "-123456" gives "-123,456",
    // with the loop stopping at index 1.
    const int firstDigit = whole.startsWith('-') ? 1 : 0;
    // Commas are inserted from the right, every three digits. "1234567" takes one at index 4 to
    // give "1234,567", then one at index 1 to give "1,234,567".
    for (int at = whole.size() - 3; at > firstDigit; at -= 3)
        whole.insert(at, ',');
    return whole + text.mid(point);
}
