// Linear and circular patterns on the utilities page: previews and commits with their names, z
// values and undo steps, the count caps, the step and end exchange, the tab switches that throw
// previews away, and the fly-cut switch.
#include "utilitiesfixture.h"

#include "geometry/pathflattening.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_imageitem.h"
#include "promptrecorder.h"
#include "testregistry.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

namespace {

// Debug lines written while it lives (the fixture silences them otherwise).
class LogCapture
{
public:
    // The message handler must be a plain function pointer, so the lambda captures nothing and
    // writes to the static list. It passes nothing on to the previous handler: while it is
    // installed, warnings too end up in the list and not in the test output.
    LogCapture()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            lines().append(text);
        });
    }
    // Filter rules hold for the whole process and each call replaces the rules set by the one
    // before, so this sets the silenced state again and does not bring back whatever rules stood
    // earlier.
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }
    // Static because the handler has no object to reach. Each constructor empties it, so only one
    // capture may live at a time.
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    // Looks for the text inside single messages: other words around it do not matter, but a phrase
    // spread over two messages is not found.
    bool contains(const QString &text) const
    {
        return std::any_of(lines().cbegin(), lines().cend(), [&](const QString &l) { return l.contains(text); });
    }

private:
    QtMessageHandler previous = nullptr;
};

// Lets the tests call the fixture's static comparison like a free function, for rectangles whose
// coordinates come out of floating-point arithmetic.
const auto near = &UtilitiesFixture::near;

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

// The tests drive the page through its widgets and then read the preview items, the layers tree
// and the undo history. Adding an object through the fixture is an undo step itself, so a test
// that looks at a commit first notes the undo index after its setup and counts from there.
class TestUtilitiesPatterns : public QObject
{
    Q_OBJECT
    std::unique_ptr<UtilitiesFixture> f;

    // A changed text updates the preview at once, so the objects have to be selected before this
    // is called.
    void setLinear(const QString &columns, const QString &rows) const
    {
        f->linear()->xColumnsTxt->setCurrentText(columns);
        f->linear()->yRowsTxt->setCurrentText(rows);
    }
    // Lists the tree from top to bottom. Hidden sources keep their rows and the copies follow
    // them, which is why callers skip the first one or two entries. The cast requires every
    // top-level row to be an MV_TreeItem.
    QList<MV_PlotObject *> topLevelObjects() const
    {
        QList<MV_PlotObject *> objects;
        GraphicsTreeWidget *tree = f->scene()->layersTree;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            objects << static_cast<MV_TreeItem *>(tree->topLevelItem(i))->plotObject;
        return objects;
    }

private slots:
    // Runs before each test and each data row, so nothing typed or selected carries over. The
    // linear box is in use from the start, so setLinear works without a click on the Linear
    // button.
    void init()
    {
        f.reset(new UtilitiesFixture);
        f->leftPanel()->headerWidget->utilitiesTabBtn->click();
    }
    void cleanup() { f.reset(); }

