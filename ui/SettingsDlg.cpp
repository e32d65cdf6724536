#include "ui/SettingsDlg.h"

#include "SvBuildConfig.h"
#include "engine/PCOffController.h"
#include "engine/SettingsFile.h"
#include "engine/StatCalc.h"
#include "engine/SvEngine.h"
#include "skin/ConfirmationDialog.h"
#include "skin/SVMouseCursor.h"
#include "skin/mbox.h"
#include "skin/roundedRegion.h"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QStringList>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace {
const QColor overlayKey(0, 0, 1);
const QColor activeTabColour(0, 170, 0);
const double settingsOpacity = 0.85;
const double overlayOpacity = 0.99;
} // namespace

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
    delete overlay;
    overlay = nullptr;
    delete background;
    background = nullptr;
}

bool SettingsDlg::engineLive() const
{
    return engine && engine->isInitialised();
}

bool SettingsDlg::init(SvEngine *engine_)
{
    comms.setEngine(engine_);
    ui.setupUi(this);
    if (!engine_ || !engine_->isInitialised())
        return false;
    engine = engine_;

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    if (!initBackground())
        return false;

    overlay->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    overlay->setWindowOpacity(overlayOpacity);
    auto *layout = new QVBoxLayout;
    layout->addWidget(ui.mainTab);
    layout->setContentsMargins(0, 0, 0, 0);
    overlay->setLayout(layout);
    ui.mainTab->setAutoFillBackground(false);

    loadFromEngine();
    initAccountView();
    connectSignals();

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
    QScreen *screen = owner ? QGuiApplication::screenAt(owner->frameGeometry().center())
                            : QGuiApplication::primaryScreen();
    if (!screen)
        screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    move(area.left() + area.width() / 2 - width() / 2,
         area.top() + area.height() / 2 - height() / 2);
    loadFromEngine();
    setMask(roundedRegion(QRect(0, 0, width(), height()), 10));
    updateOverlay(false);
    setWindowModality(Qt::WindowModal);
    showNormal();
}

void SettingsDlg::updateOverlay(bool geometryOnly)
{
    const int h = height();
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
        page->setAutoFillBackground(true);
        palette.setBrush(page->backgroundRole(), QBrush(Qt::black));
        page->setPalette(palette);
    }
    QPixmap shot = overlay->grab();
    const QBitmap mask = shot.createMaskFromColor(overlayKey, Qt::MaskInColor);
    shot.setMask(mask);
    overlay->setMask(mask);
    overlay->showNormal();
}

void SettingsDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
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
    if (!(event->buttons() & Qt::LeftButton) || !dragging || overlayAttached)
        return;

    // A translucent window and a separate overlay window do not move as one; during the drag
    // the overlay rides inside the window, both opaque.
    setAttribute(Qt::WA_MouseTracking, false);
    setWindowOpacity(1.0);
    overlay->setWindowOpacity(1.0);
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
    updateOverlay(true);
    overlay->show();
}

void SettingsDlg::resizeEvent(QResizeEvent *)
{
    updateOverlay(false);
}

void SettingsDlg::closeEvent(QCloseEvent *)
{
    overlay->close();
    // Not quit(): Qt 6's quit() closes every window first, which would run this again.
    QCoreApplication::exit(0);
}

void SettingsDlg::hideEvent(QHideEvent *)
{
    hide();
    overlay->hide();
    if (!hidingToTray) {
        if (QWidget *owner = parentWidget()) {
            owner->show();
            owner->activateWindow();
        }
    }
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
    updateOverlay(false);
    QTabBar *bar = ui.mainTab->tabBar();
    if (previousTab != -1)
        bar->setTabTextColor(previousTab, Qt::white);
    bar->setTabTextColor(index, activeTabColour);
    previousTab = index;
}

void SettingsDlg::connectSignals()
{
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
    connect(ui.mainTab, &QTabWidget::currentChanged, this, &SettingsDlg::onTabChanged);
    connect(ui.lblExit, &QAbstractButton::clicked, this, &SettingsDlg::onExitClick);
}

