/*
 * Drives a scene through presses, sent events and direct calls, then checks the state it keeps
 * about the selection: the list of selected items, the order of clicks, the summary with its
 * merged record, and the box around the objects. Each test builds a document of its own, so no
 * scene or undo history passes from one test to the next. The counts of undo commands include the
 * ones that added the objects. Alignment depends on the click order, so the modifiers and sequence
 * of the presses matter. Only the threshold for deselecting in parts is shared between scenes, and
 * the test that changes it sets it back.
 */
#include "modelfixture.h"
#include "testregistry.h"

#include "canvas/mv_selectionbox.h"
#include "canvas/sketcher.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"

#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using modeltest::Document;
using modeltest::press;
using modeltest::rectItem;

namespace {

// With the name "Default" the drawing keeps the record it was made with. Any other name gives it a
// new record, so two calls with "Wood" return drawings whose records are equal but separate, and
// changing one leaves the other as it was.
MV_DrawingItem *drawingInMode(int mode, const QString &recordName = QStringLiteral("Default"))
{
    MV_DrawingItem *item = rectItem(0, 0, 10, 10);
    item->setPlotMode(mode);
    if (recordName != QLatin1String("Default")) {
        item->plotProperties = PlotPropertiesPtr::create();
        item->plotProperties->name = recordName;
    }
    return item;
}

} // namespace

