// The canvas's selection utilities overlay: its linear pattern box (count, distance, shift and
// flips), the circular button that opens the circular tool, and distribute; and the cell and
// distribution arithmetic underneath.
#include "utilitiesfixture.h"

#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/patterngeometry.h"
#include "testregistry.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Calling this plain function pointer without an object works because the fixture's near is
// static; geometry that went through the scene or a transform is compared with it rather than for
// exact equality.
const auto near = &UtilitiesFixture::near;

} // namespace

// Qt Test runs each private slot as a test and feeds a slot the rows of its namesake ending in
// _data, so the two must keep matching names and column names. The first three tests call the
// arithmetic directly without any window. The overlay tests each build their own UtilitiesFixture,
// so selection, undo stack and box values do not carry over from one to the next.
class TestSelectionUtilities : public QObject
{
    Q_OBJECT

private slots:
    // Flipped cells turn their copy within the copy's own place; shifts offset whole rows and
    // columns. The pattern rectangle is away from the origin on purpose.
    void cellTransforms_data()
    {
        QTest::addColumn<bool>("flipColumns");
        QTest::addColumn<bool>("flipRows");
        QTest::addColumn<double>("xShift");
        QTest::addColumn<double>("yShift");
        QTest::newRow("plain") << false << false << 0.0 << 0.0;
        QTest::newRow("odd columns flipped in x") << true << false << 0.0 << 0.0;
        QTest::newRow("odd rows flipped in y") << false << true << 0.0 << 0.0;
        QTest::newRow("shifted rows and columns") << false << false << 3.0 << -2.0;
        QTest::newRow("everything") << true << true << 1.5 << 4.0;
    }
    void cellTransforms()
    {
        QFETCH(bool, flipColumns);
        QFETCH(bool, flipRows);
        QFETCH(double, xShift);
        QFETCH(double, yShift);
        LinearPatternSettings s;
        // Three columns by two rows is the smallest grid here that has an unflipped column on both
        // sides of a flipped one, and a shifted row below an unshifted one.
        s.xColumns = 3;
        s.yRows = 2;
        s.xSpacing = 5;
        s.ySpacing = 2;
        s.mirrorColumnsX = flipColumns;
        s.mirrorRowsY = flipRows;
        s.xShift = xShift;
        s.yShift = yShift;
        const QRectF rect(100, 50, 20, 10);
        // The marker is off centre because a flip within the cell's own place leaves the mapped
        // rectangle unchanged; only an asymmetric point shows whether the copy was turned.
        const QPointF marker(102, 51);  // near the rectangle's top-left corner
        const QList<QTransform> cells = pattern::linearCells(s, rect);
        QCOMPARE(cells.size(), 6);
        for (int i = 0; i < cells.size(); ++i) {
            // Cells come row by row, so index 4 is row 1, column 1.
            const int r = i / 3, c = i % 3;
            // The pitch is size plus spacing: 20 + 5 = 25 across and 10 + 2 = 12 down. The x shift
            // grows with the row and the y shift with the column.
            const QRectF place = rect.translated(25 * c + xShift * r, 12 * r + yShift * c);
            QVERIFY2(near(cells.at(i).mapRect(rect), place), qPrintable(QString::number(i)));
            const bool flipX = flipColumns && c % 2 == 1;
            const bool flipY = flipRows && r % 2 == 1;
            // In the "everything" row, cell 4 has its place at (126.5, 66) with right edge 146.5
            // and bottom 76, so the twice flipped marker lands on (144.5, 75).
            const QPointF expected(flipX ? place.right() - 2 : place.left() + 2, flipY ? place.bottom() - 1 : place.top() + 1);
            QCOMPARE(cells.at(i).map(marker), expected);
        }
    }

    void distributionShifts_data()
    {
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<QList<QPointF>>("shifts");
        // Shifts are returned in input order, not sorted order. The span 0 to 55 less 15 of widths
        // leaves two gaps of 20, so the rectangle at 10 moves to 25. Its y of 3 stays, as only the
        // distributed axis changes.
        QTest::newRow("across, out of order")
            << QList<QRectF>{{50, 0, 5, 5}, {0, 0, 5, 5}, {10, 3, 5, 2}}
            << QList<QPointF>{{0, 0}, {0, 0}, {15, 0}};
        // Heights 10, 20 and 10 in a span of 100 leave two gaps of 30, so the middle one goes from
        // 12 to 40. The outermost rectangles do not move.
        QTest::newRow("down, widths differ")
            << QList<QRectF>{{0, 0, 4, 10}, {1, 12, 2, 20}, {0, 90, 4, 10}}
            << QList<QPointF>{{0, 0}, {0, 28}, {0, 0}};
        // With two rectangles both are outermost, so nothing lies between them to move.
        QTest::newRow("two stay") << QList<QRectF>{{0, 0, 1, 1}, {9, 0, 1, 1}} << QList<QPointF>{{0, 0}, {0, 0}};
    }
    void distributionShifts()
    {
        QFETCH(QList<QRectF>, rects);
        QFETCH(QList<QPointF>, shifts);
        QCOMPARE(MV_QGraphicsScene::distributionShifts(rects), shifts);
    }