void SettingsDlg::loadFromEngine()
{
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
    const QString text = QString("%1").arg(value, 0, 'f', 4);
    const int point = text.indexOf('.');
    if (point < 0)
        return text; // inf, -inf and nan have no digits to group
    QString whole = text.left(point);
    const int firstDigit = whole.startsWith('-') ? 1 : 0;
    for (int at = whole.size() - 3; at > firstDigit; at -= 3)
        whole.insert(at, ',');
    return whole + text.mid(point);
}

// ---------------------------------------------------------------------------------------------
// Display operations

namespace {
QString fixed4(double value)
{
    return QString::asprintf("%0.4f", value);
}

QString wattsText(int watts)
{
    return QString::asprintf("%d watt(s)", watts);
}

QString offTimeText(int time, bool inMinutes)
{
    if (time == 0)
        return QStringLiteral("Never");
    return QString::number(time) + (inMinutes ? " minute(s)" : " hour(s)");
}

// The account's figures are shown as their "%0.4f" text reads back, then grouped.
double rounded4(double value)
{
    return fixed4(value).toDouble();
}
} // namespace

void SettingsDlg::showTimeField(QLineEdit *field, QRadioButton *minutes, QRadioButton *hours,
                                int time, bool inMinutes)
{
    field->setText(QString::number(time));
    (inMinutes ? minutes : hours)->setChecked(true);
}

void SettingsDlg::showMode(int mode, bool displayOnly)
{
    if (!displayOnly && engineLive())
        engine->setMode(mode);
    switch (mode) {
    case 0:
        ui.generalLowMode->setChecked(true);
        showMonitorOffTime(15, true, true);
        showDiskOffTime(1, false, true);
        showPCOffTime(0, false, true);
        showPCOffOption(0, true);
        break;
    case 1:
        ui.generalMediumMode->setChecked(true);
        showMonitorOffTime(10, true, true);
        showDiskOffTime(30, true, true);
        showPCOffTime(4, false, true);
        showPCOffOption(0, true);
        break;
    case 2:
        ui.generalHighMode->setChecked(true);
        showMonitorOffTime(5, true, true);
        showDiskOffTime(15, true, true);
        showPCOffTime(1, false, true);
        showPCOffOption(0, true);
        break;
    default:
        ui.generalCustomMode->setChecked(true);
        break;
    }
}

void SettingsDlg::showTreesSaved(double trees, bool displayOnly)
{
    display(ui.generalTreesSaved, fixed4(trees), displayOnly, &SvEngine::setTreesSaved, trees);
}

void SettingsDlg::showOilSaved(double oil, bool displayOnly)
{
    display(ui.generalOilSaved, fixed4(oil), displayOnly, &SvEngine::setOilSaved, oil);
}

void SettingsDlg::showPowerSaved(double kWh, bool displayOnly)
{
    display(ui.generalPowerSaved, fixed4(kWh), displayOnly, &SvEngine::setPowerSaved, kWh);
}

void SettingsDlg::showUnoptimisedWatts(int watts, bool displayOnly)
{
    display(ui.generalUnoptimisedPower, wattsText(watts), displayOnly,
            &SvEngine::setUnoptimisedWatts, watts);
}

void SettingsDlg::showOptimisedWatts(int watts, bool displayOnly)
{
    display(ui.generalOptimisedPower, wattsText(watts), displayOnly, &SvEngine::setOptimisedWatts,
            watts);
}

void SettingsDlg::showWattsSaved(int watts, bool displayOnly)
{
    display(ui.generalYouSave, wattsText(watts), displayOnly, &SvEngine::setWattsSaved, watts);
}

void SettingsDlg::showMonitorWatts(int watts, bool displayOnly)
{
    display(ui.mypowerMonitorWatt, wattsText(watts), displayOnly, &SvEngine::setMonitorWatts,
            watts);
}

void SettingsDlg::showDiskWatts(int watts, bool displayOnly)
{
    display(ui.mypowerHDDWatt, wattsText(watts), displayOnly, &SvEngine::setDiskWatts, watts);
}

void SettingsDlg::showCPUWatts(int watts, bool displayOnly)
{
    display(ui.mypowerCPUWatt, wattsText(watts), displayOnly, &SvEngine::setCPUWatts, watts);
}

void SettingsDlg::showGFXWatts(int watts, bool displayOnly)
{
    display(ui.mypowerGFXWatt, wattsText(watts), displayOnly, &SvEngine::setGFXWatts, watts);
}

