#pragma once

#include "skin/MoveableDlg.h"
#include "ui_MainDlg.h"

#include <QPoint>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>

class QAction;
class QCloseEvent;
class QEvent;
class QHideEvent;
class QMenu;
class QMouseEvent;
class QPixmap;
class SettingsDlg;
class SvEngine;

// The small savings window with the tray icon. Hiding it to the tray is its normal state;
// closing it ends the program.
class MainDlg : public MoveableDlg
{
    Q_OBJECT

public:
    MainDlg();
    ~MainDlg() override;

    // Builds the form, the tray icon and the refresh; false for an engine that is not
    // initialised.
    bool init(SvEngine *engine);
    // Centres the window, creates the settings window, starts the start-up upload, shows.
    void showAtStartup();

    virtual void showTrayMessage();
    virtual void applyShape();

    // store: also write the value into the engine.
    void showTreesSaved(double value, bool store);
    void showOilSaved(double value, bool store);
    void showPowerSaved(double value, bool store);

protected slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void Restore();
    void updatesavingvalues();
    void settingsDlgClosed(bool bFromSysTray);

public slots:
    void onSettingsClicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class tst_MainDlg;

    // Asks the event loop to end; later close events then save nothing.
    void quitApplication();

    Ui::MainDlg ui;
    SettingsDlg *settingsDlg;
    SvEngine *engine;
    QPixmap *backgroundPixmap;
    QSystemTrayIcon *trayIcon;
    QMenu *trayMenu;
    QAction *minimizeAction;
    QTimer refreshTimer;
    QPoint savedPos;
    QRect closeArea;
    bool settingsShown;
    bool balloonShown;
    // Set once the program has been asked to end: close events arriving before the event
    // loop stops, or while the application shuts down, must not save or quit again.
    bool closingDown;
};