    // The texts the step and end exchange writes; a huge step still gives a text.
    void couplingTexts_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("copies");
        QTest::addColumn<QString>("stepText");
        QTest::addColumn<QString>("endText");
        // Each direction is computed from the other's input: the step text is (100 - 0) / 3 and
        // ignores the 33, while the end text is 0 + 33 * 3 and ignores the 100.
        QTest::newRow("thirds") << 0.0 << 100.0 << 33.0 << 3.0 << "33.33" << "99";
        // The end is -33.3 * 3 = -99.9, which rounding would turn into -100.
        QTest::newRow("negative end truncates toward zero") << 0.0 << -100.0 << -33.3 << 3.0 << "-33.33" << "-99";
        // Zero copies would mean dividing by zero, so the step falls back to 0.00 and the end to
        // 360 instead of 10 + 5 * 0.
        QTest::newRow("no copies") << 10.0 << 20.0 << 5.0 << 0.0 << "0.00" << "360";
        // The end of 2e300 is far outside any integer type, so dropping the fraction must not go
        // through an integer conversion.
        QTest::newRow("huge step") << 0.0 << 1e300 << 1e300 << 2.0 << QString::number(5e299, 'f', 2) << "2e+300";
    }
    void couplingTexts()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, step);
        QFETCH(double, copies);
        QFETCH(QString, stepText);
        QFETCH(QString, endText);
        CircularPatternSettings s;
        s.startAngle = start;
        s.endAngle = end;
        s.stepAngle = step;
        s.copies = copies;
        QCOMPARE(pattern::stepTextFor(s), stepText);
        QCOMPARE(pattern::endTextFor(s), endText);
    }

    void overlayIsOnTheCanvas()
    {
        UtilitiesFixture f;
        f.window->show();
        // isVisible() is true only when all ancestors are shown too, so the window has to be up
        // before the checks below.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        Graphics_SelectionUtilitiesWidget *overlay = f.overlay();
        QVERIFY(overlay->isVisible());
        QVERIFY(overlay->linearPatternBtn->isVisible() && overlay->circularPatternBtn->isVisible()
                && overlay->distributeBtn->isVisible());
        QVERIFY(!overlay->linearPatternGroupBox->isVisible());
        QVERIFY(f.tabs()->rect().contains(overlay->geometry()));
        overlay->linearPatternBtn->click();
        QVERIFY(overlay->linearPatternGroupBox->isVisible());
        overlay->linearPatternGroupBox->cancelButton->click();
        QVERIFY(!overlay->linearPatternGroupBox->isVisible());
        QVERIFY(!overlay->linearPatternBtn->isChecked());
    }

    // The box's values preview the pattern; "OK" adds it and hides the sources; "Cancel" throws
    // the preview away.
    void overlayLinearPattern()
    {
        UtilitiesFixture f;
        MV_DrawingItem *a = f.addRect(QRectF(10, 10, 10, 4), "a");
        f.select({a});
        LinearPatternGroupBox *box = f.overlay()->linearPatternGroupBox;
        f.overlay()->linearPatternBtn->click();
        QCOMPARE(f.previewItems().size(), 12);  // 4 x 3 to start with
        // setText() emits textChanged but neither textEdited nor editingFinished, so these edits
        // reach the preview only while the box reacts to textChanged.
        box->xCountEdit->setText("2");
        box->yCountEdit->setText("2");
        box->xDistanceEdit->setText("1");
        box->yDistanceEdit->setText("6");
        box->xShiftEdit->setText("5");
        box->yMirrorCB->setCheckState(Qt::Checked);
        const QList<MV_PlotObject *> shown = f.previewItems();
        QCOMPARE(shown.size(), 4);
        // Index 3 is row 1, column 1: across, width 10 + distance 1, plus the row shift of 5;
        // down, height 4 + distance 6. The y flip does not alter the bounding rectangle.
        QVERIFY(near(f.controller()->linearPreviewItems.at(3)->sceneBoundingRect(),
                     a->sceneBoundingRect().translated(11 + 5, 10)));
        box->cancelButton->click();
        QVERIFY(f.previewItems().isEmpty());
        QVERIFY(!box->isVisible());

        const int steps = f.undo()->index();
        f.overlay()->linearPatternBtn->click();
        box->okButton->click();
        // Four cells and the hiding of the source make five undo steps, which also shows that the
        // 2 x 2 values survived the cancel; the starting 4 x 3 would add more.
        QCOMPARE(f.undo()->index(), steps + 5);
        // The index is the number of commands done, so the text at the old index belongs to the
        // first command pushed by "OK".
        QCOMPARE(f.undo()->text(steps), QStringLiteral("Add Drawing"));
        QVERIFY(!a->isVisible());
        QVERIFY(!f.overlay()->linearPatternBtn->isChecked());
        QVERIFY(f.previewItems().isEmpty());

        // A count above the maximum is replaced by it in the box.
        f.select({});
        f.overlay()->linearPatternBtn->click();
        box->xCountEdit->setText("250");
        QCOMPARE(box->xCountEdit->text(), QStringLiteral("100"));
    }

    // The circular pattern's inputs are on the utilities page: the overlay's button opens it there.
    void overlayCircularButtonOpensTheCircularTool()
    {
        UtilitiesFixture f;
        MV_DrawingItem *a = f.addRect(QRectF(10, 10, 10, 4), "a");
        f.select({a});
        f.overlay()->circularPatternBtn->click();
        QCOMPARE(f.leftPanel()->stackedWidget->currentIndex(), 3);
        QVERIFY(f.leftPanel()->headerWidget->utilitiesTabBtn->isChecked());
        QVERIFY(f.page()->circularPatternBtn->isChecked());
        // isVisibleTo() asks whether the inputs would show if the page did, so the answer does not
        // depend on the window being on screen.
        QVERIFY(f.circular()->isVisibleTo(f.page()));
        QVERIFY(f.controller()->circularPreviewItem);
        // The overlay's button only hands over to the page, whose own button carries the checked
        // state.
        QVERIFY(!f.overlay()->circularPatternBtn->isChecked());
    }

    // Opening the overlay's linear box takes the circular preview away, so only one pattern
    // is on the canvas.
    void overlayLinearBoxReplacesTheCircularPreview()
    {
        UtilitiesFixture f;
        MV_DrawingItem *a = f.addRect(QRectF(10, 10, 10, 4), "a");
        f.select({a});
        f.overlay()->circularPatternBtn->click();
        QVERIFY(f.controller()->circularPreviewItem);
        f.overlay()->linearPatternBtn->click();
        QVERIFY(!f.controller()->circularPreviewItem);
        // Twelve is the linear box's starting 4 x 3 alone, with nothing left over from the
        // circular preview.
        QCOMPARE(f.previewItems().size(), 12);
        f.overlay()->linearPatternGroupBox->okButton->click();
        QCOMPARE(f.previewItems().size(), 0);
    }

    void overlayDistributesTheSelection()
    {
        UtilitiesFixture f;
        MV_DrawingItem *a = f.addRect(QRectF(0, 0, 5, 5), "a");
        MV_DrawingItem *b = f.addRect(QRectF(8, 0, 5, 5), "b");
        MV_DrawingItem *c = f.addRect(QRectF(50, 0, 5, 5), "c");
        const QRectF before = b->sceneBoundingRect();
        f.select({a, b, c});
        const int steps = f.undo()->index();
        f.overlay()->distributeBtn->click();
        QCOMPARE(f.undo()->index(), steps + 1);
        QCOMPARE(f.undo()->text(steps), QStringLiteral("Distribute Items"));
        // The span 0 to 55 less three widths of 5 leaves gaps of 20, so b's left edge goes from 8
        // to 5 + 20 = 25.
        QVERIFY(near(b->sceneBoundingRect(), before.translated(25 - 8, 0)));
        QCOMPARE(f.scene()->selectionList.size(), 3);
        QVERIFY(!f.overlay()->distributeBtn->isChecked());
        f.undo()->undo();
        QVERIFY(near(b->sceneBoundingRect(), before));

        // The undo above brought the index back to its old value, so an unchanged index here means
        // that distributing two items pushes no command at all.
        f.select({a, b});
        f.overlay()->distributeBtn->click();
        QCOMPARE(f.undo()->index(), steps);
    }
};

VT_REGISTER_TEST(TestSelectionUtilities);
#include "tst_selection_utilities.moc"