void SettingsDlg::showOtherWatts(int watts, bool displayOnly)
{
    display(ui.mypowerOtherWatt, wattsText(watts), displayOnly, &SvEngine::setOtherWatts, watts);
}

void SettingsDlg::showTotalWatts(int watts, bool displayOnly)
{
    display(ui.mypowerTotalWatt, wattsText(watts), displayOnly, &SvEngine::setTotalWatts, watts);
}

void SettingsDlg::showPCOffOption(int option, bool displayOnly)
{
    display(ui.generalPCTimeDesc, option == 0 ? tr("Shutdown PC after") : tr("Hibernate PC after"),
            displayOnly, &SvEngine::setPCOffOption, option);
    (option == 0 ? ui.advancedPCShutDown : ui.advancedPCHibernate)->setChecked(true);
}

void SettingsDlg::showMonitorOffTime(int time, bool inMinutes, bool displayOnly)
{
    display(ui.generalMonitorTime, offTimeText(time, inMinutes), displayOnly,
            &SvEngine::setMonitorOffTime, time, inMinutes);
    showTimeField(ui.advancedMonitorOffTime, ui.advancedMonitorOffTimeMinutes,
                  ui.advancedMonitorOffTimeHours, time, inMinutes);
}

void SettingsDlg::showDiskOffTime(int time, bool inMinutes, bool displayOnly)
{
    display(ui.generalDiskTime, offTimeText(time, inMinutes), displayOnly,
            &SvEngine::setDiskOffTime, time, inMinutes);
    showTimeField(ui.advancedDisksTime, ui.advancedDisksTimeMinutes, ui.advancedDisksTimeHours,
                  time, inMinutes);
}

void SettingsDlg::showPCOffTime(int time, bool inMinutes, bool displayOnly)
{
    display(ui.generalPCTime, offTimeText(time, inMinutes), displayOnly, &SvEngine::setPCOffTime,
            time, inMinutes);
    showTimeField(ui.advancedPCTime, ui.advancedPCMinutes, ui.advancedPCHours, time, inMinutes);
}

void SettingsDlg::showNoShutdownIf(const QString &names, bool displayOnly)
{
    display(ui.advancedNeverShutdownIf, names, displayOnly, &SvEngine::setNoShutdownIfList,
            names.split(',', Qt::SkipEmptyParts));
}

void SettingsDlg::showAccountRank(int rank, bool displayOnly)
{
    display(ui.myaccountRank, QString::number(rank), displayOnly, &SvEngine::setAccountRank, rank);
}

void SettingsDlg::showAccountPCCount(int count, bool displayOnly)
{
    display(ui.myaccountPCCount, QString::number(count), displayOnly, &SvEngine::setAccountPCCount,
            count);
}

void SettingsDlg::showAccountTrees(double trees, bool displayOnly)
{
    display(ui.myaccountTrees, formatNumber(rounded4(trees)), displayOnly,
            &SvEngine::setAccountTrees, trees);
}

void SettingsDlg::showAccountOil(double oil, bool displayOnly)
{
    display(ui.myaccountOil, formatNumber(rounded4(oil)), displayOnly, &SvEngine::setAccountOil,
            oil);
}

void SettingsDlg::showAccountPower(double kWh, bool displayOnly)
{
    display(ui.myaccountPower, formatNumber(rounded4(kWh)), displayOnly, &SvEngine::setAccountPower,
            kWh);
}

// ---------------------------------------------------------------------------------------------
// General page

void SettingsDlg::switchToCustom()
{
    if (engine->getMode() == 3)
        return;
    if (engineLive())
        engine->setMode(3);
    ui.generalCustomMode->setChecked(true);
}

// A mode button has toggled by the time it is released, so clicking the checked mode
// applies its preset again.
void SettingsDlg::onLowClicked()
{
    if (ui.generalLowMode->isChecked())
        showMode(0, false);
}

void SettingsDlg::onMediumClicked()
{
    if (ui.generalMediumMode->isChecked())
        showMode(1, false);
}

void SettingsDlg::onHighClicked()
{
    if (ui.generalHighMode->isChecked())
        showMode(2, false);
}

void SettingsDlg::onCustomClicked()
{
    if (ui.generalCustomMode->isChecked() && engineLive())
        engine->setMode(3);
}

