#pragma once

#include "comms/SvComms.h"
#include "skin/MoveableDlg.h"
#include "ui/SettingsDlgForm.h"

#include <QBitmap>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QTime>
#include <QTimer>

class QCloseEvent;
class QHideEvent;
class QMouseEvent;
class QResizeEvent;
class SvEngine;

// The settings window: a frameless, partly transparent window whose tab widget lives in an
// overlay window of its own, so the tab pages stay nearly opaque over the translucent
// background. Every value shown belongs to the engine; the show… operations display a value
// and, unless displayOnly is set, hand it to the engine's setter of the same name first.
class SettingsDlg : public MoveableDlg
{
    Q_OBJECT

public:
    explicit SettingsDlg(QWidget *parent);
    ~SettingsDlg() override;

    // False when the engine is not initialised or the background cannot be made; the window
    // is then unusable. Starts the statistics timer on success.
    bool init(SvEngine *engine);
    // Refills every control from the engine (input not applied is dropped) and shows the
    // window in the middle of the screen that holds the main window.
    void showCentered();
    bool initBackground();
    void loadFromEngine();
    void connectSignals();
    void initAccountView();

    // General page.
    void showMode(int mode, bool displayOnly);
    void showTreesSaved(double trees, bool displayOnly);
    void showOilSaved(double oil, bool displayOnly);
    void showPowerSaved(double kWh, bool displayOnly);
    void showUnoptimisedWatts(int watts, bool displayOnly);
    void showOptimisedWatts(int watts, bool displayOnly);
    void showWattsSaved(int watts, bool displayOnly);
    // My power page.
    void showMonitorWatts(int watts, bool displayOnly);
    void showDiskWatts(int watts, bool displayOnly);
    void showCPUWatts(int watts, bool displayOnly);
    void showGFXWatts(int watts, bool displayOnly);
    void showOtherWatts(int watts, bool displayOnly);
    void showTotalWatts(int watts, bool displayOnly);
    // Advanced page, mirrored in words on the General page.
    void showPCOffOption(int option, bool displayOnly); // 0 shutdown, anything else hibernate
    void showMonitorOffTime(int time, bool inMinutes, bool displayOnly);
    void showDiskOffTime(int time, bool inMinutes, bool displayOnly);
    void showPCOffTime(int time, bool inMinutes, bool displayOnly);
    void showNoShutdownIf(const QString &names, bool displayOnly);
    // My account page.
    void showAccountRank(int rank, bool displayOnly);
    void showAccountPCCount(int count, bool displayOnly);
    void showAccountTrees(double trees, bool displayOnly);
    void showAccountOil(double oil, bool displayOnly);
    void showAccountPower(double kWh, bool displayOnly);

signals:
    void minimizeSignal(bool bFromSysTray);

public slots:
    void onLowClicked();
    void onMediumClicked();
    void onHighClicked();
    void onCustomClicked();
    void onGeneralSavedInfoClick();
    void onGeneralYourPowerInfoClick();
    void onSwitchEditClick();
    void onSpineEditClick();
    void onPCEditClick();
    void onCustomiseInfoClick();
    void onMonitorOffTimeEditFinished();
    void onMonitorOffTimeMinsClicked();
    void onMonitorOffTimeHoursClicked();
    void onDisksTimeEditFinished();
    void onDisksTimeMinsClicked();
    void onDisksTimeHoursClicked();
    void onPCTimeEditFinished();
    void onPCTimeMinsClicked();
    void onPCTimeHoursClicked();
    void onShutdownClicked();
    void onHibernateClicked();
    void onPCShutDownBeforeTimeChanged(const QTime &time);
    void onNeverShutDownIfEditFinished();
    void onAdvancedPowerSaveModeClick();
    void onApplyButton();
    void onSignInInfoClick();
    void onWelcomeToAccountInfoClick();
    void onUserEditFinished();
    void onPasswordEditFinished();
    void onSignInClick();
    void onSignOutClick();
    void onCreateNewAccountClick();
    void onCreateLostAccountClick();
    void onAddMySavingsStateChanged(int state);
    void onExitClick(bool);
    void onVisitUsOnlineClick();
    void onTabChanged(int);
    void onLoginSucceed();
    void onLoginFailure();
    void onErrorSendingStats();
    void onSendStatsSuccess(double, double, double, double);
    // Uploads once per calendar day; bIgnoreTime uploads at once.
    void trySendingStats(bool bIgnoreTime = false);
    void setTabIndex(int index);
    void onSettingsClosedFromTray();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // Places the overlay over the tab area; unless geometryOnly, also repaints its colour key
    // and cuts it to the tab bar and the pages.
    virtual void updateOverlay(bool geometryOnly);
    // Four decimals, "," between groups of thousands: 1234.5 gives 1,234.5000.
    virtual QString formatNumber(double value);

private:
    // The engine takes edits only while its own power scheme is in force.
    bool engineLive() const;
    void hideToTray();
    void switchToCustom();
    // Apply's number steps: the field's number goes to the engine in the given unit.
    void applyMonitorOffNumber(bool inMinutes);
    void applyDiskOffNumber(bool inMinutes);
    void applyPCOffNumber(bool inMinutes);
    // The rule of the show… operations: unless displayOnly, and while the engine is live, the
    // engine's setter takes the values first; then the widget shows the text.
    template <typename Widget, typename... Params, typename... Values>
    void display(Widget *widget, const QString &text, bool displayOnly,
                 void (SvEngine::*setter)(Params...), const Values &...values)
    {
        if (!displayOnly && engineLive())
            (engine->*setter)(values...);
        widget->setText(text);
    }
    // The Advanced page's half of a time: the number and its unit button.
    void showTimeField(QLineEdit *field, QRadioButton *minutes, QRadioButton *hours, int time,
                       bool inMinutes);

    Ui::SettingsDlg ui;
    QPixmap *background;
    QBitmap backgroundMask;
    QRect hideArea;
    QRect trayArea;
    bool overlayAttached;
    SvEngine *engine;
    QWidget *overlay;
    QTimer statsTimer;
    SvComms comms;
    bool backgroundSend;
    int previousTab;
    bool hidingToTray;
};