    // Two objects, 3 columns and 2 rows: twelve previews in row, column, object order, then
    // twelve added objects and one hide step.
    void linearPreviewAndCommit()
    {
        MV_DrawingItem *a = f->addRect(QRectF(0, 0, 10, 5), "a");
        MV_DrawingItem *b = f->addRect(QRectF(20, 0, 5, 5), "b");
        f->select({a, b});
        // Taken from the scene and not from the call above, because the copies follow the order of
        // the scene's own selection list.
        const QList<QGraphicsItem *> order = f->scene()->selectionList;
        // The two additions are already on the undo stack, so the commit's own steps start at this
        // index.
        const int steps = f->undo()->index();
        setLinear("3", "2");

        QCOMPARE(f->previewItems().size(), 12);
        const QList<QPointer<MV_PlotObject>> previews = f->controller()->linearPreviewItems;
        // "OK" rebuilds the preview: these items go, copies in the same places come.
        QList<QRectF> previewRects;
        QCOMPARE(previews.size(), 12);
        // Previewing must leave the undo history alone, so the index has not moved.
        QCOMPARE(f->undo()->index(), steps);
        for (int i = 0; i < 12; ++i) {
            MV_PlotObject *item = previews.at(i);
            // Six previews make a row: three columns of two objects. For i = 9 the row is 1, the
            // column is 4 % 3 = 1 and the object is the second of the selection, moved by (40,
            // 15).
            const int row = i / 6, column = (i / 2) % 3;
            QCOMPARE(item->name, QStringLiteral("linearTest_%1").arg(i));
            QCOMPARE(item->zValue(), 1000.0);
            QVERIFY(!(item->flags() & QGraphicsItem::ItemIsSelectable));
            // The selection as a whole measures 25 x 5, and the gaps left at their start values
            // are 15 and 10, so columns are 40 apart and rows 15. Both objects move by the same
            // amount, whatever their own size.
            const QRectF expected = static_cast<MV_DrawingItem *>(order.at(i % 2))->path().boundingRect().translated(
                (25 + 15) * column, (5 + 10) * row);
            const QRectF shown = item->sceneTransform().map(item->path()).boundingRect();
            QVERIFY2(near(shown, expected), qPrintable(QString::number(i) + describe(shown)));
            previewRects << item->sceneBoundingRect();
        }

        f->linear()->okBtn->click();
        QStringList expectedSteps;
        for (int i = 0; i < 12; ++i)
            expectedSteps << "Add Drawing";
        // The hide step has no text, so it appears as an empty string after the twelve additions.
        QCOMPARE(f->history().mid(steps), expectedSteps << QString());
        QVERIFY(f->previewItems().isEmpty());
        QVERIFY(!a->isVisible() && !b->isVisible());
        const QList<MV_PlotObject *> rows = topLevelObjects();
        QCOMPARE(rows.size(), 14);
        for (int i = 0; i < 12; ++i) {
            // Rows 0 and 1 are the hidden sources, so copy i is at row i + 2. Its z value is the
            // same number, which continues the stacking order of the sources.
            QCOMPARE(rows.at(i + 2)->sceneBoundingRect(), previewRects.at(i));
            QCOMPARE(rows.at(i + 2)->name, QStringLiteral("LinearPattern_Item_%1").arg(i));
            QCOMPARE(rows.at(i + 2)->zValue(), qreal(i + 2));
            QVERIFY(rows.at(i + 2)->isVisible() && (rows.at(i + 2)->flags() & QGraphicsItem::ItemIsSelectable));
        }
        // Twelve additions and the hide step. The hide step is undone first and brings the sources
        // back; undoing an addition also takes its row out of the tree.
        for (int i = 0; i < 13; ++i)
            f->undo()->undo();
        QVERIFY(a->isVisible() && b->isVisible());
        QCOMPARE(topLevelObjects().size(), 2);
    }