void SettingsDlg::onSwitchEditClick()
{
    ui.mainTab->setCurrentIndex(2);
    ui.advancedMonitorOffTime->setFocus(Qt::OtherFocusReason);
}

void SettingsDlg::onSpineEditClick()
{
    ui.mainTab->setCurrentIndex(2);
    ui.advancedDisksTime->setFocus(Qt::OtherFocusReason);
}

void SettingsDlg::onPCEditClick()
{
    ui.mainTab->setCurrentIndex(2);
    ui.advancedPCTime->setFocus(Qt::OtherFocusReason);
}

void SettingsDlg::onCustomiseInfoClick() {}

// ---------------------------------------------------------------------------------------------
// Advanced page: reached only through Apply. Each number step stores the number; the unit step
// after it sets the unit from the buttons without converting the number. Apply hands the number
// step the unit chosen on the page, so the number never passes through the old unit. A time the
// engine cannot hold in that unit is refused whole: the page shows the stored number and unit
// again, and the unit step keeps them.

namespace {
const int refusedTime = -1;

// The field's number as a time in the unit. Text that is no whole number reads as 0, that is
// Never. A number the engine cannot hold in that unit, below 0 or past INT_MAX seconds (the
// range of the savings clock), reads as refusedTime.
int timeFieldValue(const QLineEdit *field, bool inMinutes)
{
    const QString text = field->text().trimmed();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        return wholeNumber.match(text).hasMatch() ? refusedTime : 0;
    }
    const int largest = std::numeric_limits<int>::max() / (inMinutes ? 60 : 3600);
    return value >= 0 && value <= largest ? int(value) : refusedTime;
}
} // namespace

void SettingsDlg::onMonitorOffTimeEditFinished()
{
    applyMonitorOffNumber(engine->isMonitorOffInMinutes());
}

void SettingsDlg::applyMonitorOffNumber(bool inMinutes)
{
    const int value = timeFieldValue(ui.advancedMonitorOffTime, inMinutes);
    const int stored = engine->getMonitorOffTime();
    if (value == refusedTime) {
        showMonitorOffTime(stored, engine->isMonitorOffInMinutes(), true);
        return;
    }
    if (value == stored)
        return;
    showMonitorOffTime(value, inMinutes, false);
    switchToCustom();
}

void SettingsDlg::onMonitorOffTimeMinsClicked()
{
    showMonitorOffTime(engine->getMonitorOffTime(), ui.advancedMonitorOffTimeMinutes->isChecked(),
                       false);
    switchToCustom();
}

void SettingsDlg::onMonitorOffTimeHoursClicked()
{
    onMonitorOffTimeMinsClicked();
}

void SettingsDlg::onDisksTimeEditFinished()
{
    applyDiskOffNumber(engine->isDiskOffInMinutes());
}

void SettingsDlg::applyDiskOffNumber(bool inMinutes)
{
    const int value = timeFieldValue(ui.advancedDisksTime, inMinutes);
    const int stored = engine->getDiskOffTime();
    if (value == refusedTime) {
        showDiskOffTime(stored, engine->isDiskOffInMinutes(), true);
        return;
    }
    if (value == stored)
        return;
    // A disk time kept in minutes is never shorter than 5; hours, or a change to minutes, are
    // taken as typed.
    if (value >= 1 && value <= 4 && engine->isDiskOffInMinutes() && inMinutes)
        ui.advancedDisksTime->setText("5");
    showDiskOffTime(timeFieldValue(ui.advancedDisksTime, inMinutes), inMinutes, false);
    switchToCustom();
}

void SettingsDlg::onDisksTimeMinsClicked()
{
    showDiskOffTime(engine->getDiskOffTime(), ui.advancedDisksTimeMinutes->isChecked(), false);
    switchToCustom();
}

void SettingsDlg::onDisksTimeHoursClicked()
{
    onDisksTimeMinsClicked();
}

void SettingsDlg::onPCTimeEditFinished()
{
    applyPCOffNumber(engine->isPCOffInMinutes());
}

void SettingsDlg::applyPCOffNumber(bool inMinutes)
{
    const bool storedMinutes = engine->isPCOffInMinutes();
    const int stored = engine->getPCOffController()->getConfiguredTime(storedMinutes);
    const int value = timeFieldValue(ui.advancedPCTime, inMinutes);
    if (value == refusedTime) {
        showPCOffTime(stored, storedMinutes, true);
        return;
    }
    if (value == stored)
        return;
    showPCOffTime(value, inMinutes, false);
    switchToCustom();
}

