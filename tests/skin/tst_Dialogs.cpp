/*
 * Tests the skinned dialogs mbox and ConfirmationDialog: printf-style messages and their
 * 511-character limit, the fixed 394 by 145 rounded shape, child widgets and default buttons, the
 * background with and without resources, translation contexts, exec results, cursor popping,
 * dragging and text centring. It also covers DialogSeam, which, once given an answer, makes exec
 * return that answer at once and records the message, and after reset lets real dialogs run again.
 * Child widgets are found by object name: message, background, ok and cancel. init and cleanup
 * reset DialogSeam, and cleanup also pops every override cursor left, so no slot's state reaches
 * the next.
 */
#include "resources/SvResources.h"
#include "skin/ConfirmationDialog.h"
#include "skin/DialogSeam.h"
#include "skin/SVMouseCursor.h"
#include "skin/mbox.h"
#include "skin/roundedRegion.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Records the contexts that the forms translate their texts in.
class ContextRecorder : public QTranslator
{
public:
    // Every context seen, in call order, with duplicates kept.
    QStringList contexts;
    // Returns a null string, which Qt takes as no translation, so the texts stay as written.
    QString translate(const char *context, const char *, const char *, int) const override
    {
        // translate is const in QTranslator's interface, so recording needs the cast.
        const_cast<ContextRecorder *>(this)->contexts.append(QString::fromLatin1(context));
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// Expects the dialog to hold a QLabel named message.
QString messageOf(const QDialog &dialog)
{
    return dialog.findChild<QLabel *>(QStringLiteral("message"))->text();
}

// Runs exec() and does `action` from inside its loop; a stray dialog ends with 42, never hangs.
int execWith(QDialog &dialog, const std::function<void()> &action)
{
    // The zero-delay timer fires only once exec's loop runs. The 5000 ms timer closes any dialog
    // still open with 42, a result no slot expects, so a wrong path fails the comparison instead
    // of blocking. Both timers use the dialog as context and are dropped if it is destroyed.
    QTimer::singleShot(0, &dialog, action);
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    return dialog.exec();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { DialogSeam::reset(); }
    void cleanup()
    {
        DialogSeam::reset();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    void formatsPrintfStyle()
    {
        // %u with 5u gives 5, and the trailing line feed is kept in the label.
        mbox privilege(nullptr, "LookupPrivilegeValue error: %u\n", 5u);
        QCOMPARE(messageOf(privilege), QStringLiteral("LookupPrivilegeValue error: 5\n"));

        mbox plain(nullptr, "Could not connect to server");
        QCOMPARE(messageOf(plain), QStringLiteral("Could not connect to server"));

        // %d%% gives "40%" and %0.2f of 1.5 gives "1.50".
        ConfirmationDialog mixed(nullptr, "%s has %d%% left: %0.2f", "Disk", 40, 1.5);
        QCOMPARE(messageOf(mixed), QStringLiteral("Disk has 40% left: 1.50"));

        // The bytes are Latin-1, not UTF-8.
        mbox latin1(nullptr, "Caf\xe9 %c", '\xfc');
        // Each byte becomes the character with the same code, so the result equals this Unicode
        // text.
        QCOMPARE(messageOf(latin1), QString::fromUtf8("Café ü"));
    }

    void longTextsStayInTheBuffer_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("shown");
        // At most 511 characters survive: 512 and 2000 both lose everything from the 512th
        // character on.
        QTest::newRow("511 shows whole") << 511 << 511;
        QTest::newRow("512 is cut") << 512 << 511;
        QTest::newRow("2000 is cut") << 2000 << 511;
    }

    void longTextsStayInTheBuffer()
    {
        QFETCH(int, length);
        QFETCH(int, shown);
        QByteArray text;
        // Letters repeat a to z, so a cut is visible: the 512th character, index 511, would be
        // 'r', since 511 % 26 = 17.
        for (int i = 0; i < length; ++i)
            text.append(char('a' + i % 26));
        const QString expected = QString::fromLatin1(text.left(shown));

        mbox viaArgument(nullptr, "%s", text.constData());
        QCOMPARE(messageOf(viaArgument), expected);
        // A format that is itself long is cut the same way.
        const char *format = text.constData();
        // The text has only letters and no %, so the 0 argument is never read.
        ConfirmationDialog viaFormat(nullptr, format, 0);
        QCOMPARE(messageOf(viaFormat), expected);
    }

    void builtAsSkinnedDialog_data()
    {
        QTest::addColumn<bool>("confirmation");
        QTest::newRow("mbox") << false;
        QTest::newRow("ConfirmationDialog") << true;
    }

    void builtAsSkinnedDialog()
    {
        QFETCH(bool, confirmation);
        QScopedPointer<QDialog> dialog(
            confirmation ? static_cast<QDialog *>(new ConfirmationDialog(nullptr, "Sure?"))
                         : new mbox(nullptr, "Note"));
        // 394 by 145 is the size of the message background image; the mask rounds the corners with
        // radius 10.
        QCOMPARE(dialog->size(), QSize(394, 145));
        QCOMPARE(dialog->mask(), roundedRegion(QRect(0, 0, 394, 145), 10));
        QVERIFY(dialog->isModal());
        QVERIFY(dialog->hasMouseTracking());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Solvane Message"));
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->windowOpacity(), 1.0);
#ifndef _WIN32
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
#endif
        QVERIFY(!dialog->isVisible()); // construction shows nothing
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("message"));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        // mbox has a taller label, at y 59 with height 31, than ConfirmationDialog's at y 65 with
        // height 20.
        QCOMPARE(label->geometry(), confirmation ? QRect(6, 65, 381, 20) : QRect(6, 59, 381, 31));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("ok"));
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        if (!confirmation) {
            QVERIFY(ok->isDefault());
        } else {
            // The form makes both buttons default; the later one, Cancel, keeps it, so Enter
            // does not terminate anything by accident.
            auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancel"));
            QVERIFY(cancel->isDefault());
            QVERIFY(!ok->isDefault());
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            // Cancel sits in a parent widget at 227, 118, 162 wide and 20 high.
            QCOMPARE(cancel->parentWidget()->geometry(), QRect(227, 118, 162, 20));
        }
    }

    void showsTheMessageBackground_data()
    {
        // The same two rows, one for mbox and one for ConfirmationDialog.
        builtAsSkinnedDialog_data();
    }

    void showsTheMessageBackground()
    {
        QFETCH(bool, confirmation);
        SvResources images;
        QScopedPointer<QDialog> dialog(
            confirmation ? static_cast<QDialog *>(new ConfirmationDialog(nullptr, "a"))
                         : new mbox(nullptr, "a"));
        // The label named background carries the 394 by 145 image.
        const QPixmap background =
            dialog->findChild<QLabel *>(QStringLiteral("background"))->pixmap();
        QCOMPARE(background.size(), QSize(394, 145));
        QCOMPARE(dialog->size(), QSize(394, 145));
    }

    void missingBackgroundKeepsSizeAndMask_data()
    {
        builtAsSkinnedDialog_data();
    }

    void missingBackgroundKeepsSizeAndMask()
    {
        QFETCH(bool, confirmation);
        // No SvResources is constructed here, and this also unregisters the compiled-in resources,
        // so the background label gets a null pixmap; size and mask must not depend on it.
        Q_CLEANUP_RESOURCE(resources); // the images are gone
        QScopedPointer<QDialog> dialog(
            confirmation ? static_cast<QDialog *>(new ConfirmationDialog(nullptr, "a"))
                         : new mbox(nullptr, "a"));
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("background"))->pixmap().isNull());
        QCOMPARE(dialog->size(), QSize(394, 145));
        QCOMPARE(dialog->mask(), roundedRegion(QRect(0, 0, 394, 145), 10));
    }

    void translatesInTheFormsContexts()
    {
        ContextRecorder recorder;
        // Installed before construction so that every translate call made while the forms are
        // built reaches the recorder.
        QCoreApplication::installTranslator(&recorder);
        {
            mbox box(nullptr, "a");
            ConfirmationDialog confirm(nullptr, "b");
        }
        QCoreApplication::removeTranslator(&recorder);
        QVERIFY(recorder.contexts.contains(QStringLiteral("mbox")));
        // ConfirmationDialog translates in the context ConfirmationBox, not its class name.
        QVERIFY(recorder.contexts.contains(QStringLiteral("ConfirmationBox")));
        recorder.contexts.removeAll(QStringLiteral("mbox"));
        recorder.contexts.removeAll(QStringLiteral("ConfirmationBox"));
        // Qt's own lookups while widgets are built.
        recorder.contexts.removeAll(QStringLiteral("QObject"));
        recorder.contexts.removeAll(QStringLiteral("QGuiApplication"));
        // Anything left is a context that neither form nor Qt accounts for; the list is printed on
        // failure.
        QVERIFY2(recorder.contexts.isEmpty(), qPrintable(recorder.contexts.join(',')));
    }

    void confirmationResults_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // Only Ok gives 1; Cancel, Escape and a plain close all give 0.
        QTest::newRow("Ok") << "ok" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("Escape") << "escape" << 0;
        QTest::newRow("closed otherwise") << "close" << 0;
    }

    void confirmationResults()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        ConfirmationDialog dialog(nullptr, "Are you sure you want to terminate the application?");
        // how also names the button to click, ok or cancel.
        const int answer = execWith(dialog, [&] {
            if (how == QLatin1String("escape"))
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                dialog.close();
            else
                QTest::mouseClick(dialog.findChild<QPushButton *>(how), Qt::LeftButton);
        });
        QCOMPARE(answer, result);
        QVERIFY(!dialog.isVisible());
    }

    void mboxOkCloses()
    {
        mbox box(nullptr, "Done");
        const int answer = execWith(box, [&] {
            QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        });
        // mbox's Ok ends exec with 0, unlike ConfirmationDialog's Ok, which gives 1.
        QCOMPARE(answer, 0);
        QVERIFY(!box.isVisible());
    }

    void popsTheWaitCursor()
    {
        // Two override cursors are pushed, busy on top of wait.
        SVMouseCursor wait(Qt::WaitCursor);
        SVMouseCursor busy(Qt::BusyCursor);
        mbox box(nullptr, "failed");
        // One pop only: the outer cursor is still there.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ConfirmationDialog confirm(nullptr, "again?");
        // Building the ConfirmationDialog pops the second cursor, leaving none.
        QVERIFY(!QApplication::overrideCursor());
    }

    void dragsByItsBody_data()
    {
        QTest::addColumn<bool>("confirmation");
        QTest::newRow("mbox") << false;
        QTest::newRow("ConfirmationDialog") << true;
    }

    void dragsByItsBody()
    {
        QFETCH(bool, confirmation);
        QScopedPointer<QDialog> dialog(
            confirmation ? static_cast<QDialog *>(new ConfirmationDialog(nullptr, "x"))
                         : new mbox(nullptr, "x"));
        dialog->move(200, 150);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // QTRY waits until the window system has placed the window.
        QTRY_COMPARE(dialog->frameGeometry().topLeft(), QPoint(200, 150));

        QTest::mousePress(dialog.data(), Qt::LeftButton, {}, QPoint(30, 20));
        QTest::qWait(10);
        QCOMPARE(dialog->frameGeometry().topLeft(), QPoint(200, 150)); // the press alone
        QTest::mouseMove(dialog.data(), QPoint(70, 20));
        // Moving from 30 to 70 shifts the window by the same 40 pixels: 200 + 40 = 240.
        QTRY_COMPARE(dialog->frameGeometry().topLeft(), QPoint(240, 150));
        QTest::mouseRelease(dialog.data(), Qt::RightButton, {}, QPoint(30, 20));
        QTest::mouseMove(dialog.data(), QPoint(90, 60));
        QTest::qWait(10);
        // After the right-button release, a further move leaves it at 240, 150, so the drag has
        // ended.
        QCOMPARE(dialog->frameGeometry().topLeft(), QPoint(240, 150));
        QTest::mouseRelease(dialog.data(), Qt::LeftButton, {}, QPoint(90, 60));

        // Other buttons start no drag.
        QTest::mousePress(dialog.data(), Qt::MiddleButton, {}, QPoint(30, 20));
        // A middle press and a move of 50 by 20 leave the window where it was.
        QTest::mouseMove(dialog.data(), QPoint(80, 40));
        QTest::qWait(10);
        QCOMPARE(dialog->frameGeometry().topLeft(), QPoint(240, 150));
        QTest::mouseRelease(dialog.data(), Qt::MiddleButton, {}, QPoint(80, 40));
    }

    void centresTextWithTrailingLineFeed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("SetActivePwrScheme error: 5");
        QTest::newRow("trailing line feed") << QByteArray("SetActivePwrScheme error: 5\n");
    }

    void centresTextWithTrailingLineFeed()
    {
        QFETCH(QByteArray, text);
        mbox box(nullptr, "%s", text.constData());
        auto *label = box.findChild<QLabel *>(QStringLiteral("message"));
        // The ink is taken as the pixels lighter than grey 200; their leftmost and rightmost
        // columns give its middle.
        const QImage image = label->grab().toImage();
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 200) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right > left);
        // With the label 381 wide, ink from 100 to 280 has its middle at 190 against 381 / 2 =
        // 190; more than 2 pixels off fails, so a trailing line feed must not shift the text
        // sideways.
        QVERIFY2(
            qAbs((left + right) / 2 - image.width() / 2) <= 2,
            qPrintable(QStringLiteral("ink %1..%2 in %3").arg(left).arg(right).arg(image.width())));
    }

    void seamAnswersAtOnceAndRecords()
    {
        // Answer 1: exec returns 1 without showing anything and records the message.
        DialogSeam::setAnswer(1);
        SVMouseCursor wait(Qt::WaitCursor);
        ConfirmationDialog confirm(nullptr, "Are you sure you want to terminate the application?");
        // Construction still pops the cursor even though the dialog never shows.
        QVERIFY(!QApplication::overrideCursor()); // still built in full
        QCOMPARE(confirm.exec(), 1);
        QVERIFY(!confirm.isVisible());

        DialogSeam::setAnswer(0);
        mbox box(nullptr, "Login error: %d\n", 3);
        // The answer 0 serves mbox and ConfirmationDialog alike; the recorded message is the
        // formatted text, line feed included.
        QCOMPARE(box.exec(), 0);
        ConfirmationDialog again(nullptr, "No?");
        QCOMPARE(again.exec(), 0);

        QCOMPARE(DialogSeam::shownMessages(),
                 QStringList({QStringLiteral("Are you sure you want to terminate the application?"),
                              QStringLiteral("Login error: 3\n"), QStringLiteral("No?")}));

        // reset clears both the recorded messages and the answer.
        DialogSeam::reset();
        QVERIFY(DialogSeam::shownMessages().isEmpty());
        // Back to real dialogs: only a real click ends this one.
        ConfirmationDialog real(nullptr, "Real");
        const int answer = execWith(real, [&] {
            // Inside exec's loop the real dialog is visible, and clicking ok ends it with 1.
            QVERIFY(real.isVisible());
            QTest::mouseClick(real.findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        });
        QCOMPARE(answer, 1);
    }

    void seamCountsOnlyExecutedDialogs()
    {
        DialogSeam::setAnswer(0);
        // Messages are recorded by exec, not by construction, so the unexecuted dialog adds
        // nothing.
        mbox built(nullptr, "never shown");
        mbox shown(nullptr, "shown");
        shown.exec();
        QCOMPARE(DialogSeam::shownMessages(), QStringList{QStringLiteral("shown")});
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