    // The column text as a number: truncated, a non-number counts as 0, a count above 100 is capped.
    void columnTexts_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("copies");
        // Only a capped number is written back to the box. Texts that are truncated or count as 0
        // stay as typed.
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.9") << "2.9" << 2 << "2.9";
        QTest::newRow("not a number") << "abc" << 0 << "abc";
        QTest::newRow("negative") << "-3" << 0 << "-3";
        QTest::newRow("above the maximum") << "1000" << 100 << "100";
    }
    void columnTexts()
    {
        QFETCH(QString, columns);
        QFETCH(int, copies);
        QFETCH(QString, shown);
        MV_DrawingItem *a = f->addRect(QRectF(0, 0, 4, 4), "a");
        f->select({a});
        // A preview of two copies stands first, so the rows that expect 0 prove that old items are
        // removed and not merely that no new ones were made.
        setLinear("2", "1");
        QCOMPARE(f->previewItems().size(), 2);
        const int steps = f->undo()->index();
        // Started only now, so that a message from the setup cannot satisfy the check.
        LogCapture log;
        f->linear()->xColumnsTxt->setCurrentText(columns);
        QCOMPARE(f->linear()->xColumnsTxt->currentText(), shown);
        QCOMPARE(f->previewItems().size(), copies);
        // Compares two booleans: the message must come for 1000 and must not come for the other
        // texts.
        QCOMPARE(log.contains("Value for \"X Columns\" capped at 100"), columns == "1000");

        f->linear()->okBtn->click();
        // One step for each copy and one for hiding the source: 2 copies make 3 steps, 100 make
        // 101. With 0 copies not even the hide step is pushed, so the source stays visible.
        QCOMPARE(f->undo()->index(), steps + (copies ? copies + 1 : 0));
        QCOMPARE(a->isVisible(), copies == 0);
    }

    // "OK" takes the selection of the moment: the copies and the hidden sources agree.
    void okUsesTheSelectionOfTheMoment()
    {
        MV_DrawingItem *a = f->addRect(QRectF(0, 0, 4, 4), "a");
        MV_DrawingItem *b = f->addRect(QRectF(50, 50, 6, 2), "b");
        f->select({a});
        setLinear("2", "1");
        // The preview was built from the first object and no text changes after this, so "OK" has
        // to look at the selection again.
        f->select({b});
        f->linear()->okBtn->click();
        QVERIFY(a->isVisible());
        QVERIFY(!b->isVisible());
        const QList<MV_PlotObject *> rows = topLevelObjects();
        QCOMPARE(rows.size(), 4);
        // Rows 0 and 1 are the sources. The path is read without the item's transform, so a linear
        // copy must carry its offset in the path itself; the second one starts at 50 + 6 + 15 =
        // 71.
        QVERIFY(near(rows.at(2)->path().boundingRect(), QRectF(50, 50, 6, 2)));
        QVERIFY(near(rows.at(3)->path().boundingRect(), QRectF(50 + 6 + 15, 50, 6, 2)));
    }

    // An image has no path: it still makes room in the pattern and its copies are images.
    void imageSourcesGetRealCopies()
    {
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        MV_ImageItem *image = f->scene()->addImageItem(picture, "picture", QTransform::fromTranslate(30, 0));
        MV_DrawingItem *a = f->addRect(QRectF(0, 0, 10, 10), "a");
        f->select({image, a});
        const int steps = f->undo()->index();
        setLinear("2", "1");
        QList<MV_PlotObject *> images;
        // Picking by type keeps the check independent of which source comes first in the
        // selection. What is left is the image in column 0, then the one in column 1.
        for (MV_PlotObject *item : f->previewItems()) {
            if (item->type() == ItemType::Image)
                images << item;
        }
        QCOMPARE(images.size(), 2);
        const QRectF source = image->sceneBoundingRect();
        // The rectangle begins at 0 and the image at 30, so the image sets the width. Measured
        // without it, the columns would be only 10 + 15 = 25 apart and the images would be in the
        // wrong place.
        const qreal width = source.right();  // the pattern runs from 0 to the image's right edge
        QVERIFY(near(images.at(0)->sceneBoundingRect(), source));
        QVERIFY(near(images.at(1)->sceneBoundingRect(), source.translated(width + 15, 0)));

        f->linear()->okBtn->click();
        const QStringList added = f->history().mid(steps);
        QCOMPARE(added.count("Add Image"), 2);
        QCOMPARE(added.count("Add Drawing"), 2);
        QVERIFY(!image->isVisible());
        QCOMPARE(topLevelObjects().at(2)->name, QStringLiteral("LinearPattern_Item_0"));
    }

    // The previewed positions are the committed ones, angle by angle.
    void circularCommitIsThePreview_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("rotate");
        QTest::addColumn<QList<double>>("angles");
        // Equal spacing ignores the end: the step is 360 / 6 = 60, not 180 / 6 = 30.
        QTest::newRow("equal spacing over half a turn")
            << "0" << "180" << "6" << true << false << QList<double>{0, 60, 120, 180, 240, 300};
        QList<double> sevenths;
        // 360 / 7 is 51.428571 and so on, while the step box shows two decimals. Six steps of
        // 51.43 would put the last copy at 308.58 and not at 308.571.
        for (int k = 0; k < 7; ++k)
            sevenths << k * 360.0 / 7;
        QTest::newRow("360 / 7 unrounded") << "0" << "360" << "7" << false << true << sevenths;
        // The end itself gets no copy: (90 - 30) / 3 = 20, which gives 30, 50 and 70.
        QTest::newRow("from 30 to 90") << "30" << "90" << "3" << false << true << QList<double>{30, 50, 70};
    }
    void circularCommitIsThePreview()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, copies);
        QFETCH(bool, equal);
        QFETCH(bool, rotate);
        QFETCH(QList<double>, angles);
        MV_DrawingItem *a = f->addRect(QRectF(10, 10, 10, 4), "a");
        MV_DrawingItem *b = f->addRect(QRectF(30, 12, 4, 4), "b");
        f->select({a, b});
        const QList<QGraphicsItem *> order = f->scene()->selectionList;
        f->page()->circularPatternBtn->click();
        CircularGroupBox *box = f->circular();
        box->startPositionTxt->setCurrentText(start);
        box->copiesTxt->setCurrentText(copies);
        // The end is typed after the copies, because an edit of the copies can rewrite it, as
        // noCopiesChangeNothing shows.
        box->endPositionTxt->setCurrentText(end);
        box->centerXEdit->setText("5");
        box->centerYEdit->setText("-5");
        box->equalSpacing->setChecked(equal);
        box->rotateObject->setChecked(rotate);
        // Fetched after the last edit. The guarded pointer turns null when the item is deleted,
        // which the check after "OK" relies on.
        QPointer<MV_DrawingItem> preview = f->controller()->circularPreviewItem;
        QVERIFY(preview);
        QCOMPARE(preview->name, QStringLiteral("circularTest"));
        QCOMPARE(preview->plotMode, int(PlotOutline));
        QCOMPARE(preview->zValue(), 1000.0);
        // Has to be read before "OK", which deletes the preview item.
        const QList<QPolygonF> shown = preview->path().toSubpathPolygons();

        const int steps = f->undo()->index();
        // The copies replace the sources in the selection in one change.
        QSignalSpy selectionChanges(f->scene(), &MV_QGraphicsScene::selectionPropertiesChanged);
        box->okBtn->click();
        QCOMPARE(selectionChanges.count(), 1);
        QVERIFY(!preview);
        // All copies go in with a single step, followed by the unnamed hide step; a linear pattern
        // adds one step for each copy.
        QCOMPARE(f->history().mid(steps), (QStringList{"Add Multiple", QString()}));
        QVERIFY(!a->isVisible() && !b->isVisible());
        const QList<MV_PlotObject *> copiesMade = topLevelObjects().mid(2);
        QCOMPARE(copiesMade.size(), angles.size() * 2);
        QCOMPARE(f->scene()->selectionList.size(), copiesMade.size());

        // The expected placement comes from the pattern functions, so this test ties together
        // angles, anchor, order and names. The geometry itself is worked out independently, with
        // sine and cosine, in circularCopiesSurroundTheTypedCentre.
        CircularPatternSettings settings;
        settings.centreX = 5;
        settings.centreY = -5;
        settings.rotateCopies = rotate;
        const QRectF first = order.at(0)->sceneBoundingRect();
        const QRectF second = order.at(1)->sceneBoundingRect();
        const double radius = pattern::circularRadius(QPointF(5, -5), {first, second});
        // The two boxes together run from (10, 10) to (34, 16), so the anchor is (22, 13). The
        // group is placed by this common centre, not each object by its own.
        const QPointF anchor = first.united(second).center();
        QList<QPolygonF> committed;
        for (int i = 0; i < copiesMade.size(); ++i) {
            MV_PlotObject *copy = copiesMade.at(i);
            // Copies come angle by angle with both sources at each angle: i = 5 is the second
            // source at the third angle.
            auto *source = static_cast<MV_PlotObject *>(order.at(i % 2)->toGraphicsObject());
            QCOMPARE(copy->name, source->name + "-Copy");
            const QTransform expected =
                source->sceneTransform() * pattern::circularPlacement(settings, radius, angles.at(i / 2), anchor);
            QVERIFY2(qFuzzyCompare(copy->sceneTransform(), expected), qPrintable(QString::number(i)));
            // The preview's path is already in scene coordinates, so the copy's path is mapped
            // there before the two are compared.
            committed += getPolygonsFromPathUnrefined(copy->sceneTransform().map(copy->path()), 0);
        }
        QCOMPARE(shown.size(), committed.size());
        // Matched by index, so the preview has to draw its polygons in the order in which the
        // copies are made.
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(near(shown.at(i).boundingRect(), committed.at(i).boundingRect()), qPrintable(QString::number(i)));
    }

    // A square drawn from its own corner, as every drawn shape is: the preview and the copies
    // lie on the circle around the typed centre, in scene millimetres, whether they turn or not.
    void circularCopiesSurroundTheTypedCentre_data()
    {
        QTest::addColumn<bool>("rotate");
        QTest::newRow("copies keep their direction") << false;
        QTest::newRow("copies turn") << true;
    }
    void circularCopiesSurroundTheTypedCentre()
    {
        QFETCH(bool, rotate);
        MV_DrawingItem *square = f->addRect(QRectF(0, 0, 42, 42), "square");
        // The path stays at (0, 0) and only the transform puts the square in place, so a
        // calculation in item coordinates would miss the circle.
        square->setTransform(QTransform::fromTranslate(296.6, 294));
        f->select({square});
        f->page()->circularPatternBtn->click();
        CircularGroupBox *box = f->circular();
        box->rotateObject->setChecked(rotate);
        box->centerXEdit->setText("200");
        box->centerYEdit->setText("300");
        box->copiesTxt->setCurrentText("5");
        box->endPositionTxt->setCurrentText("360");
        QVERIFY(f->controller()->circularPreviewItem);
        const QList<QPolygonF> shown = f->controller()->circularPreviewItem->path().toSubpathPolygons();
        box->okBtn->click();
        const QList<MV_PlotObject *> copies = topLevelObjects().mid(1);
        QCOMPARE(copies.size(), 5);
        QCOMPARE(shown.size(), 5);

        const QPointF centre(200, 300);
        // The square's centre is 296.6 + 21 = 317.6 and 294 + 21 = 315, about 118.55 from the
        // typed centre. The first copy stands at angle 0, near (318.55, 300), and therefore not on
        // top of its source.
        const double radius = QLineF(centre, QPointF(317.6, 315)).length();
        for (int k = 0; k < 5; ++k) {
            const double radians = qDegreesToRadians(72.0 * k);
            const QPointF expected = centre + radius * QPointF(std::cos(radians), std::sin(radians));
            const QRectF copy = copies.at(k)->sceneBoundingRect();
            for (const QPointF &at : {copy.center(), shown.at(k).boundingRect().center()})
                QVERIFY2(QLineF(at, expected).length() < 1e-6,
                         qPrintable(QStringLiteral("copy %1 at %2,%3, not %4,%5")
                                        .arg(k).arg(at.x()).arg(at.y()).arg(expected.x()).arg(expected.y())));
            // Only copies that keep their direction keep a box of 42 x 42. Turned by 72 degrees
            // the square's box grows to about 52.9, so for turned copies the centre alone is
            // compared.
            if (!rotate)
                QVERIFY(near(copy, QRectF(expected - QPointF(21, 21), QSizeF(42, 42))));
        }
    }

    // Copies 0: the coupling writes step "0.00" and end "360"; "OK" changes nothing at all.
    void noCopiesChangeNothing()
    {
        MV_DrawingItem *a = f->addRect(QRectF(10, 10, 10, 4), "a");
        f->select({a});
        f->page()->circularPatternBtn->click();
        // Typed first, so that the 360 found below must have been written by the coupling and is
        // not a text left from before.
        f->circular()->endPositionTxt->setCurrentText("90");
        f->circular()->copiesTxt->setCurrentText("0");
        QCOMPARE(f->circular()->stepTxt->currentText(), QStringLiteral("0.00"));
        QCOMPARE(f->circular()->endPositionTxt->currentText(), QStringLiteral("360"));
        QVERIFY(f->controller()->circularPreviewItem);
        // Without copies the preview item still exists and only its path is empty, so "OK" has an
        // item to remove even though it commits nothing.
        QVERIFY(f->controller()->circularPreviewItem->path().isEmpty());
        const int steps = f->undo()->index();
        f->circular()->okBtn->click();
        QCOMPARE(f->undo()->index(), steps);
        QVERIFY(a->isVisible());
        QVERIFY(f->previewItems().isEmpty());
    }

    // Step and end follow each other, at most two round trips per edit.
    void stepAndEndExchange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("copies");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("endShown");
        // The step keeps two decimals and the end whole degrees: 100 / 3 gives 33.33, three of
        // these make 99.99 and so 99, and 99 / 3 = 33.00 leads back to 99.
        QTest::newRow("end 100, copies 3") << "0" << "3" << "100" << "33.00" << "99";
        // No end is typed here: (360 - 30) / 5 = 66.00 follows from the start and the copies
        // alone.
        QTest::newRow("start 30, copies 5") << "30" << "5" << QString() << "66.00" << "360";
        // Each round trip would move the end by one degree, about a thousand times.
        QTest::newRow("start not a whole number") << "-239.97635" << "5" << "-1000" << "-151.80" << "-998";
    }
    // In the third row -1000 gives the step -152.00 and the end -999.98, cut to -999. That gives
    // -151.80 and -998.98, cut to -998, where the exchange has to stop although another trip would
    // move it again.
    void stepAndEndExchange()
    {
        QFETCH(QString, start);
        QFETCH(QString, copies);
        QFETCH(QString, end);
        QFETCH(QString, step);
        QFETCH(QString, endShown);
        MV_DrawingItem *a = f->addRect(QRectF(10, 10, 10, 4), "a");
        f->select({a});
        f->page()->circularPatternBtn->click();
        CircularGroupBox *box = f->circular();
        box->copiesTxt->setCurrentText("1");
        box->startPositionTxt->setCurrentText(start);
        box->copiesTxt->setCurrentText(copies);
        // Created after the start and the copies are in place, so it counts only the changes set
        // off by typing the end.
        QSignalSpy endWrites(box->endPositionTxt, &QComboBox::currentTextChanged);
        if (!end.isEmpty())
            box->endPositionTxt->setCurrentText(end);
        QCOMPARE(box->stepTxt->currentText(), step);
        QCOMPARE(box->endPositionTxt->currentText(), endShown);
        // The typed text and one change for each of two round trips, as in -1000, -999, -998.
        QVERIFY(endWrites.count() <= 3);
    }

    // A number above the cap is replaced in the box, and the box, the stored setting and the
    // preview must then agree on 360. The linear columns stop at 100 instead.
    void copiesAreCapped()
    {
        MV_DrawingItem *a = f->addRect(QRectF(10, 10, 2, 2), "a");
        f->select({a});
        f->page()->circularPatternBtn->click();
        LogCapture log;
        f->circular()->copiesTxt->setCurrentText("100000");
        QCOMPARE(f->circular()->copiesTxt->currentText(), QStringLiteral("360"));
        QVERIFY(log.contains("Value for \"Copies\" capped at 360"));
        QCOMPARE(f->controller()->circularSettings->copies, 360.0);
        // The source is one rectangle, so each copy is one polygon of the preview's path.
        QCOMPARE(f->controller()->circularPreviewItem->path().toSubpathPolygons().size(), 360);
    }

    // Leaving the page throws the previews away; switching the tool throws the other one's.
    void tabSwitchesDiscardPreviews()
    {
        MV_DrawingItem *a = f->addRect(QRectF(10, 10, 2, 2), "a");
        f->select({a});
        HeaderWidget *header = f->leftPanel()->headerWidget;
        setLinear("3", "3");
        QCOMPARE(f->previewItems().size(), 9);
        // A click on the tab that is already open does not leave the page, so the previews stay.
        header->utilitiesTabBtn->click();
        QCOMPARE(f->previewItems().size(), 9);
        header->historyTabBtn->click();
        QCOMPARE(f->leftPanel()->stackedWidget->currentIndex(), 1);
        QVERIFY(f->previewItems().isEmpty());

        header->utilitiesTabBtn->click();
        // The box has kept its 3 and 3, so pressing the button builds the nine previews again.
        f->page()->linearPatternBtn->click();
        QCOMPARE(f->previewItems().size(), 9);
        f->page()->circularPatternBtn->click();
        QVERIFY(f->circular()->isVisibleTo(f->page()) && !f->linear()->isVisibleTo(f->page()));
        // One item draws all circular copies, so the count is 1 whatever the number of copies.
        QCOMPARE(f->previewItems().size(), 1);
        QVERIFY(f->controller()->circularPreviewItem);
        f->page()->linearPatternBtn->click();
        QCOMPARE(f->previewItems().size(), 9);
        QVERIFY(!f->controller()->circularPreviewItem);
        f->linear()->cancelBtn->click();
        QVERIFY(f->previewItems().isEmpty());
        f->page()->circularPatternBtn->click();
        header->libraryTabBtn->click();
        QVERIFY(f->previewItems().isEmpty());
        // The one step is the added rectangle: previewing, switching and cancelling pushed
        // nothing.
        QCOMPARE(f->undo()->index(), 1);
    }

    // A preview goes with its document: closing the document leaves nothing dangling.
    void previewOfAClosedDocument()
    {
        PromptRecorder prompts;
        MV_DrawingItem *a = f->addRect(QRectF(10, 10, 2, 2), "a");
        f->select({a});
        setLinear("2", "2");
        f->overlay()->linearPatternBtn->click();
        // Called directly, because the page's buttons drop one tool's preview when the other is
        // chosen, and here both must exist when the document closes.
        f->controller()->previewCircularPattern();
        // The overlay's box previews its own 4 x 3.
        QCOMPARE(f->controller()->linearPreviewItems.size(), 12);
        QVERIFY(f->controller()->circularPreviewItem);
        // The answer has to be waiting beforehand, since the document is closed, question
        // included, before the emit below returns.
        prompts.answers << QMessageBox::Discard;
        emit f->tabs()->tabCloseRequested(f->tabs()->currentIndex());
        QVERIFY(!f->scene());
        // The item may be deleted only once the event loop runs, so this waits for the guarded
        // pointer to turn null.
        QTRY_VERIFY(!f->controller()->circularPreviewItem);
        // Closing the overlay's box and leaving the page run the discarding code after the scene
        // has gone; the list must end up empty without a deleted item being touched.
        f->overlay()->linearPatternBtn->click();
        f->leftPanel()->headerWidget->layersTabBtn->click();
        QVERIFY(f->controller()->linearPreviewItems.isEmpty());
        f->central()->addNewDocument();
        f->leftPanel()->headerWidget->utilitiesTabBtn->click();
        f->page()->circularPatternBtn->click();
        QVERIFY(f->controller()->circularPreviewItem);
        // The new preview must belong to the new document's scene, not to anything kept from the
        // closed one.
        QCOMPARE(f->controller()->circularPreviewItem->scene(), static_cast<QGraphicsScene *>(f->scene()));
    }

    // Checking the hidden fly-cut switch runs the fly-cut preview once; unchecking does nothing.
    void flycutSwitch()
    {
        QPainterPath square;
        square.addRect(10, 10, 20, 20);
        PromptRecorder prompts;
        MV_DrawingItem *rect = f->scene()->addDrawingItem(square, "Rectangle");
        rect->setPlotMode(PlotOutline);
        // A precondition of the test: the scene has to recognise the plain path as a rectangle.
        QCOMPARE(rect->shapeKind, int(MV_DrawingItem::RectangleShape));
        f->select({rect});
        MV_QCheckBox *box = f->linear()->flycutCheckBox;
        QVERIFY(!box->isVisibleTo(f->page()));
        QVERIFY(f->central()->flyCutPaths.isEmpty());
        box->setCheckState(Qt::Checked);
        const QList<QPainterPath> lines = f->central()->flyCutPaths;
        QVERIFY(!lines.isEmpty());
        // Emptied by hand, so that lines added by a run on unchecking would show in the last
        // check.
        f->central()->flyCutPaths.clear();
        box->setCheckState(Qt::Unchecked);
        QVERIFY(f->central()->flyCutPaths.isEmpty());
    }
};

VT_REGISTER_TEST(TestUtilitiesPatterns);
#include "tst_utilities_patterns.moc"