void SettingsDlg::onPCTimeMinsClicked()
{
    const int stored = engine->getPCOffController()->getConfiguredTime(engine->isPCOffInMinutes());
    showPCOffTime(stored, ui.advancedPCMinutes->isChecked(), false);
    switchToCustom();
}

void SettingsDlg::onPCTimeHoursClicked()
{
    onPCTimeMinsClicked();
}

void SettingsDlg::onShutdownClicked()
{
    showPCOffOption(0, false);
    switchToCustom();
}

void SettingsDlg::onHibernateClicked()
{
    showPCOffOption(1, false);
    switchToCustom();
}

void SettingsDlg::onPCShutDownBeforeTimeChanged(const QTime &time)
{
    if (engineLive())
        engine->setNoShutdownBefore(time);
    ui.advancedNeverShutdownBefore->setTime(time);
}

void SettingsDlg::onNeverShutDownIfEditFinished()
{
    QPalette palette = ui.advancedNeverShutdownIf->palette();
    palette.setColor(QPalette::Text, Qt::black);
    ui.advancedNeverShutdownIf->setPalette(palette);
    showNoShutdownIf(ui.advancedNeverShutdownIf->text(), false);
}

void SettingsDlg::onApplyButton()
{
    applyMonitorOffNumber(ui.advancedMonitorOffTimeMinutes->isChecked());
    onMonitorOffTimeMinsClicked();
    applyDiskOffNumber(ui.advancedDisksTimeMinutes->isChecked());
    if (ui.advancedDisksTimeHours->isChecked())
        onDisksTimeHoursClicked();
    else
        onDisksTimeMinsClicked();
    if (ui.advancedPCShutDown->isChecked())
        onShutdownClicked();
    else
        onHibernateClicked();
    applyPCOffNumber(ui.advancedPCMinutes->isChecked());
    onPCTimeMinsClicked();
    onPCShutDownBeforeTimeChanged(ui.advancedNeverShutdownBefore->time());
    onNeverShutDownIfEditFinished();
    engine->saveSettings();
}

// ---------------------------------------------------------------------------------------------
// My account page

void SettingsDlg::initAccountView()
{
    for (QFrame *frame : {ui.myaccountSignedOut, ui.myaccountSignedIn}) {
        frame->resize(345, 265);
        frame->move(0, 0);
        frame->setFrameShape(QFrame::NoFrame);
    }
    if (engineLive())
        engine->setSignedIn(false);
    ui.stackedWidget->setCurrentIndex(0);
    ui.myaccountPassword->setEchoMode(QLineEdit::Password);
    // The savings check box, created after the sign-in rows, covers their lower part and would
    // take the clicks on Sign in and the password field; the rows' own area stops short of the
    // box's text and indicator.
    ui.layoutWidget9->raise();
}

namespace {
// Pages of the community web site, in the system's browser; one that cannot be opened is ignored.
void openWebPage(const char *path)
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://" SV_WEB_HOST) + QLatin1String(path)));
}
} // namespace

void SettingsDlg::onGeneralSavedInfoClick()
{
    openWebPage("/info/info/");
}

void SettingsDlg::onGeneralYourPowerInfoClick()
{
    openWebPage("/info/info/");
}

void SettingsDlg::onAdvancedPowerSaveModeClick()
{
    openWebPage("/info/facts/");
}

void SettingsDlg::onSignInInfoClick()
{
    openWebPage("/login");
}

void SettingsDlg::onWelcomeToAccountInfoClick()
{
    openWebPage("/info/info");
}

void SettingsDlg::onUserEditFinished()
{
    const QString user = ui.myaccountUser->text();
    display(ui.myaccountUser, user, false, &SvEngine::setUser, user);
    ui.myaccountUserRankings->setText(user);
}

void SettingsDlg::onPasswordEditFinished()
{
    const QString password = ui.myaccountPassword->text();
    display(ui.myaccountPassword, password, false, &SvEngine::setPassword, password);
}

