// The settings window's My account page: sign-in, log out, the once-a-day upload and the
// links to the community web site.

#include "ui/SettingsDlg.h"

#include "SvBuildConfig.h"
#include "engine/StatCalc.h"
#include "engine/SvEngine.h"
#include "skin/ConfirmationDialog.h"
#include "skin/SVMouseCursor.h"
#include "skin/mbox.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>

namespace {
// The account's figures are shown as their "%0.4f" text reads back, then grouped.
double rounded4(double value)
{
    return QString::asprintf("%0.4f", value).toDouble();
}
} // namespace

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
