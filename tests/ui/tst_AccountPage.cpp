// The settings window's My account page against a community server of the test's own: signing
// in and out, the upload after a sign-in, the once-a-day upload, the messages, the web links and
// the Close button.

#include "tests/support/Child.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ProgramLook.h"
#include "tests/support/QuietPlatform.h"
#include "tests/support/StoredServer.h"
#include "tests/support/UserData.h"

#include "SvBuildConfig.h"
#include "engine/SvEngine.h"
#include "resources/SvResources.h"
#include "skin/DialogSeam.h"
#include "ui/SettingsDlg.h"
#include "winapi/sim.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// The engine gets these credentials in init; serve() accepts only this password's MD5 digest.
const QString User = QStringLiteral("ann");
const QString Password = QStringLiteral("secret");

QString webPage(const char *path)
{
    return QStringLiteral("http://" SV_WEB_HOST) + QLatin1String(path);
}

// The account server: a login with the right password gets a client identifier, any other
// gets 0; every upload gets statsReply.
struct Account
{
    // The four upload figures are the account kWh, rank, PC count and this PC's total;
    // figuresFromTheServer shows "1000,12,3,10" as 1,000.0000 kWh, rank 12, 3 PCs and 10.0000 on
    // the General page.
    QByteArray statsReply = "1000,12,3,10";
    // The client identifier a correct login gets back.
    QByteArray loginReply = "7";
};

} // namespace

// Stands in for the browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // setUrlHandler calls this by name, so it has to stay a slot.
    void openUrl(const QUrl &url) { opened.append(url); }
};

class TestAccountPage : public QObject
{
    Q_OBJECT

private:
    // init makes a new server for each case, so request lists and answer counts start at zero.
    std::unique_ptr<HttpTestServer> server;
    SvEngine *engine = nullptr;
    QWidget *mainWindow = nullptr;
    SettingsDlg *dlg = nullptr;
    UrlCatcher browser;
    Account account;