void SettingsDlg::onSignInClick()
{
    SVMouseCursor wait(Qt::WaitCursor);
    // The engine keeps the account's figures; only the labels wait for the reply.
    showAccountRank(0, true);
    showAccountPCCount(0, true);
    showAccountPower(0, true);
    showAccountTrees(0, true);
    showAccountOil(0, true);
    ui.myaccountSignIn->setEnabled(false);
    // The user's attempt replaces any background one still in flight (the client awaits one
    // answer at a time), so its messages show.
    backgroundSend = false;
    // A login that cannot start has said why; the button must not stay grey.
    if (!comms.login(engine->getUser(), engine->getPassword(), false))
        ui.myaccountSignIn->setEnabled(true);
}

void SettingsDlg::onSignOutClick()
{
    if (engineLive())
        engine->setSignedIn(false);
    ui.stackedWidget->setCurrentIndex(0);
}

void SettingsDlg::onCreateNewAccountClick()
{
    openWebPage("/account/createAccount/");
}

void SettingsDlg::onCreateLostAccountClick()
{
    openWebPage("/lostPassword/");
}

void SettingsDlg::onAddMySavingsStateChanged(int state)
{
    // A partly checked box counts as unchecked and shows so.
    const bool checked = state == Qt::Checked;
    if (engineLive())
        engine->setAddMySavings(checked);
    ui.myaccountAddMySavings->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void SettingsDlg::onExitClick(bool)
{
    ConfirmationDialog confirm(this, "Are you sure you want to terminate the application?");
    if (confirm.exec() == 1)
        close();
}

void SettingsDlg::onVisitUsOnlineClick()
{
    openWebPage("");
}

void SettingsDlg::onLoginSucceed()
{
    ui.myaccountSignIn->setEnabled(true);
    if (engineLive())
        engine->setSignedIn(true);
    ui.stackedWidget->setCurrentIndex(0);
    ui.stackedWidget->setCurrentIndex(1);
    if (!comms.sendStats(engine->getUser())) {
        // Shown for a background upload too.
        mbox box(this, "Error: Failed to send stats to the server and get the account savings.");
        box.exec();
        backgroundSend = false;
    }
}

void SettingsDlg::onLoginFailure()
{
    ui.myaccountSignIn->setEnabled(true);
    if (!backgroundSend) {
        mbox box(this, "%s", tr("Error: Login failed").toLatin1().constData());
        box.exec();
    }
    backgroundSend = false;
}

void SettingsDlg::onErrorSendingStats()
{
    if (!backgroundSend) {
        mbox box(this, "%s", tr("Failed to get statistics from server").toLatin1().constData());
        box.exec();
    }
    backgroundSend = false;
}

void SettingsDlg::onSendStatsSuccess(double, double, double, double)
{
    // SvComms has stored the reply in the engine; the signal's figures are the same.
    const double accountPower = engine->getAccountPower();
    showAccountPower(accountPower, true);
    showAccountTrees(kWhToTrees(accountPower), false);
    showAccountOil(kWhToOil(accountPower), false);
    showPowerSaved(engine->getPowerSaved(), true);
    showTreesSaved(engine->getTreesSaved(), true);
    showOilSaved(engine->getOilSaved(), true);
    showAccountRank(engine->getAccountRank(), true);
    showAccountPCCount(engine->getAccountPCCount(), true);
    backgroundSend = false;
}

void SettingsDlg::trySendingStats(bool bIgnoreTime)
{
    const QString user = engine->getUser();
    const QDateTime last = QDateTime::fromString(engine->getLastSentStatsTime(user), Qt::TextDate);
    // daysTo answers 0 for an invalid time, which would read as "today": no time stored, or
    // none readable, is an earlier day. A time in the future waits for its date to pass.
    const bool due = !last.isValid() || last.daysTo(QDateTime::currentDateTime()) >= 1;
    if (!due && !bIgnoreTime)
        return;

    ui.myaccountSignIn->setEnabled(false);
    const bool inFlight = backgroundSend;
    backgroundSend = true;
    // A login that cannot start sends nothing, so no answer will end this attempt: the button
    // comes back at once and the flag goes back to what it was, set only while another
    // background attempt still awaits its answer.
    if (!comms.login(user, engine->getPassword(), true)) {
        ui.myaccountSignIn->setEnabled(true);
        backgroundSend = inFlight;
    }
}
