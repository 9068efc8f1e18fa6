/*
 * Changes the scene or the layers tree and checks that the other one follows: a canvas selection
 * reaches the rows, a selected row reaches the objects, and row order decides the z values. Each
 * test builds its own Document, adds objects through the scene and looks at both sides, mostly
 * through an object's treeItem. Removal and undo go through the scene's undo stack, so a deleted
 * object stays alive and can still be asked for its detached row.
 */
#include "modelfixture.h"
#include "testregistry.h"

#include "model/mv_groupitem.h"

#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using modeltest::Document;
using modeltest::rectItem;

class TestLayersTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void canvasSelectionSelectsTheRows()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1), *c = rectItem(4, 0, 1, 1);
        doc.scene->addItems({a, b, c}, false);
        // Starts from an empty selection whatever adding the objects did to it, so the checks see
        // only the effect of selectItems.
        doc.scene->clearSelection();
        QSignalSpy treeChanged(doc.tree.get(), &QTreeWidget::itemSelectionChanged);
        doc.scene->selectItems({a, c});
        QVERIFY(a->treeItem->isSelected());
        QVERIFY(!b->treeItem->isSelected());
        QVERIFY(c->treeItem->isSelected());
        QCOMPARE(doc.scene->selectionList.size(), 2);
        doc.scene->clearSelection();
        QVERIFY(!a->treeItem->isSelected() && !c->treeItem->isSelected());
    }

    void rowSelectionSelectsTheObjects()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1), *c = rectItem(4, 0, 1, 1);
        doc.scene->addItems({a, b, c}, false);
        doc.scene->clearSelection();
        QSignalSpy summary(doc.scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);
        b->treeItem->setSelected(true);
        QVERIFY(b->isSelected());
        QCOMPARE(doc.scene->selectionList, (QList<QGraphicsItem *>{b}));
        // One selected row has to give one summary signal; a change echoed between tree and scene
        // would raise the count.
        QCOMPARE(summary.count(), 1);
        QVERIFY(doc.tree->syncFromScene);
        QVERIFY(doc.scene->selectionBox);
    }

    void renumberingFollowsTheRowOrder()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1), *b = rectItem(2, 0, 1, 1);
        auto *group = new MV_GroupItem({rectItem(4, 0, 1, 1)}, "g", QTransform());
        doc.scene->addItems({a, b, group}, false);
        // takeTopLevelItem detaches the row without deleting it, so it can be appended again: the
        // order a, b, group becomes b, group, a, which is numbered 0, 1, 2.
        QTreeWidgetItem *row = doc.tree->takeTopLevelItem(0);
        doc.tree->addTopLevelItem(row);
        doc.tree->renumberZValues();
        QCOMPARE(b->zValue(), 0.0);
        QCOMPARE(group->zValue(), 1.0);
        // The member lies between its group's 1 and the next row's 2, so it stacks together with
        // its group.
        QCOMPARE(group->allChildren.first()->zValue(), 1.5);
        QCOMPARE(a->zValue(), 2.0);
    }

    // Many rows leave, and come back, in one pass (or from the end, when they are a few last
    // ones); the others keep order, selection and expansion. A selected row that leaves is
    // deselected.
    void manyRowsLeaveAtOnce_data()
    {
        QTest::addColumn<int>("drawings");
        // How many of the last rows leave; none: every third row leaves.
        QTest::addColumn<int>("lastLeaving");
        QTest::newRow("every third") << 40 << 0;
        QTest::newRow("the last thirty") << 40 << 30;
        QTest::newRow("the last twenty of a hundred") << 100 << 20;
    }
    void manyRowsLeaveAtOnce()
    {
        QFETCH(int, drawings);
        QFETCH(int, lastLeaving);
        Document doc;
        QList<MV_PlotObject *> objects, leaving, staying;
        auto *group = new MV_GroupItem({rectItem(0, 10, 1, 1)}, "g", QTransform());
        objects << group;
        for (int i = 0; i < drawings; ++i)
            objects << rectItem(i * 2, 0, 1, 1);
        doc.scene->addItems(objects, false);
        doc.tree->expandItem(group->treeItem);
        // The group is object 0, so 40 drawings make 41 objects. For "every third" the indexes 3,
        // 6 and so on to 39 leave, 13 in all, and the group stays although 0 % 3 is 0. With
        // lastLeaving 30 the indexes 11 to 40 leave.
        for (int i = 0; i < objects.size(); ++i) {
            const bool leaves =
                lastLeaving > 0 ? i >= objects.size() - lastLeaving : (i % 3 == 0 && objects.at(i) != group);
            (leaves ? leaving : staying) << objects.at(i);
        }
        doc.scene->clearSelection();
        // Four objects are selected and one of them leaves, hence the two counts of 3 below.
        // staying.at(2) is left out to show that the selection does not slide to a neighbouring
        // row.
        doc.scene->selectItems({staying.at(1), staying.at(5), group, leaving.last()});
        doc.scene->deleteItems(leaving);
        QCOMPARE(doc.rowObjects(), staying);
        QVERIFY(staying.at(1)->treeItem->isSelected());
        QVERIFY(staying.at(5)->treeItem->isSelected());
        QVERIFY(!staying.at(2)->treeItem->isSelected());
        QVERIFY(!leaving.last()->treeItem->isSelected() && !leaving.last()->treeItem->treeWidget());
        QVERIFY(group->treeItem->isExpanded());
        QCOMPARE(doc.scene->selectionList.size(), 3);
        QCOMPARE(doc.tree->selectedItems().size(), 3);
        // They come back at once too, each at its place; the other rows keep their state.
        doc.scene->undoStack->undo();
        QCOMPARE(doc.rowObjects(), objects);
        QVERIFY(staying.at(1)->treeItem->isSelected());
        QVERIFY(group->treeItem->isExpanded());
    }

    // When every row leaves, the tree empties in one removal, selected rows and a group's rows
    // included; the rows come back in their order, the group's under it.
    void everyRowLeavesAtOnce()
    {
        Document doc;
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < 30; ++i)
            objects << rectItem(i * 2, 0, 1, 1);
        MV_DrawingItem *member = rectItem(0, 10, 1, 1);
        auto *group = new MV_GroupItem({member, rectItem(2, 10, 1, 1)}, "g", QTransform());
        objects.insert(7, group);
        doc.scene->addItems(objects, false);
        doc.scene->clearSelection();
        doc.scene->selectItems({objects.at(3), group, objects.at(20)});
        // The second round deletes what the first undo put back, so a row or selection restored
        // wrongly would show there.
        for (int round = 0; round < 2; ++round) {
            doc.scene->deleteItems(objects);
            QCOMPARE(doc.tree->topLevelItemCount(), 0);
            QVERIFY(doc.tree->selectionModel()->selection().isEmpty());
            QVERIFY(doc.scene->selectionList.isEmpty());
            for (MV_PlotObject *object : qAsConst(objects))
                QVERIFY(!object->scene() && !object->treeItem->treeWidget() && !object->isSelected());
            QVERIFY(!member->treeItem->treeWidget());
            doc.scene->undoStack->undo();
            QCOMPARE(doc.rowObjects(), objects);
            QCOMPARE(group->treeItem->childCount(), 2);
            QCOMPARE(member->treeItem->treeWidget(), static_cast<QTreeWidget *>(doc.tree.get()));
            // Undo has to restore the stacking as well: the 31 objects get 0 to 30, the group
            // inserted at index 7 getting 7.
            for (int i = 0; i < objects.size(); ++i)
                QCOMPARE(objects.at(i)->zValue(), qreal(i));
        }
    }

    void destroyingTheTreeFirstLeavesObjectsWithoutRows()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 1, 1);
        doc.scene->addPlotObject(a);
        // Deleting a QTreeWidget deletes its rows, so treeItem and layersTree must be null
        // afterwards or they would dangle when the undo below takes the object off the scene.
        doc.tree.reset();
        QVERIFY(!a->treeItem);
        QVERIFY(!doc.scene->layersTree);
        doc.scene->undoStack->undo();
        QVERIFY(!a->scene());
    }
};

VT_REGISTER_TEST(TestLayersTree);
#include "tst_layerstree.moc"