    // Looks only under the settings window and aborts the run if the name is not found.
    template <typename T> T *child(const char *name) const { return ::child<T>(dlg, name); }
    QString text(const char *label) const { return child<QLabel>(label)->text(); }
    QAbstractButton *signIn() const { return child<QAbstractButton>("myaccountSignIn"); }
    int page() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }
    // Under serve(), every GET is a login and every POST an upload.
    int logins() const { return countRequests("GET"); }
    int uploads() const { return countRequests("POST"); }

    int countRequests(const QByteArray &method) const
    {
        int n = 0;
        for (const HttpTestServer::Request &request : server->requests())
            n += request.method == method;
        return n;
    }

    void serve()
    {
        // The login target carries the hex MD5 digest of the password, not the password itself.
        const QByteArray digest =
            QCryptographicHash::hash(Password.toLatin1(), QCryptographicHash::Md5).toHex();
        server->answerBy([this, digest](const HttpTestServer::Request &request) {
            if (request.method == "POST")
                return HttpTestServer::Answer{account.statsReply};
            // The digest must end the parameter, before '&' or at the end of the target, so a
            // longer value does not pass.
            const bool right = request.target.contains("password=" + digest + "&") ||
                               request.target.endsWith("password=" + digest);
            // A wrong password gets "0" in place of a client identifier.
            return HttpTestServer::Answer{right ? account.loginReply : QByteArray("0")};
        });
    }

    void typeIn(const char *field, const QString &value)
    {
        QLineEdit *edit = child<QLineEdit>(field);
        // Selecting first makes the typed text replace the old text rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, value);
        // Callers check the engine right after this, so the value must reach it while Return is
        // handled.
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // QTRY_COMPARE polls with its default timeout, so answers written after a delay still count.
    void waitForAnswers(int answers) { QTRY_COMPARE(server->answered(), answers); }

    // A user who types a wrong password sees "Error: Login failed": no stale background
    // flag is left to hide it.
    void expectUserMessagesShown()
    {
        const QStringList before = DialogSeam::shownMessages();
        // A failed login costs exactly one answer: the login's own, with no upload after it.
        const int answers = server->answered();
        typeIn("myaccountPassword", QStringLiteral("wrong"));
        signIn()->click();
        QTRY_COMPARE(DialogSeam::shownMessages(), before + QStringList{"Error: Login failed"});
        QCOMPARE(server->answered(), answers + 1);
        QVERIFY(signIn()->isEnabled());
        // The right password goes back, so the caller's later steps still sign in.
        typeIn("myaccountPassword", Password);
    }

    QCheckBox *savingsBox() const { return child<QCheckBox>("myaccountAddMySavings"); }

    // The window on the My account page, its tab pages in their overlay window.
    void showAccountPage()
    {
        // Index 3 is the My account page, the same index the screenshot case uses.
        dlg->setTabIndex(3);
        dlg->showCentered();
        // The sign-in button lives in the overlay window, so the wait is on that window rather
        // than the dialog.
        QVERIFY(QTest::qWaitForWindowExposed(signIn()->window()));
    }

    // A click at a point of a widget as the window system delivers it: to whatever lies on top
    // there, not necessarily to the widget.
    void clickAt(QWidget *widget, QPoint at)
    {
        QWidget *top = widget->window();
        // Sending the click to the QWindow lets Qt choose the widget under the point, so an
        // overlapping widget can take it.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(top, at));
    }

    void storeUploadTime(const QDateTime &when)
    {
        // The upload time is stored as Qt::TextDate text, the form dailyUpload parses back.
        engine->setLastSentStatsTime(User, when.toString(Qt::TextDate));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // QtTest has installed its own message handler by now, so the quiet one goes in front of
        // it.
        installQuietPlatform();
        // Every http link the dialog opens lands in `browser` instead of a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "openUrl");
    }

    // The handler goes before the test object and its `browser` are destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    void init()
    {
        DialogSeam::reset();
        // 1 is the answer with which closeThenOk confirms a question; cases that never ask are
        // unaffected.
        DialogSeam::setAnswer(1);
        sim::reset();
        sim::enable();
        // Removes the program's stored registry settings, including any server a previous case
        // stored.
        QSettings(QStringLiteral("Solvane 2.0"), QStringLiteral("Settings")).clear();
        // No settings file is left from earlier cases, so the engine starts from its defaults.
        QFile::remove(UserData::path());
        browser.opened.clear();
        account = Account();

        server = std::make_unique<HttpTestServer>();
        // The system picks the port here, so the server has to listen before storeServer can
        // record it.
        QVERIFY(server->listen());
        serve();
        storeServer(QStringLiteral("127.0.0.1"), server->port());
        engine = new SvEngine;
        QVERIFY(engine->initialise());
        engine->loadServerSettings();
        // The check proves the engine reads the stored server and not a built-in default.
        QCOMPARE(engine->getServer(), QStringLiteral("127.0.0.1"));
        engine->setUser(User);
        engine->setPassword(Password);
        // With add-my-savings set, the savings check box starts checked, which the click cases
        // rely on.
        engine->setAddMySavings(true);

        mainWindow = new QWidget;
        mainWindow->setGeometry(100, 100, 131, 170);
        dlg = new SettingsDlg(mainWindow);
        QVERIFY(dlg->init(engine));
        // Every case starts with the sign-in button usable.
        QVERIFY(signIn()->isEnabled());
    }

    void cleanup()
    {
        // The settings window is deleted with its parent, so only the pointer is cleared.
        delete mainWindow; // and the settings window with it
        mainWindow = nullptr;
        dlg = nullptr;
        // The engine goes after the window that uses it.
        delete engine;
        engine = nullptr;
        // Destroying the server closes every connection still open.
        server.reset();
        DialogSeam::reset();
    }

    // ---- Signing in ------------------------------------------------------------------------

    void signInClearsTheFiguresUnderTheWaitCursor()
    {
        engine->setAccountRank(5);
        engine->setAccountPCCount(2);
        engine->setAccountPower(100);
        engine->setAccountTrees(5.3);
        engine->setAccountOil(48);
        // Non-zero figures on the page let the case see them cleared.
        dlg->loadFromEngine();
        QCOMPARE(text("myaccountRank"), QStringLiteral("5"));

        // What the page shows at the moment the button goes grey, inside the handler.
        struct Seen
        {
            int cursor = -1;
            QStringList labels;
        } seen;
        const char *labels[] = {"myaccountRank", "myaccountPCCount", "myaccountPower",
                                "myaccountTrees", "myaccountOil"};
        class Filter : public QObject
        {
        public:
            std::function<void()> onDisable;
            // Runs inside the click handler at the moment the button turns disabled, before the
            // handler returns.
            bool eventFilter(QObject *object, QEvent *event) override
            {
                if (event->type() == QEvent::EnabledChange &&
                    !static_cast<QWidget *>(object)->isEnabled())
                    onDisable();
                // Returning false lets the event reach the button unchanged.
                return false;
            }
        } filter;
        filter.onDisable = [&] {
            const QCursor *cursor = QApplication::overrideCursor();
            seen.cursor = cursor ? cursor->shape() : -1;
            for (const char *label : labels)
                seen.labels << text(label);
        };
        signIn()->installEventFilter(&filter);
        // click() is synchronous, so the filter has fired by the time it returns.
        signIn()->click();
        signIn()->removeEventFilter(&filter);

        QCOMPARE(seen.cursor, int(Qt::WaitCursor));
        // Rank and PC count show as "0", the three figures as "0.0000".
        QCOMPARE(seen.labels, QStringList({"0", "0", "0.0000", "0.0000", "0.0000"}));
        // Once the handler returns, the wait cursor is gone while the button stays disabled until
        // the reply.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!signIn()->isEnabled());
        // Until the reply the labels read 0; the engine keeps its figures.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(text(labels[i]), seen.labels.at(i));
        // Only the labels are cleared; the engine keeps 5, 100 and 5.3.
        QCOMPARE(engine->getAccountRank(), 5);
        QCOMPARE(engine->getAccountPower(), 100.0);
        QCOMPARE(engine->getAccountTrees(), 5.3);

        // The default reply's 1000 kWh shows as 1,000.0000.
        QTRY_COMPARE(text("myaccountPower"), QStringLiteral("1,000.0000"));
        QVERIFY(signIn()->isEnabled());
    }

    void figuresFromTheServer_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("kWh");
        QTest::addColumn<QString>("trees");
        QTest::addColumn<QString>("gallons");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("pcs");

        // Trees are kWh × 0.053 and gallons kWh × 0.48: 1000 gives 53 and 480.
        QTest::newRow("1000 kWh") << QByteArray("1000,12,3,10") << "1,000.0000"
                                  << "53.0000"
                                  << "480.0000"
                                  << "12"
                                  << "3";
        // 1234.56789 × 0.053 = 65.43209… shows as 65.4321, and × 0.48 = 592.59258… as 592.5926.
        // Rank 7.9 and PC count 2.5 show as 7 and 2.
        QTest::newRow("rounded to four decimals")
            << QByteArray("1234.56789,7.9,2.5,10") << "1,234.5679"
            << "65.4321"
            << "592.5926"
            << "7"
            << "2";
        // 2500000 × 0.053 = 132500 and × 0.48 = 1200000, with thousands separators.
        QTest::newRow("millions") << QByteArray("2500000,1,1,10") << "2,500,000.0000"
                                  << "132,500.0000"
                                  << "1,200,000.0000"
                                  << "1"
                                  << "1";
        QTest::newRow("nothing yet") << QByteArray("0,0,0,10") << "0.0000"
                                     << "0.0000"
                                     << "0.0000"
                                     << "0"
                                     << "0";
    }

    void figuresFromTheServer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, kWh);
        QFETCH(QString, trees);
        QFETCH(QString, gallons);
        QFETCH(QString, rank);
        QFETCH(QString, pcs);

        account.statsReply = reply;
        const double accountKWh = reply.split(',').first().toDouble();
        // This PC's total starts at 2 so the reply's fourth figure, 10, is seen to replace it.
        engine->setPowerSaved(2.0);
        signIn()->click();
        // The stored upload time marks the upload as done; two answers are the login and the
        // upload.
        QTRY_VERIFY(!engine->getLastSentStatsTime(User).isEmpty());
        waitForAnswers(2);

        QCOMPARE(logins(), 1);
        QCOMPARE(uploads(), 1);
        // Page 1 of the stacked widget is the signed-in view.
        QCOMPARE(page(), 1);
        QVERIFY(engine->isSignedIn());
        QVERIFY(signIn()->isEnabled());
        QCOMPARE(text("myaccountPower"), kWh);
        QCOMPARE(text("myaccountTrees"), trees);
        QCOMPARE(text("myaccountOil"), gallons);
        QCOMPARE(text("myaccountRank"), rank);
        QCOMPARE(text("myaccountPCCount"), pcs);
        // The account's trees and gallons come from its kWh and stay in the engine.
        QCOMPARE(engine->getAccountTrees(), accountKWh * 0.053);
        QCOMPARE(engine->getAccountOil(), accountKWh * 0.48);
        // This PC's total comes back from the server; the General page shows it at once.
        QCOMPARE(text("generalPowerSaved"), QStringLiteral("10.0000"));
        // The General page's trees and oil follow from the returned 10 kWh: 0.53 and 4.8.
        QCOMPARE(text("generalTreesSaved"), QStringLiteral("0.5300"));
        QCOMPARE(text("generalOilSaved"), QStringLiteral("4.8000"));
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        // After a success the next user attempt with a wrong password still reports its message.
        expectUserMessagesShown();
    }

    void theFieldsReachTheEngine()
    {
        // The window is shown so the key clicks reach the field.
        dlg->showCentered();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        typeIn("myaccountUser", QStringLiteral("bob"));
        QCOMPARE(engine->getUser(), QStringLiteral("bob"));
        // The rankings label follows the user name.
        QCOMPARE(text("myaccountUserRankings"), QStringLiteral("bob"));
        typeIn("myaccountPassword", QStringLiteral("hunter2"));
        QCOMPARE(engine->getPassword(), QStringLiteral("hunter2"));
        QCOMPARE(child<QLineEdit>("myaccountPassword")->echoMode(), QLineEdit::Password);

        // The login goes out with the engine's values.
        signIn()->click();
        // "hunter2" does not match the server's password, so the one login fails.
        QTRY_COMPARE(DialogSeam::shownMessages(), QStringList{"Error: Login failed"});
        QCOMPARE(server->requests().size(), 1);
        // The login path and user name come first in the target, then the password digest.
        QVERIFY(server->requests().at(0).target.startsWith("/client/clientLogin?username=bob&"));
        QVERIFY(server->requests().at(0).target.contains(
            QCryptographicHash::hash("hunter2", QCryptographicHash::Md5).toHex()));
    }

    void logOutKeepsTheAccount()
    {
        signIn()->click();
        QTRY_COMPARE(text("myaccountPower"), QStringLiteral("1,000.0000"));
        waitForAnswers(2);
        QCOMPARE(page(), 1);

        child<QAbstractButton>("myaccountSignOut")->click();
        // Signing out switches to page 0 but keeps the credentials and the last figures.
        QCOMPARE(page(), 0);
        QVERIFY(!engine->isSignedIn());
        QCOMPARE(engine->getUser(), User);
        QCOMPARE(engine->getPassword(), Password);
        QCOMPARE(child<QLineEdit>("myaccountUser")->text(), User);
        QCOMPARE(child<QLineEdit>("myaccountPassword")->text(), Password);
        QCOMPARE(text("myaccountPower"), QStringLiteral("1,000.0000"));
        QCOMPARE(engine->getAccountPower(), 1000.0);
    }

    void addMySavings_data()
    {
        QTest::addColumn<bool>("startChecked");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("engineFlag");

        // A partly checked state is turned into unchecked, and the engine flag follows the shown
        // state.
        QTest::newRow("partly checked becomes unchecked")
            << true << int(Qt::PartiallyChecked) << int(Qt::Unchecked) << false;
        QTest::newRow("unchecked") << true << int(Qt::Unchecked) << int(Qt::Unchecked) << false;
        QTest::newRow("checked") << false << int(Qt::Checked) << int(Qt::Checked) << true;
    }

    void addMySavings()
    {
        QFETCH(bool, startChecked);
        QFETCH(int, state);
        QFETCH(int, shown);
        QFETCH(bool, engineFlag);

        QCheckBox *box = child<QCheckBox>("myaccountAddMySavings");
        box->setCheckState(startChecked ? Qt::Checked : Qt::Unchecked);
        // Each change of state reaches the engine at once.
        QCOMPARE(engine->getAddMySavings(), startChecked);
        box->setCheckState(Qt::CheckState(state));
        QCOMPARE(int(box->checkState()), shown);
        QCOMPARE(engine->getAddMySavings(), engineFlag);
    }

    // ---- Real clicks on the signed-out view ---------------------------------------------------
    // The check box's rectangle reaches up over the lower part of the sign-in rows; these clicks
    // go through the window system, which gives each to the topmost widget under the mouse.

    void clickOnSignInSignsIn()
    {
        showAccountPage();
        QCheckBox *box = savingsBox();
        const QPoint centre = signIn()->rect().center();
        // Precondition: the button's centre lies inside the check box's rectangle, so the two
        // really overlap there.
        QVERIFY(box->geometry().contains(signIn()->mapTo(box->parentWidget(), centre)));
        clickAt(signIn(), centre);
        QTRY_COMPARE(logins(), 1);
        waitForAnswers(2);
        QCOMPARE(page(), 1);
        // The click signed in without toggling the check box under it.
        QVERIFY(box->isChecked());
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }

    void clickOnThePasswordFieldTakesTheTyping()
    {
        showAccountPage();
        QCheckBox *box = savingsBox();
        auto *password = child<QLineEdit>("myaccountPassword");
        password->clear();
        // A point 2 px above the field's bottom edge, inside the check box's rectangle.
        const QPoint lower(password->width() / 2, password->height() - 2);
        QVERIFY(box->geometry().contains(password->mapTo(box->parentWidget(), lower)));
        clickAt(password, lower);
        // The field takes the focus even though the check box also covers the point.
        QCOMPARE(password->window()->focusWidget(), password);
        QWindow *window = password->window()->windowHandle();
        // Keys go to the window, which passes them to its focus widget.
        for (const char key : {'a', 'b', 'c'})
            QTest::keyClick(window, key);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(password->text(), QStringLiteral("abc"));
        QCOMPARE(engine->getPassword(), QStringLiteral("abc"));
        QVERIFY(box->isChecked());
    }

    void clickOnTheSavingsBoxTextToggles()
    {
        showAccountPage();
        QCheckBox *box = savingsBox();
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect contents =
            box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        // The point lies halfway along the drawn text, at the vertical centre of the contents
        // rectangle.
        const QPoint onText(contents.left() + box->fontMetrics().horizontalAdvance(box->text()) / 2,
                            contents.center().y());
        clickAt(box, onText);
        // The box starts checked from init, so one click clears it.
        QVERIFY(!box->isChecked());
        QVERIFY(!engine->getAddMySavings());
        clickAt(box, onText);
        QVERIFY(box->isChecked());
        QVERIFY(engine->getAddMySavings());
        // Toggling the box never starts a login.
        QCOMPARE(logins(), 0);
    }

    // ---- How an attempt ends -----------------------------------------------------------------

    void attemptEnds_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("statsReply");
        // answers counts the server's replies: 1 for a login only, 2 for a login and an upload.
        QTest::addColumn<int>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("pageAfter");

        const QStringList none;
        QTest::newRow("user, wrong password")
            << false << "wrong" << QByteArray() << 1 << QStringList{"Error: Login failed"} << 0;
        // A start-up attempt fails silently; only the user's own attempts show messages.
        QTest::newRow("start-up, wrong password")
            << true << "wrong" << QByteArray() << 1 << none << 0;
        // A three-field reply is a statistics error: the login has succeeded, so the page still
        // moves to 1.
        QTest::newRow("user, statistics error")
            << false << Password << QByteArray("1,2,3") << 2
            << QStringList{"Failed to get statistics from server"} << 1;
        QTest::newRow("start-up, statistics error")
            << true << Password << QByteArray("1,2,3") << 2 << none << 1;
        QTest::newRow("user, success")
            << false << Password << QByteArray("5,1,1,1") << 2 << none << 1;
        QTest::newRow("start-up, success")
            << true << Password << QByteArray("5,1,1,1") << 2 << none << 1;
    }

    void attemptEnds()
    {
        QFETCH(bool, background);
        QFETCH(QString, password);
        QFETCH(QByteArray, statsReply);
        QFETCH(int, answers);
        QFETCH(QStringList, messages);
        QFETCH(int, pageAfter);

        engine->setPassword(password);
        child<QLineEdit>("myaccountPassword")->setText(password);
        account.statsReply = statsReply;
        if (background)
            dlg->trySendingStats(true);
        else
            signIn()->click();
        // Both paths disable the button as soon as the attempt starts.
        QVERIFY(!signIn()->isEnabled());
        waitForAnswers(answers);
        QTRY_VERIFY(signIn()->isEnabled());
        if (!messages.isEmpty()) {
            QTRY_COMPARE(DialogSeam::shownMessages(), messages);
        } else if (statsReply.count(',') >= 3) {
            QTRY_VERIFY(!engine->getLastSentStatsTime(User).isEmpty());
        } else if (answers == 2) {
            // A silent statistics error leaves no trace but the cleared flag: give the client
            // time to read the answer, which the server has already written.
            QTest::qWait(300);
        }

        QCOMPARE(DialogSeam::shownMessages(), messages);
        QCOMPARE(page(), pageAfter);
        QCOMPARE(engine->isSignedIn(), pageAfter == 1);
        // Whatever ended the attempt, the user's next wrong password still shows its message.
        expectUserMessagesShown();
        // A failed login leaves the page and the flag as they were.
        QCOMPARE(page(), pageAfter);
        QCOMPARE(engine->isSignedIn(), pageAfter == 1);
    }

    void afterALogOutAWrongPasswordIsStillReported()
    {
        // A start-up upload succeeds first; the sign-out then ends that session.
        dlg->trySendingStats(true);
        QTRY_VERIFY(!engine->getLastSentStatsTime(User).isEmpty());
        waitForAnswers(2);
        QCOMPARE(page(), 1);
        child<QAbstractButton>("myaccountSignOut")->click();
        expectUserMessagesShown();
        QCOMPARE(page(), 0);
        QVERIFY(!engine->isSignedIn());
    }

    void statisticsRequestThatCannotStart_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("user") << false;
        QTest::newRow("start-up") << true;
    }

    // A statistics template too long for its buffer: the upload is refused before it starts.
    void statisticsRequestThatCannotStart()
    {
        QFETCH(bool, background);
        engine->setUrlStats(QStringLiteral("/client/clientStats?username=%s&kWh=%s&clientId=%d&"
                                           "kWhLocal=%s&pad=") +
                            QString(240, QLatin1Char('x')));
        if (background)
            dlg->trySendingStats(true);
        else
            signIn()->click();
        QTRY_COMPARE(DialogSeam::shownMessages(),
                     QStringList{"Error: Failed to send stats to the server and get the account "
                                 "savings."});
        QCOMPARE(uploads(), 0);
        // The login succeeded, so the window is on page 1 and signed in, though the upload never
        // went out; both rows show the same message.
        QCOMPARE(page(), 1);
        QVERIFY(engine->isSignedIn());
        QVERIFY(signIn()->isEnabled());
        child<QAbstractButton>("myaccountSignOut")->click();
        expectUserMessagesShown();
    }

    void loginThatCannotStart_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("user") << false << QStringList{"Error: Could not connect to server!"};
        // An attempt at start-up reports nothing.
        QTest::newRow("start-up") << true << QStringList();
    }

    // A host name longer than 255 characters: no request goes out and no answer will come, so
    // the attempt ends at once.
    void loginThatCannotStart()
    {
        QFETCH(bool, background);
        QFETCH(QStringList, messages);
        // The 300-character host is over the limit.
        storeServer(QString(300, QLatin1Char('h')), server->port());
        engine->loadServerSettings();
        if (background)
            dlg->trySendingStats(true);
        else
            signIn()->click();
        // The check runs without waiting, because the attempt ends inside the call.
        QCOMPARE(DialogSeam::shownMessages(), messages);
        QVERIFY(signIn()->isEnabled());
        QCOMPARE(page(), 0);

        // The stale flag would hide this one.
        DialogSeam::reset();
        DialogSeam::setAnswer(1);
        storeServer(QStringLiteral("127.0.0.1"), server->port());
        engine->loadServerSettings();
        expectUserMessagesShown();
        // Only the wrong-password login reached the server; the refused attempt sent nothing.
        QCOMPARE(server->requests().size(), 1);
    }

    void loginThatCannotBeSent_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");

        // A 200-character name or a 256-character password is over its limit.
        const QString longName(200, QLatin1Char('u'));
        const QString longPassword(256, QLatin1Char('p'));
        const QStringList refused{"Failed to send login details"};
        QTest::newRow("user, name too long") << false << longName << Password << refused;
        QTest::newRow("user, password too long") << false << User << longPassword << refused;
        QTest::newRow("start-up, name too long") << true << longName << Password << QStringList();
        QTest::newRow("start-up, password too long")
            << true << User << longPassword << QStringList();
    }

    // A login path or password beyond its limit: the login is refused before anything is
    // queued, so no request goes out and no answer follows, and the user sees one message.
    void loginThatCannotBeSent()
    {
        QFETCH(bool, background);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);

        engine->setUser(user);
        engine->setPassword(password);
        if (background)
            dlg->trySendingStats(true);
        else
            signIn()->click();
        QCOMPARE(DialogSeam::shownMessages(), messages);
        QVERIFY(signIn()->isEnabled());
        // Nothing arrives later either: the refusal ends the attempt at once.
        QTest::qWait(300);
        QCOMPARE(DialogSeam::shownMessages(), messages);
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(page(), 0);
        QVERIFY(!engine->isSignedIn());
        QVERIFY(signIn()->isEnabled());

        // The user's next sign-in shows its own answer.
        DialogSeam::reset();
        DialogSeam::setAnswer(1);
        engine->setUser(User);
        // The field and the engine get the same name, so whichever one the sign-in reads, it is
        // User.
        child<QLineEdit>("myaccountUser")->setText(User);
        expectUserMessagesShown();
        // The one request is the wrong-password login; the refused logins sent none.
        QCOMPARE(server->requests().size(), 1);
    }

    void refusedBackgroundLoginDuringAnAttempt_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("during the user's sign-in") << false << QStringList{"Error: Login failed"};
        QTest::newRow("during a background attempt") << true << QStringList();
    }

    // A timer tick whose login is refused while another attempt awaits its answer: that answer
    // is still reported as its own attempt's, shown for the user, silent for the background.
    void refusedBackgroundLoginDuringAnAttempt()
    {
        QFETCH(bool, background);
        QFETCH(QStringList, messages);

        engine->setPassword(QStringLiteral("wrong"));
        child<QLineEdit>("myaccountPassword")->setText(QStringLiteral("wrong"));
        // The first attempt goes out with a wrong password and waits for its answer.
        if (background)
            dlg->trySendingStats(true);
        else
            signIn()->click();
        // The next tick's name is too long, so its login is refused on the spot, without a message
        // of its own.
        engine->setUser(QString(200, QLatin1Char('u')));
        dlg->trySendingStats(true);
        QCOMPARE(DialogSeam::shownMessages(), QStringList());

        waitForAnswers(1);
        if (messages.isEmpty())
            QTest::qWait(300);
        QTRY_COMPARE(DialogSeam::shownMessages(), messages);
        // Only the first attempt's login reached the server.
        QCOMPARE(server->requests().size(), 1);
        QVERIFY(signIn()->isEnabled());
        QCOMPARE(page(), 0);

        DialogSeam::reset();
        DialogSeam::setAnswer(1);
        engine->setUser(User);
        child<QLineEdit>("myaccountUser")->setText(User);
        expectUserMessagesShown();
    }

    // The user's sign-in is refused while a background upload awaits its reply: the reply is
    // still read as the upload's, and the user sees only the refusal.
    void refusedSignInDuringAnUpload()
    {
        server->answerBy([this](const HttpTestServer::Request &request) {
            // Upload answers arrive 500 ms late, so the user acts while the upload waits.
            if (request.method == "POST")
                return HttpTestServer::Answer{account.statsReply, 200, 500};
            return HttpTestServer::Answer{account.loginReply};
        });
        dlg->trySendingStats(true);
        QTRY_COMPARE(uploads(), 1);
        child<QAbstractButton>("myaccountSignOut")->click();
        engine->setUser(QString(200, QLatin1Char('u')));
        // The too-long name makes this sign-in refused before any request.
        signIn()->click();
        QCOMPARE(DialogSeam::shownMessages(), QStringList{"Failed to send login details"});
        QVERIFY(signIn()->isEnabled());

        // The late upload reply is still applied: 1000 kWh and rank 12.
        QTRY_COMPARE(text("myaccountPower"), QStringLiteral("1,000.0000"));
        waitForAnswers(2);
        QTest::qWait(100);
        QCOMPARE(DialogSeam::shownMessages(), QStringList{"Failed to send login details"});
        // Two requests in all: the background login and its upload.
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(engine->getAccountRank(), 12);
    }

    // ---- The once-a-day upload -------------------------------------------------------------

    void dailyUpload_data()
    {
        // 99 stores no time at all; otherwise the stored time is today plus this many days.
        QTest::addColumn<int>("storedDays"); // from today; 99: none stored
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<bool>("ignoreTime");
        QTest::addColumn<bool>("uploads");

        // Forcing the time makes a start-up upload run even on the day of the last upload.
        QTest::newRow("start-up after an upload today") << 0 << QString() << true << true;
        QTest::newRow("same day") << 0 << QString() << false << false;
        QTest::newRow("next day") << -1 << QString() << false << true;
        QTest::newRow("a week later") << -7 << QString() << false << true;
        QTest::newRow("no stored time") << 99 << QString() << false << true;
        QTest::newRow("unreadable time") << 99 << "yesterday-ish" << false << true;
        // A stored time in the future blocks the daily tick, but not a start-up.
        QTest::newRow("stored time tomorrow, clock set back") << 1 << QString() << false << false;
        QTest::newRow("stored time tomorrow, start-up") << 1 << QString() << true << true;
    }

    void dailyUpload()
    {
        QFETCH(int, storedDays);
        QFETCH(QString, storedText);
        QFETCH(bool, ignoreTime);
        QFETCH(bool, uploads);

        // A non-null text is stored as it is; a null QString means a time from storedDays.
        if (!storedText.isNull())
            engine->setLastSentStatsTime(User, storedText);
        else if (storedDays != 99)
            storeUploadTime(QDateTime::currentDateTime().addDays(storedDays));
        const QString before = engine->getLastSentStatsTime(User);

        dlg->trySendingStats(ignoreTime);
        // The button is disabled exactly when an attempt has started.
        QCOMPARE(signIn()->isEnabled(), !uploads);
        if (uploads) {
            QTRY_COMPARE(text("myaccountPower"), QStringLiteral("1,000.0000"));
            waitForAnswers(2);
            const QDateTime stored =
                QDateTime::fromString(engine->getLastSentStatsTime(User), Qt::TextDate);
            // The stored time is rewritten with today's date.
            QCOMPARE(stored.date(), QDate::currentDate());
            QCOMPARE(logins(), 1);
            QCOMPARE(this->uploads(), 1);
            QCOMPARE(page(), 1);
            QVERIFY(signIn()->isEnabled());
            // The next tick, the same day, does nothing.
            dlg->trySendingStats();
            QVERIFY(signIn()->isEnabled());
        } else {
            // Without an upload the stored time stays as it was.
            QCOMPARE(engine->getLastSentStatsTime(User), before);
        }

        // Everything queued has gone out before a start-up upload ends: one login more than
        // the ones above.
        const int loginsBefore = logins();
        dlg->trySendingStats(true);
        // A forced upload always runs: two more answers, one of them a login.
        waitForAnswers(server->answered() + 2);
        QCOMPARE(logins(), loginsBefore + 1);
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }

    void failedUploadsAreTriedAgainAtTheNextTick()
    {
        // A reply with no commas fails the upload silently, so no time is stored and the next tick
        // tries again.
        account.statsReply = "broken";
        dlg->trySendingStats();
        waitForAnswers(2);
        QVERIFY(engine->getLastSentStatsTime(User).isEmpty());
        dlg->trySendingStats();
        // The retry starts at once.
        QVERIFY(!signIn()->isEnabled());
        waitForAnswers(4);
        // Two rounds give two logins and four answers.
        QCOMPARE(logins(), 2);
        QVERIFY(DialogSeam::shownMessages().isEmpty());
    }

    // ---- Web links ----------------------------------------------------------------------------

    void webLinks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("address");

        QTest::newRow("General: saved") << "generalSavedInfo" << webPage("/info/info/");
        QTest::newRow("My account: saved") << "myaccountSavedInfo" << webPage("/info/info/");
        QTest::newRow("General: your power") << "generalYourPowerInfo" << webPage("/info/info/");
        QTest::newRow("Advanced: customise") << "advancedCustomiseInfo" << webPage("/info/facts/");
        QTest::newRow("sign in info") << "myaccountSignInInfo" << webPage("/login");
        // Links are compared as exact strings, so the welcome page's missing trailing slash
        // matters.
        QTest::newRow("welcome info") << "myaccountWelcomeInfo" << webPage("/info/info");
        QTest::newRow("create account")
            << "myaccountCreateAccount" << webPage("/account/createAccount/");
        QTest::newRow("lost password") << "myaccountLostPassLink" << webPage("/lostPassword/");
        QTest::newRow("visit us online") << "visitusonline" << webPage("");
    }

    void webLinks()
    {
        QFETCH(QString, button);
        QFETCH(QString, address);
        child<QAbstractButton>(button.toLatin1().constData())->click();
        // Each click opens exactly one address.
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened.first().toString(), address);
        QCOMPARE(browser.opened.first().scheme(), QStringLiteral("http"));
        QCOMPARE(browser.opened.first().host(), QStringLiteral(SV_WEB_HOST));
    }

    // ---- Picture ------------------------------------------------------------------------------

    // The signed-in page with the figures of a server reply, for the README.
    void screenshotOfTheSignedInPage()
    {
        // 48213.5625 × 0.053 = 2555.3188125, shown as 2,555.3188; the rank is 318 and the PC count
        // 4.
        account.statsReply = "48213.5625,318,4,12.75";
        engine->setUser(QStringLiteral("solvane"));
        // The fields are reloaded so the page shows the new user name.
        dlg->loadFromEngine();
        dlg->setTabIndex(3);
        dlg->showCentered();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        signIn()->click();
        QTRY_COMPARE(text("myaccountPower"), QStringLiteral("48,213.5625"));
        waitForAnswers(2);
        QCOMPARE(text("myaccountTrees"), QStringLiteral("2,555.3188"));
        QCOMPARE(text("myaccountUserRankings"), QStringLiteral("solvane"));

        // The tab pages live in the overlay window above the settings window: draw both, each
        // cut to its mask and at its opacity, as the screen shows them.
        QWidget *overlay = child<QTabWidget>("mainTab")->parentWidget();
        QImage shot(dlg->size(), QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        QPainter painter(&shot);
        // save and restore reset the clip and opacity before the overlay is drawn.
        painter.save();
        painter.setClipRegion(dlg->mask());
        painter.setOpacity(dlg->windowOpacity());
        painter.drawPixmap(0, 0, dlg->grab());
        painter.restore();
        // The overlay is drawn at its offset from the dialog, both in screen positions.
        painter.translate(overlay->pos() - dlg->pos());
        painter.setClipRegion(overlay->mask());
        painter.setOpacity(overlay->windowOpacity());
        painter.drawPixmap(0, 0, overlay->grab());
        painter.end();
        // SV_SCREENSHOT_DIR comes from the build configuration.
        const QString dir = QStringLiteral(SV_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(shot.save(dir + QStringLiteral("/settingsdlg-myaccount-signedin.png")));
    }

    // ---- Close -------------------------------------------------------------------------------
    // Last: once QCoreApplication::exit has run outside exec, every later QEventLoop::exec of
    // this process returns at once.

    void closeThenCancel()
    {
        // Answer 0 declines the question, so the window must stay up.
        DialogSeam::setAnswer(0);
        dlg->showCentered();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QEventLoop loop;
        // The zero timer runs the click inside loop.exec, where the question's own handling can
        // happen.
        QTimer::singleShot(0, dlg, [this] { child<QAbstractButton>("lblExit")->click(); });
        // Getting 7 back proves that only this timer ended the loop.
        QTimer::singleShot(300, &loop, [&loop] { loop.exit(7); });
        QCOMPARE(loop.exec(), 7);
        QCOMPARE(DialogSeam::shownMessages(),
                 QStringList{"Are you sure you want to terminate the application?"});
        QVERIFY(dlg->isVisible());
    }

    void closeThenOk()
    {
        // Answer 1 confirms the question and ends the application.
        DialogSeam::setAnswer(1);
        dlg->showCentered();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QEventLoop loop;
        QTimer::singleShot(0, dlg, [this] { child<QAbstractButton>("lblExit")->click(); });
        QTimer::singleShot(5000, &loop, [&loop] { loop.exit(7); });
        // The application's exit ends the loop with 0 well before the 5-second timer.
        QCOMPARE(loop.exec(), 0);
        QCOMPARE(DialogSeam::shownMessages(),
                 QStringList{"Are you sure you want to terminate the application?"});
        QVERIFY(!dlg->isVisible());
    }
};

int main(int argc, char **argv)
{
    // The application comes first, because SvResources and useProgramLook need it.
    QApplication app(argc, argv);
    SvResources images;
    useProgramLook();
    TestAccountPage test;
    // qExec runs the slots in the order they are declared, which keeps the two Close cases last.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AccountPage.moc"
