// The settings window's power pages: General, My power and Advanced.

#include "ui/SettingsDlg.h"

#include "engine/PCOffController.h"
#include "engine/SvEngine.h"

#include <QPalette>
#include <QRegularExpression>
#include <QStringList>

#include <limits>

// ---------------------------------------------------------------------------------------------
// Display operations

namespace {
// Always four decimal places, e.g. 1.23456 gives 1.2346 and 2 gives 2.0000.
QString fixed4(double value)
{
    return QString::asprintf("%0.4f", value);
}

// E.g. 120 gives "120 watt(s)"; every watt label below uses this text.
QString wattsText(int watts)
{
    return QString::asprintf("%d watt(s)", watts);
}

// 0 reads as Never in either unit; otherwise, e.g., 30 in minutes gives "30 minute(s)" and 4 in
// hours gives "4 hour(s)".
QString offTimeText(int time, bool inMinutes)
{
    if (time == 0)
        return QStringLiteral("Never");
    return QString::number(time) + (inMinutes ? " minute(s)" : " hour(s)");
}
} // namespace

// Writes the number as it is, with no unit conversion, and checks the radio button of its unit.
void SettingsDlg::showTimeField(QLineEdit *field, QRadioButton *minutes, QRadioButton *hours,
                                int time, bool inMinutes)
{
    field->setText(QString::number(time));
    (inMinutes ? minutes : hours)->setChecked(true);
}

// Presets: 0 is low (monitor 15 minutes, disks 1 hour, PC never), 1 is medium (10 minutes, 30
// minutes, 4 hours) and 2 is high (5 minutes, 15 minutes, 1 hour), each with shutdown; any other
// mode only checks Custom and leaves the times as they are.
void SettingsDlg::showMode(int mode, bool displayOnly)
{
    // Only the mode goes to the engine here; each preset value below is handed to display with
    // displayOnly true.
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
    // Each show method gives display the label, its text, displayOnly and the engine setter with
    // the raw value, so the text and the value come from the same number.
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
    // Option 0 is shutdown and any other value is hibernate, both in the General label and in the
    // Advanced buttons.
    display(ui.generalPCTimeDesc, option == 0 ? tr("Shutdown PC after") : tr("Hibernate PC after"),
            displayOnly, &SvEngine::setPCOffOption, option);
    (option == 0 ? ui.advancedPCShutDown : ui.advancedPCHibernate)->setChecked(true);
}

void SettingsDlg::showMonitorOffTime(int time, bool inMinutes, bool displayOnly)
{
    // The General label and the Advanced field and buttons are updated from the same time and
    // unit.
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
    // The setter gets the names split at commas with empty pieces dropped, e.g. "a,,b," gives a
    // and b; the text passed to display is the names as typed.
    display(ui.advancedNeverShutdownIf, names, displayOnly, &SvEngine::setNoShutdownIfList,
            names.split(',', Qt::SkipEmptyParts));
}

// ---------------------------------------------------------------------------------------------
// General page

void SettingsDlg::switchToCustom()
{
    // Already custom: nothing is done, not even checking the button.
    if (engine->getMode() == 3)
        return;
    // The button is checked even when the engine is not live, so the page still shows Custom.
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
    // No preset is applied: the current times stay and only the mode changes.
    if (ui.generalCustomMode->isChecked() && engineLive())
        engine->setMode(3);
}

void SettingsDlg::onSwitchEditClick()
{
    // Tab 2 holds the Advanced fields, so each edit link opens it and focuses the matching time.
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
// Negative, so it never collides with a time the field can give.
const int refusedTime = -1;

// The field's number as a time in the unit. Text that is no whole number reads as 0, that is
// Never. A number the engine cannot hold in that unit, below 0 or past INT_MAX seconds (the
// range of the savings clock), reads as refusedTime.
int timeFieldValue(const QLineEdit *field, bool inMinutes)
{
    const QString text = field->text().trimmed();
    bool ok = false;
    // toLongLong fails both on text that is not a number and on digit strings too long for a
    // qlonglong, and the pattern below tells these apart.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        // E.g. "abc" or an empty field gives 0, while "99999999999999999999" is refused.
        return wholeNumber.match(text).hasMatch() ? refusedTime : 0;
    }
    // The limits are 35791394 minutes or 596523 hours; e.g. 600000 hours is refused, and so is -5.
    const int largest = std::numeric_limits<int>::max() / (inMinutes ? 60 : 3600);
    return value >= 0 && value <= largest ? int(value) : refusedTime;
}
} // namespace

void SettingsDlg::onMonitorOffTimeEditFinished()
{
    // On leaving the field, the number is read in the unit the engine already has.
    applyMonitorOffNumber(engine->isMonitorOffInMinutes());
}

void SettingsDlg::applyMonitorOffNumber(bool inMinutes)
{
    const int value = timeFieldValue(ui.advancedMonitorOffTime, inMinutes);
    const int stored = engine->getMonitorOffTime();
    // The field goes back to the engine's number and unit, with displayOnly true.
    if (value == refusedTime) {
        showMonitorOffTime(stored, engine->isMonitorOffInMinutes(), true);
        return;
    }
    // Only the number is compared; a change of unit is left to the unit step.
    if (value == stored)
        return;
    // Only a real change of number makes the mode Custom.
    showMonitorOffTime(value, inMinutes, false);
    switchToCustom();
}

void SettingsDlg::onMonitorOffTimeMinsClicked()
{
    // The stored number is kept and only its unit follows the Minutes button, e.g. 30 minutes
    // becomes 30 hours, not 0.5.
    showMonitorOffTime(engine->getMonitorOffTime(), ui.advancedMonitorOffTimeMinutes->isChecked(),
                       false);
    switchToCustom();
}

void SettingsDlg::onMonitorOffTimeHoursClicked()
{
    // Both buttons share one handler because it reads only the Minutes button's state.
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
    // Read again after the clamp, e.g. a typed 3 with minutes both stored and chosen goes through
    // as 5, while a typed 3 in hours stays 3.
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
    // The stored PC time comes from the controller, asked for in the unit the engine keeps, so it
    // is compared in the same terms as the field.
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
    // The edit is set as well, so a time applied from elsewhere shows on the page.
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
    // Each number step runs before its unit step, e.g. stored 2 hours, then 90 typed with Minutes
    // checked: the number step passes 90 in minutes, and the unit step then finds 90 and keeps it
    // in minutes.
    applyMonitorOffNumber(ui.advancedMonitorOffTimeMinutes->isChecked());
    // Apply always leaves the mode Custom, because the unit steps and the option step each call
    // switchToCustom even when nothing changed.
    onMonitorOffTimeMinsClicked();
    applyDiskOffNumber(ui.advancedDisksTimeMinutes->isChecked());
    if (ui.advancedDisksTimeHours->isChecked())
        onDisksTimeHoursClicked();
    else
        onDisksTimeMinsClicked();
    // The option follows whichever button is checked, so one of the two is always passed on.
    if (ui.advancedPCShutDown->isChecked())
        onShutdownClicked();
    else
        onHibernateClicked();
    applyPCOffNumber(ui.advancedPCMinutes->isChecked());
    onPCTimeMinsClicked();
    onPCShutDownBeforeTimeChanged(ui.advancedNeverShutdownBefore->time());
    onNeverShutDownIfEditFinished();
    // Settings are saved once, after every step has run.
    engine->saveSettings();
}