class TestScene : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void newSceneShowsTheDefaultBed()
    {
        Document doc;
        QCOMPARE(doc.scene->bedRectItem->rect(), QRectF(0, 0, 610, 458));
        // Items have a z value of 0 unless told otherwise, so the bed is drawn beneath them.
        QCOMPARE(doc.scene->bedRectItem->zValue(), -100.0);
        // Without flags the bed can be neither selected nor moved, so it stays out of selections.
        QCOMPARE(doc.scene->bedRectItem->flags(), QGraphicsItem::GraphicsItemFlags());
        // A cosmetic pen keeps its width on screen at any zoom.
        QVERIFY(doc.scene->bedRectItem->pen().isCosmetic());
        QCOMPARE(doc.scene->bedRectItem->brush().color(), QColor(12, 12, 13));
        // The bed is drawn at 610 by 458 from the start, but this member stays empty until a known
        // machine model is set.
        QVERIFY(doc.scene->bedRect.isEmpty());
        QVERIFY(!doc.scene->selectionBox->isVisible());
        // Custom item types start at QGraphicsItem::UserType, which is 65536, so this is one above
        // it.
        QCOMPARE(doc.scene->selectionBox->type(), 65537);
        QCOMPARE(doc.scene->sketcher->mode, 0);
        // No selection means no merged record at all, so readers must expect a null pointer.
        QVERIFY(!doc.scene->selectionProperties.mergedProperties);
    }

    // The models of a row are set one after the other on the same scene. In {0, 3} the 0 sets 210
    // by 297 and the unknown 3 leaves that in place.
    void workAreaPerModel_data()
    {
        QTest::addColumn<QList<int>>("models");
        QTest::addColumn<QRectF>("bed");
        QTest::newRow("Basic") << QList<int>{0} << QRectF(0, 0, 210, 297);
        QTest::newRow("Plus") << QList<int>{1} << QRectF(0, 0, 610, 458);
        QTest::newRow("Pro") << QList<int>{2} << QRectF(0, 0, 1300, 920);
        QTest::newRow("unknown model on a new scene") << QList<int>{5} << QRectF(0, 0, 610, 458);
        QTest::newRow("unknown model keeps the last") << QList<int>{0, 3} << QRectF(0, 0, 210, 297);
        QTest::newRow("negative model") << QList<int>{2, -1} << QRectF(0, 0, 1300, 920);
    }

    void workAreaPerModel()
    {
        QFETCH(QList<int>, models);
        QFETCH(QRectF, bed);
        Document doc;
        for (int model : models)
            doc.scene->setMachineModel(model);
        QCOMPARE(doc.scene->bedRectItem->rect(), bed);
        // The row with 5 alone is left out: the rectangle drawn there is the initial one, which
        // bedRect does not hold on a new scene.
        if (models.first() >= 0 && models.first() <= 2)
            QCOMPARE(doc.scene->bedRect, bed);
    }

    void themeColoursOfTheBed_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("border");
        QTest::newRow("White") << "White" << QColor("#FAFEFF") << QColor("#CFD7D9");
        QTest::newRow("Black") << "Black" << QColor(30, 30, 30) << QColor(150, 130, 110, 100);
        // Any name other than the two above takes these colours, the fill being the one a new
        // scene shows. The border differs from Black's in its alpha, which QColor compares too.
        QTest::newRow("other") << "Blue" << QColor(12, 12, 13) << QColor(150, 130, 110);
    }

    void themeColoursOfTheBed()
    {
        QFETCH(QString, theme);
        QFETCH(QColor, fill);
        QFETCH(QColor, border);
        Document doc;
        doc.scene->setTheme(theme);
        QCOMPARE(doc.scene->bedRectItem->brush().color(), fill);
        QCOMPARE(doc.scene->bedRectItem->pen().color(), border);
    }

    void emptySelectionSummary()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10);
        doc.scene->addPlotObject(a);
        press(a);
        // Attached after the press, so it counts just the signal from clearing.
        QSignalSpy changed(doc.scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);
        doc.scene->clearSelection();
        QCOMPARE(changed.count(), 1);
        const SelectionProperties &p = doc.scene->selectionProperties;
        QCOMPARE(p.selectedCount + p.imageCount + p.drawingOrGroupCount + p.textCount, 0);
        QCOMPARE(p.commonPlotMode + p.infillCount + p.outlineCount, 0);
        QVERIFY(!p.mergedProperties);
        QVERIFY(doc.scene->selectionOrder.isEmpty());
        QVERIFY(!doc.scene->selectionBox->isVisible());
        QVERIFY(doc.scene->selectionList.isEmpty());
    }

    // The rows show what each kind adds. An image counts as infill but has no say in the common
    // mode, so "i2" still gives mode 2. A text adds to neither. Differing modes give a common mode
    // of 0.
    void summaryOfMixedSelections_data()
    {
        QTest::addColumn<QString>("kinds"); // i image, t text, 1/2/3 drawing in that mode, g group in mode 2
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QList<int>>("counts"); // selected, image, drawingOrGroup, text, common, infill, outline
        QTest::addColumn<QString>("mergedName");
        QTest::newRow("image and outline drawing, same record")
            << "i2" << QStringList{"Default", "Default"} << QList<int>{2, 1, 1, 0, 2, 1, 1} << "Default";
        // Two different record names make the merged name fall back to "Default".
        QTest::newRow("image and outline drawing, different records")
            << "i2" << QStringList{"Wood", "Acrylic"} << QList<int>{2, 1, 1, 0, 2, 1, 1} << "Default";
        // No object here contributes a record, so the name is "Default" although both texts carry
        // "Wood".
        QTest::newRow("texts only") << "tt" << QStringList{"Wood", "Wood"} << QList<int>{2, 0, 0, 2, 0, 0, 0}
                                    << "Default";
        // Mode 1 counts as infill and mode 3 as both infill and outline, which gives infill 2 and
        // outline 1.
        QTest::newRow("fill and both") << "13" << QStringList{"Wood", "Wood"} << QList<int>{2, 0, 2, 0, 0, 2, 1}
                                       << "Wood";
        QTest::newRow("group and drawing in outline") << "g2" << QStringList{"Default", "Default"}
                                                      << QList<int>{2, 0, 2, 0, 2, 0, 2} << "Default";
        // Had the text's "Wood" counted, the names would differ and the result would be "Default".
        QTest::newRow("text does not contribute its record") << "t2" << QStringList{"Wood", "Acrylic"}
                                                             << QList<int>{2, 0, 1, 1, 2, 0, 1} << "Acrylic";
    }

    void summaryOfMixedSelections()
    {
        QFETCH(QString, kinds);
        QFETCH(QStringList, records);
        QFETCH(QList<int>, counts);
        Document doc;
        QList<MV_PlotObject *> objects;
        // The index picks both the kind and the record name, so a row needs as many names as
        // letters.
        for (int i = 0; i < kinds.size(); ++i) {
            MV_PlotObject *object = nullptr;
            switch (kinds.at(i).toLatin1()) {
            case 'i': object = new MV_ImageItem(QImage(10, 10, QImage::Format_RGB32), "i", QTransform()); break;
            case 't': object = new MV_TextItem("t", "t", QTransform()); break;
            case 'g': object = new MV_GroupItem({rectItem(0, 0, 2, 2)}, "g", QTransform()); object->setPlotMode(2); break;
            default: object = drawingInMode(kinds.at(i).digitValue()); break;
            }
            if (records.at(i) != QLatin1String("Default")) {
                // Each object gets a record of its own even where the names match, so the summary
                // must compare contents, not pointers.
                object->plotProperties = PlotPropertiesPtr::create();
                object->plotProperties->name = records.at(i);
            }
            objects << object;
        }
        // Adding objects this way also selects them, so the summary is filled without a press.
        doc.scene->addItems(objects, false);
        const SelectionProperties &p = doc.scene->selectionProperties;
        // The outer parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE((QList<int>{p.selectedCount, p.imageCount, p.drawingOrGroupCount, p.textCount,
                             p.commonPlotMode, p.infillCount, p.outlineCount}),
                 counts);
        QVERIFY(p.mergedProperties);
        QTEST(p.mergedProperties->name, "mergedName");
        // The merged record is a separate object even when every selected one uses the default, so
        // a change to it does not reach the shared default.
        QVERIFY(p.mergedProperties != defaultPlotProperties);
    }

    void summaryMergesTheRecordsWithMarkers()
    {
        Document doc;
        MV_DrawingItem *a = drawingInMode(3, "Wood");
        MV_DrawingItem *b = drawingInMode(3, "Wood");
        // The two "Wood" records are separate, so this makes just the second drawing differ, in
        // one infill and one outline field.
        b->plotProperties->infill.DPI = 500;
        b->plotProperties->outline.NoOfPass = 4;
        doc.scene->addItems({a, b}, false);
        const PlotPropertiesPtr merged = doc.scene->selectionProperties.mergedProperties;
        QCOMPARE(merged->infill.DPI, 100000000);
        QCOMPARE(merged->outline.NoOfPass, 100000000);
        // A field on which both agree keeps its value instead of a marker.
        QCOMPARE(merged->infill.EngravingSpeed, 500.0);
        QCOMPARE(merged->name, QStringLiteral("Wood"));

        // The summary keeps its own record while a reader holds it.
        QWeakPointer<PlotProperties> watch = merged;
        doc.scene->clearSelection();
        QVERIFY(!watch.isNull());
    }

    void clickSelectionOrder()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(20, 0, 10, 10), *c = rectItem(40, 0, 10, 10);
        // This selects all three but enters nothing in the click order, which records presses
        // alone.
        doc.scene->addItems({a, b, c}, false);
        // A press without modifiers replaces the selection of three with this one object.
        press(a);
        QCOMPARE(doc.scene->selectionList.size(), 1);
        press(b, Qt::ControlModifier);
        // A second Ctrl press on a selected object neither deselects it nor is ignored: it adds
        // another entry to the order.
        press(b, Qt::ControlModifier);
        QCOMPARE(doc.scene->selectionOrder, (QList<QPointer<MV_PlotObject>>{a, b, b}));
        // Alt deselects the object but takes a single entry out of the order, so one b remains
        // there although b is no longer selected.
        press(b, Qt::AltModifier);
        QVERIFY(!b->isSelected());
        QCOMPARE(doc.scene->selectionOrder, (QList<QPointer<MV_PlotObject>>{a, b}));
        // Alt on an object that is not selected changes nothing.
        press(c, Qt::AltModifier);
        QCOMPARE(doc.scene->selectionOrder, (QList<QPointer<MV_PlotObject>>{a, b}));
        // Shift starts afresh: both the selection and the order hold just c, and the leftover
        // entry of b is gone.
        press(c, Qt::ShiftModifier);
        QCOMPARE(doc.scene->selectedItems(), (QList<QGraphicsItem *>{c}));
        QCOMPARE(doc.scene->selectionOrder, (QList<QPointer<MV_PlotObject>>{c}));
        QCOMPARE(doc.scene->selectionBox->pressPos, c->sceneBoundingRect().center());
        QCOMPARE(doc.scene->selectionBox->sceneBoundingRect(), c->sceneBoundingRect());
        // With both modifiers held Shift wins, as Ctrl alone would have kept c selected.
        press(a, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(doc.scene->selectedItems(), (QList<QGraphicsItem *>{a}));
    }

    void lockedObjectsIgnorePresses()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10);
        doc.scene->addPlotObject(a);
        a->setFlag(QGraphicsItem::ItemIsSelectable, false);
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        // Set to accepted beforehand, so the check below can pass only if the handler ignores the
        // event. Qt then offers an ignored press to the items underneath.
        event.setAccepted(true);
        a->mousePressEvent(&event);
        QVERIFY(!event.isAccepted());
        QVERIFY(doc.scene->selectionOrder.isEmpty());
    }

    void selectionFitsTheBoxAndBaseTransforms()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(30, 5, 10, 20);
        doc.scene->addItems({a, b}, false);
        MV_SelectionBox *box = doc.scene->selectionBox;
        QVERIFY(box->isVisible());
        // The union of both objects: x from 0 to 40, y from 0 to 25.
        QCOMPARE(box->sceneBoundingRect(), QRectF(0, 0, 40, 25));
        QCOMPARE(a->baseTransform(), a->sceneTransform());
        // Set for a lone selected object at most; with two selected it has to be null.
        QCOMPARE(box->singleItem.data(), nullptr);

        // The box carries the selected objects along.
        box->setBoxTransform(QTransform::fromTranslate(5, 7), false);
        QCOMPARE(b->sceneBoundingRect(), QRectF(35, 12, 10, 20));
        QCOMPARE(a->sceneBoundingRect(), QRectF(5, 7, 10, 10));
    }

    void addItemsKeepsTheSelectionAndZooms()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10);
        doc.scene->addPlotObject(a);
        press(a);
        QSignalSpy zoom(doc.scene.get(), &MV_QGraphicsScene::zoomToSelectionSignal);
        MV_DrawingItem *b = rectItem(20, 0, 10, 10), *c = rectItem(40, 0, 10, 10);
        doc.scene->addItems({b, c}, true);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(doc.scene->selectionList.size(), 3);
        QCOMPARE(doc.scene->undoStack->text(doc.scene->undoStack->count() - 1), QStringLiteral("Add Multiple"));
        // The added objects join the selection but not the click order, so the object pressed
        // earlier stays the last one clicked.
        QCOMPARE(doc.scene->selectionOrder, (QList<QPointer<MV_PlotObject>>{a}));
        doc.scene->addItems({}, false);
        // An empty list still pushes a command: one for the first object, one for the pair and one
        // for nothing make three.
        QCOMPARE(doc.scene->undoStack->count(), 3);
    }

    void alignsToTheObjectClickedLast()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(30, 40, 10, 10), *c = rectItem(60, 20, 20, 20);
        doc.scene->addItems({a, b, c}, false);
        press(a);
        press(b, Qt::ControlModifier);
        press(c, Qt::ControlModifier);
        // The object pressed last is the reference: c has its left edge at 60, so a and b move
        // there while c stays. Their y values are untouched.
        doc.scene->alignSelectedItems(Qt::AlignLeft);
        QCOMPARE(a->sceneBoundingRect().x(), 60.0);
        QCOMPARE(b->sceneBoundingRect().x(), 60.0);
        QCOMPARE(c->sceneBoundingRect(), QRectF(60, 20, 20, 20));
        QCOMPARE(a->sceneBoundingRect().y(), 0.0);
        QVERIFY(doc.scene->selectionOrder.isEmpty());
        QCOMPARE(doc.scene->selectionList.size(), 3);
        // The index points past the last command carried out, so one less is the alignment just
        // made.
        QCOMPARE(doc.scene->undoStack->text(doc.scene->undoStack->index() - 1), QStringLiteral("Align Items"));

        // The first alignment emptied the order: the next one uses the box.
        doc.scene->alignSelectedItems(Qt::AlignBottom);
        QCOMPARE(a->sceneBoundingRect().bottom(), 50.0);
        QCOMPARE(c->sceneBoundingRect().bottom(), 50.0);
    }

    void alignmentIgnoresEntriesNoLongerSelected()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(30, 0, 10, 10), *c = rectItem(60, 0, 10, 10);
        doc.scene->addItems({a, b, c}, false);
        press(a);
        press(b, Qt::ControlModifier);
        press(c, Qt::ControlModifier);
        // Deselected without passing through an empty selection: c stays in the order.
        doc.scene->deselectItems({c});
        QCOMPARE(doc.scene->selectionOrder.size(), 3);
        // c was clicked last but is no longer selected, so the reference is b, the latest entry
        // still selected. Its right edge is 40, which puts a at x 30, and c is not moved.
        doc.scene->alignSelectedItems(Qt::AlignRight);
        QCOMPARE(a->sceneBoundingRect().right(), b->sceneBoundingRect().right());
        QCOMPARE(b->sceneBoundingRect().x(), 30.0);
        QCOMPARE(c->sceneBoundingRect().x(), 60.0);
    }

    void alignmentWithOneObjectDoesNothing()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10);
        doc.scene->addPlotObject(a);
        press(a);
        doc.scene->alignSelectedItems(Qt::AlignLeft);
        // The single command is the one that added the object; aligning needs a second object and
        // pushes nothing here.
        QCOMPARE(doc.scene->undoStack->count(), 1);
    }

    void refreshSelectionRebuildsFromTheObjects()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(20, 0, 10, 10);
        doc.scene->addItems({a, b}, false);
        // Setting the transform directly bypasses the scene, so the box keeps its old rectangle
        // until the refresh.
        a->setTransform(QTransform::fromTranslate(-5, 0));
        QCOMPARE(doc.scene->selectionBox->sceneBoundingRect(), QRectF(0, 0, 30, 10));
        QSignalSpy changed(doc.scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);
        doc.scene->refreshSelection();
        QCOMPARE(changed.count(), 1);
        // The first object now starts at -5 and the second still ends at 30, hence a width of 35.
        QCOMPARE(doc.scene->selectionBox->sceneBoundingRect(), QRectF(-5, 0, 35, 10));
        // The refresh also takes the current transform as the new base, so later box moves start
        // from there.
        QCOMPARE(a->baseTransform(), QTransform::fromTranslate(-5, 0));
        QCOMPARE(doc.scene->selectionList.size(), 2);
    }

    // A scene in the background lets go of a large selection in later turns of the event
    // loop, a part per turn: its objects, then its layers tree's rows, then one rebuild of
    // the selection state. A small one goes at once. Ended at once it is done in that call;
    // dropped (its document goes) it stops where it stands; an object selected meanwhile by
    // something else stays selected; an object's removal ends it first.
    void aLargeSelectionGoesInParts_data()
    {
        QTest::addColumn<int>("inPartsFrom");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("left to its turns") << 100 << "";
        QTest::newRow("ended at once") << 100 << "finish";
        QTest::newRow("one selected meanwhile") << 100 << "select";
        QTest::newRow("dropped") << 100 << "drop";
        QTest::newRow("an object removed meanwhile") << 100 << "remove";
        // The threshold of 5000 lies above the 3000 objects, so this row takes the path that
        // finishes within the call.
        QTest::newRow("a small one at once") << 5000 << "";
    }
    void aLargeSelectionGoesInParts()
    {
        QFETCH(int, inPartsFrom);
        QFETCH(QString, meanwhile);
        Document doc;
        constexpr int Count = 3000;
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < Count; ++i) {
            // Lays the objects out in rows of 100, each half a unit in size, so they do not
            // overlap.
            MV_DrawingItem *object = rectItem(i % 100, i / 100, 0.5, 0.5);
            doc.scene->addPlotObject(object);
            objects << object;
        }
        MV_DrawingItem *other = rectItem(-5, -5, 1, 1);
        doc.scene->addPlotObject(other);
        doc.scene->selectItems(objects);
        QCOMPARE(doc.tree->selectedItems().size(), Count);
        // The threshold is static and so common to all scenes. It is put back right after the
        // call, before any check can end the test early.
        const int before = MV_QGraphicsScene::deselectedInPartsFrom();
        MV_QGraphicsScene::setDeselectedInPartsFrom(inPartsFrom);
        QSignalSpy rebuilt(doc.scene.get(), &MV_QGraphicsScene::selectionRebuilt);
        doc.scene->clearSelectionInParts();
        MV_QGraphicsScene::setDeselectedInPartsFrom(before);
        const bool inParts = Count >= inPartsFrom;
        QCOMPARE(doc.scene->isDeselectingInParts(), inParts);
        // In parts, the call itself only starts the work: the list and the first object are still
        // as they were. Below the threshold the list is already empty here.
        QCOMPARE(doc.scene->selectionList.size(), inParts ? Count : 0);
        QCOMPARE(objects.first()->isSelected(), inParts);
        if (meanwhile == "finish")
            doc.scene->finishDeselecting();
        else if (meanwhile == "select")
            doc.scene->selectItems({other});
        else if (meanwhile == "drop")
            doc.scene->dropDeselecting();
        // An object taken off the scene is no longer deleted with it, so this pointer takes
        // ownership.
        std::unique_ptr<MV_PlotObject> removed;
        if (meanwhile == "remove") {
            // The deselection ends before an object leaves: none it reaches is gone.
            removed.reset(objects.takeFirst());
            doc.scene->removePlotObjects({removed.get()});
            QVERIFY(!doc.scene->isDeselectingInParts());
            QVERIFY(!removed->scene());
        }
        // Runs the event loop until the condition holds, which gives the later turns their chance
        // to come.
        QTRY_VERIFY(!doc.scene->isDeselectingInParts());
        // Lets turns still queued run as well. After a drop these must not deselect anything more.
        QCoreApplication::processEvents();
        QList<QGraphicsItem *> selected;
        if (meanwhile == "select")
            selected = {other};
        else if (meanwhile == "drop")
            selected = doc.scene->selectedItems();
        QCOMPARE(doc.scene->selectionList, selected);
        QCOMPARE(doc.scene->selectedItems().size(), selected.size());
        QCOMPARE(doc.tree->selectedItems().size(), selected.size());
        QCOMPARE(other->isSelected(), meanwhile == "select");
        QCOMPARE(objects.last()->isSelected(), meanwhile == "drop");
        // One rebuild, at the end, besides that of the selection meanwhile.
        QCOMPARE(rebuilt.count(), meanwhile == "drop" ? 0 : meanwhile == "select" ? 2 : 1);
    }

    void deleteSelectedItemsRemovesTheSelection()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 10, 10), *b = rectItem(20, 0, 10, 10), *c = rectItem(40, 0, 10, 10);
        doc.scene->addItems({a, b, c}, false);
        doc.scene->clearSelection();
        doc.scene->deleteSelectedItems();
        // Deleting with nothing selected pushes no command, so the count stays at the one from
        // adding.
        QCOMPARE(doc.scene->undoStack->count(), 1);
        doc.scene->selectItems({a, c});
        doc.scene->deleteSelectedItems();
        QCOMPARE(doc.scene->undoStack->count(), 2);
        // One command covers both objects, and its text is empty.
        QCOMPARE(doc.scene->undoStack->text(1), QString());
        // The objects can still be asked for their scene, because deleting takes them off it
        // without destroying them, so that undo can bring them back.
        QVERIFY(!a->scene() && !c->scene());
        QVERIFY(doc.scene->selectionList.isEmpty());
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{b}));
    }

    void placingTextAddsAnEditTextAtThePress()
    {
        Document doc;
        // In this mode a press on the scene places a text where it would otherwise select.
        doc.scene->sketcher->mode = SketchText;
        QSignalSpy added(doc.scene->sketcher, &Sketcher::sketchAdded);
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
        event.setButton(Qt::LeftButton);
        event.setScenePos(QPointF(12, 34));
        // Delivers the event at once and through the scene's normal event handling, so the results
        // can be checked on the next line.
        QCoreApplication::sendEvent(doc.scene.get(), &event);
        QCOMPARE(added.count(), 1);
        QCOMPARE(doc.scene->undoStack->text(0), QStringLiteral("Add Text"));
        // Yields null if no row was added, which the next check catches. The cast itself does not
        // test the type.
        auto *text = static_cast<MV_TextItem *>(doc.rowObjects().value(0));
        QVERIFY(text);
        QCOMPARE(text->name, QStringLiteral("Text"));
        QCOMPARE(text->textItem->toPlainText(), QStringLiteral("Edit"));
        // The text's own origin, not its centre, lands on the pressed point.
        QCOMPARE(text->sceneTransform().map(QPointF(0, 0)), QPointF(12, 34));
    }

    void doubleClickOnTheBoxOfOneTextTogglesEditing()
    {
        Document doc;
        MV_TextItem *text = doc.scene->addTextItem("Edit", "Text", QTransform::fromTranslate(10, 10));
        MV_DrawingItem *drawing = rectItem(100, 100, 40, 40);
        doc.scene->addPlotObject(drawing);
        // Away from the handles at the corners, edge middles and centre.
        auto quarter = [](const QRectF &r) { return r.topLeft() + QPointF(r.width() / 4, r.height() / 4); };
        auto doubleClick = [&](const QPointF &at) {
            QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseDoubleClick);
            event.setButton(Qt::LeftButton);
            event.setScenePos(at);
            QCoreApplication::sendEvent(doc.scene.get(), &event);
        };
        // The text has to be selected first, as the double click acts on the box that then covers
        // it.
        press(text);
        QVERIFY(doc.scene->selectionBox->isVisible());
        doubleClick(quarter(text->sceneBoundingRect()));
        QCOMPARE(text->textItem->textInteractionFlags(), Qt::TextEditorInteraction);
        // The box hides while the text is being edited.
        QVERIFY(!doc.scene->selectionBox->isVisible());

        press(drawing);
        doubleClick(quarter(drawing->sceneBoundingRect()));
        // A drawing has no text to edit, so the same double click leaves its box showing.
        QVERIFY(doc.scene->selectionBox->isVisible());
    }
};

VT_REGISTER_TEST(TestScene);
#include "tst_scene.moc"
