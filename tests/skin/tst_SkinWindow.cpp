/*
 * Qt Test cases for the skin helpers: which points roundedRegion keeps for a 131 by 170 rectangle
 * with radius 10, and that it keeps the bounding rectangle and moves with an offset. Further cases
 * check that a MoveableDlg is a plain tracking top-level window whose left-button drag moves it by
 * the cursor's displacement, and that SVMouseCursor scopes push and pop the application override
 * cursor in nesting order. The last cases check that SkinFont names Tahoma 8 pt and can register
 * it. placeWindow gives each drag case the same known start of (100, 100), so every expected
 * position is that start plus a mouse step.
 */
#include "skin/MoveableDlg.h"
#include "skin/SVMouseCursor.h"
#include "skin/SkinFont.h"
#include "skin/roundedRegion.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStandardPaths>
#include <QTest>

class TestSkinWindow : public QObject
{
    Q_OBJECT

private:
    // A shown top-level MoveableDlg at a known place.
    static void placeWindow(MoveableDlg &window)
    {
        // The size matches the rectangle that the region cases use.
        window.resize(131, 170);
        window.move(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Window placement can lag behind move(), so the drag arithmetic waits until the frame
        // really stands at (100, 100).
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(100, 100));
    }

private slots:
    // Qt's test mode points the standard locations at test folders, so the run leaves the user's
    // own folders alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // For QRect(0, 0, 131, 170) the last pixel is (130, 169). A point 7 px along an edge from a
    // corner is inside, while each corner pixel is cut away by the radius-10 rounding.
    void roundedRegionPoints_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("top band starts 3 px into the corner") << QPoint(7, 0) << true;
        QTest::newRow("left band starts 3 px into the corner") << QPoint(0, 7) << true;
        QTest::newRow("top-left corner cut") << QPoint(0, 0) << false;
        QTest::newRow("top-right corner cut") << QPoint(130, 0) << false;
        QTest::newRow("bottom-left corner cut") << QPoint(0, 169) << false;
        QTest::newRow("bottom-right corner cut, inclusive edge") << QPoint(130, 169) << false;
        QTest::newRow("centre") << QPoint(65, 85) << true;
        QTest::newRow("top band ends at right - 7") << QPoint(123, 0) << true;
        QTest::newRow("right band ends at bottom - 7") << QPoint(130, 162) << true;
        QTest::newRow("bottom band") << QPoint(7, 169) << true;
        // x = 131 lies one pixel past the right edge.
        QTest::newRow("outside the rectangle") << QPoint(131, 85) << false;
        QTest::newRow("inside a corner circle") << QPoint(4, 4) << true;
    }

    void roundedRegionPoints()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, inside);
        QCOMPARE(roundedRegion(QRect(0, 0, 131, 170), 10).contains(point), inside);
    }

    void roundedRegionKeepsTheRectangle()
    {
        const QRect rect(0, 0, 394, 145);
        // The rounding may only cut corners: the outer edges still reach the full rectangle.
        QCOMPARE(roundedRegion(rect, 10).boundingRect(), rect);
        // An offset rectangle gives the same outline, moved.
        QCOMPARE(roundedRegion(QRect(20, 30, 394, 145), 10),
                 roundedRegion(rect, 10).translated(20, 30));
    }

    void constructionState()
    {
        MoveableDlg window;
        QVERIFY(window.testAttribute(Qt::WA_MouseTracking));
        QVERIFY(window.isWindow());
        // The mask keeps only the window type bits, so flag hints do not matter; the type must be
        // Qt::Window rather than Dialog or Tool.
        QCOMPARE(window.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    }

    void leftDragKeepsGrabbedPoint()
    {
        MoveableDlg window;
        placeWindow(window);
        // The grabbed point is (10, 10) in window coordinates.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(window.pos(), QPoint(100, 100)); // the press alone moves nothing
        QTest::mouseMove(&window, QPoint(40, 15));
        // A move to (40, 15) is a step of (30, 5) from the grab, so the top-left goes from (100,
        // 100) to (130, 105).
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(130, 105));
        // Still the same grabbed point: a further step moves by the same step.
        QTest::mouseMove(&window, QPoint(10, 20));
        QTRY_COMPARE(window.frameGeometry().topLeft(), QPoint(130, 115));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseMove(&window, QPoint(50, 50));
        // The wait gives any late move a chance to show; after the release, the window must not
        // follow the mouse.
        QTest::qWait(20);
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(130, 115));
    }

    void rightPressStartsNoDrag()
    {
        MoveableDlg window;
        placeWindow(window);
        // Only the left button starts a drag.
        QTest::mousePress(&window, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseMove(&window, QPoint(40, 15));
        QTest::qWait(20);
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(100, 100));
        // The release balances the press, so no button stays down for later cases.
        QTest::mouseRelease(&window, Qt::RightButton, {}, QPoint(40, 15));
    }

    void anyReleaseEndsTheDrag()
    {
        MoveableDlg window;
        placeWindow(window);
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
        // A right-button release ends a left-button drag too.
        QTest::mouseRelease(&window, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseMove(&window, QPoint(40, 15));
        QTest::qWait(20);
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(100, 100));
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(40, 15));
    }

    void closesLikeAPlainWidget()
    {
        MoveableDlg window;
        placeWindow(window);
        // close() returns true only if the close was accepted.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void cursorsNestAndPopOnce()
    {
        // The override-cursor stack starts empty; the stack checks below rely on this.
        QVERIFY(!QApplication::overrideCursor());
        {
            SVMouseCursor outer(Qt::WaitCursor);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                // The inner scope pushes over the outer one and pops back to it on leaving.
                SVMouseCursor inner(Qt::BusyCursor);
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
            }
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void tahomaIsTheDefaultFont()
    {
        const QFont font = SkinFont::defaultFont();
        QCOMPARE(font.family(), QStringLiteral("Tahoma"));
        QCOMPARE(font.pointSize(), 8);
        // defaultFont only names the font; whether it resolves to a real Tahoma depends on the
        // font file, so the case stops here without it.
        if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")))
            QSKIP("fonts-wine is not installed");
        SkinFont::registerTahoma();
        // A second registration must neither fail nor disturb the first.
        SkinFont::registerTahoma(); // twice is harmless
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Tahoma")));
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Tahoma"));
        QFont bold = font;
        bold.setBold(true);
        // The bold variant must resolve as bold, whether the font carries a real bold face or not.
        QVERIFY(QFontInfo(bold).bold());
    }

    void popOnEmptyStackIsHarmless()
    {
        {
            SVMouseCursor cursor(Qt::WaitCursor);
            // Outside code empties the stack while the scope still lives.
            QApplication::restoreOverrideCursor(); // someone else popped it already
            QVERIFY(!QApplication::overrideCursor());
        }
        // The scope's own pop at its end finds nothing and leaves the stack empty.
        QVERIFY(!QApplication::overrideCursor());
        // A cursor pushed afterwards is not disturbed by the earlier scope's pop.
        SVMouseCursor later(Qt::WaitCursor);
        // The new push is still on top, so the earlier scope did not pop it.
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
};

QTEST_MAIN(TestSkinWindow)
#include "tst_SkinWindow.moc"
