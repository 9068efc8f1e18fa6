// The layers tree in use: the eye and lock zones, the selection in step with the canvas,
// and dragging rows to change the drawing order.
#include "leftpanelfixture.h"
#include "testregistry.h"

#include <QDrag>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using lefttest::Document;
using lefttest::rectItem;

namespace {

// A document whose tree is on screen, rows 44 px high.
struct ShownDocument : Document
{
    explicit ShownDocument(int objects, QSize size = QSize(320, 400))
    {
        for (int i = 0; i < objects; ++i)
            scene->addPlotObject(rectItem(i * 20, 0, 10, 10, QStringLiteral("Rect %1").arg(i)));
        tree->resize(size);
        tree->show();
        if (!QTest::qWaitForWindowExposed(tree.get()))
            qWarning("The layers tree was not shown");
    }
    MV_PlotObject *object(int row) const { return rowObjects().at(row); }
    QTreeWidgetItem *row(int i) const { return tree->topLevelItem(i); }
    void pressAt(QTreeWidgetItem *item, int d, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        const QRect rect = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, QPoint(rect.left() + d, rect.center().y()));
    }
    QList<MV_PlotObject *> selectedRowObjects() const
    {
        QList<MV_PlotObject *> objects;
        for (QTreeWidgetItem *item : tree->selectedItems())
            objects << static_cast<MV_TreeItem *>(item)->plotObject;
        return objects;
    }
};

QString rowNames(const Document &doc)
{
    QString names;
    for (MV_PlotObject *object : doc.rowObjects())
        names += object->name;
    return names;
}

// The plot object drawn on top at a scene point.
MV_PlotObject *topObjectAt(MV_QGraphicsScene *scene, const QPointF &point)
{
    for (QGraphicsItem *item : scene->items(point, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        if (auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject()))
            return object;
    }
    return nullptr;
}

} // namespace

class TestTreeInteraction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { lefttest::quietDebugOutput(); }

    // ---- eye and lock ------------------------------------------------------------------

    void clickZones_data()
    {
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("effect");
        QTest::newRow("200 selects") << 200 << "select";
        QTest::newRow("201 eye") << 201 << "eye";
        QTest::newRow("210 eye") << 210 << "eye";
        QTest::newRow("219 eye") << 219 << "eye";
        QTest::newRow("220 selects") << 220 << "select";
        QTest::newRow("221 lock") << 221 << "lock";
        QTest::newRow("239 lock") << 239 << "lock";
        QTest::newRow("240 selects") << 240 << "select";
        QTest::newRow("name selects") << 80 << "select";
    }
    void clickZones()
    {
        QFETCH(int, d);
        QFETCH(QString, effect);
        ShownDocument doc(2);
        MV_PlotObject *a = doc.object(1);
        const int steps = doc.scene->undoStack->count();
        doc.pressAt(doc.row(1), d);
        QCOMPARE(!a->isVisible(), effect == "eye");
        QCOMPARE(!(a->flags() & QGraphicsItem::ItemIsSelectable), effect == "lock");
        QCOMPARE(doc.row(1)->isSelected(), effect == "select");
        QCOMPARE(a->isSelected(), effect == "select");
        QCOMPARE(doc.scene->undoStack->count(), steps);
    }

    // Zones are measured from the row's own left edge, which child rows have indented.
    void childRowZonesFollowIndentation()
    {
        ShownDocument doc(0);
        MV_DrawingItem *first = rectItem(0, 0, 5, 5), *second = rectItem(10, 0, 5, 5);
        auto *group = new MV_GroupItem({first, second}, QStringLiteral("g"), QTransform());
        doc.scene->addPlotObject(group);
        doc.tree->expandAll();
        const int indent = doc.tree->visualItemRect(second->treeItem).left()
                           - doc.tree->visualItemRect(group->treeItem).left();
        QVERIFY(indent > 0);
        doc.pressAt(second->treeItem, 205);
        QVERIFY(!second->isVisible());
        QVERIFY(first->isVisible() && group->isVisible());
        doc.pressAt(group->treeItem, 205 + indent);
        QVERIFY(group->isVisible());
    }

    // The eye of a selected row acts on every selected row, of another row on that row only.
    void eyeOfSelectedRowsActsOnAll()
    {
        ShownDocument doc(4);
        doc.scene->selectItems({doc.object(0), doc.object(1), doc.object(3)});
        QCOMPARE(doc.tree->selectedItems().size(), 3);

        QSignalSpy rebuilt(doc.scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);
        doc.pressAt(doc.row(2), 205);
        QVERIFY(!doc.object(2)->isVisible());
        QVERIFY(doc.object(0)->isVisible() && doc.object(1)->isVisible() && doc.object(3)->isVisible());
        QCOMPARE(rebuilt.count(), 0);
        QCOMPARE(doc.tree->selectedItems().size(), 3);

        doc.pressAt(doc.row(1), 205);
        QVERIFY(!doc.object(0)->isVisible() && !doc.object(1)->isVisible() && !doc.object(3)->isVisible());
        // Hidden objects leave the canvas selection, which the scene rebuilds once.
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(doc.scene->selectionList.isEmpty());
        QVERIFY(doc.tree->selectedItems().isEmpty());

        // Rows of hidden objects can be selected (the objects stay unselected) and shown again.
        doc.tree->selectAll();
        QCOMPARE(doc.tree->selectedItems().size(), 4);
        QVERIFY(doc.scene->selectionList.isEmpty());
        doc.pressAt(doc.row(0), 205);
        for (int i = 0; i < 4; ++i)
            QVERIFY(doc.object(i)->isVisible());
    }

    // A lock click acts on its own row only; a locked object leaves the canvas selection
    // and cannot be selected from its row.
    void lockActsOnItsRowOnly()
    {
        ShownDocument doc(3);
        doc.scene->selectItems({doc.object(0), doc.object(1)});
        doc.pressAt(doc.row(0), 230);
        QVERIFY(!(doc.object(0)->flags() & QGraphicsItem::ItemIsSelectable));
        QVERIFY(doc.object(1)->flags() & QGraphicsItem::ItemIsSelectable);
        QCOMPARE(doc.scene->selectionList, (QList<QGraphicsItem *>{doc.object(1)}));

        doc.pressAt(doc.row(0), 80);
        QVERIFY(doc.row(0)->isSelected());
        QVERIFY(!doc.object(0)->isSelected());
        QVERIFY(doc.scene->selectionList.isEmpty());

        doc.pressAt(doc.row(0), 230);
        QVERIFY(doc.object(0)->flags() & QGraphicsItem::ItemIsSelectable);
        doc.pressAt(doc.row(2), 80);
        doc.pressAt(doc.row(0), 80);
        QVERIFY(doc.object(0)->isSelected());
    }

    // The row under the pointer is painted as hovered; the pointer's leaving ends it.
    void rowUnderThePointerIsHovered()
    {
        lefttest::XPointer pointer;
        if (!pointer.ready())
            QSKIP("No X test extension to move the pointer with");
        ShownDocument doc(3);
        const QColor hover(0, 200, 0);
        doc.tree->delegate->hoverBrush = hover;
        const QRect middle = doc.tree->visualItemRect(doc.row(1));
        const QPoint probe(middle.left() + 120, middle.top() + 1);
        auto colourAt = [&doc](const QPoint &at) { return doc.tree->viewport()->grab().toImage().pixelColor(at); };
        pointer.moveTo(doc.tree->viewport()->mapToGlobal(middle.center()));
        QTRY_COMPARE(colourAt(probe), hover);
        QVERIFY(colourAt(probe - QPoint(0, middle.height())) != hover);
        pointer.moveTo(doc.tree->viewport()->mapToGlobal(QPoint(-50, -50)));
        QTRY_VERIFY(colourAt(probe) != hover);
    }

    // ---- selection ---------------------------------------------------------------------

    // A change of the tree's selection is one rebuild of the scene's selection, and the
    // tree's selection is not written back; a canvas change is one change of the tree.
    void selectionFollowsBothWaysOnce()
    {
        ShownDocument doc(6);
        QSignalSpy sceneRebuilt(doc.scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);
        QSignalSpy treeChanged(doc.tree->selectionModel(), &QItemSelectionModel::selectionChanged);
        doc.pressAt(doc.row(1), 80);
        doc.pressAt(doc.row(4), 80, Qt::ShiftModifier);
        QCOMPARE(doc.scene->selectionList.size(), 4);
        for (int i = 1; i <= 4; ++i)
            QVERIFY(doc.object(i)->isSelected());
        QCOMPARE(sceneRebuilt.count(), 2);
        QCOMPARE(treeChanged.count(), 2);

        sceneRebuilt.clear();
        treeChanged.clear();
        doc.scene->selectItems({doc.object(0), doc.object(5)});
        QCOMPARE(doc.selectedRowObjects().size(), 6);
        QCOMPARE(treeChanged.count(), 1);
        QCOMPARE(sceneRebuilt.count(), 1);

        treeChanged.clear();
        doc.scene->clearSelection();
        QVERIFY(doc.tree->selectedItems().isEmpty());
        QCOMPARE(treeChanged.count(), 1);
    }

    // One object selected on the canvas brings its row into view; several do not scroll.
    void singleSelectionScrollsIntoView()
    {
        ShownDocument doc(30, QSize(320, 200));
        QCOMPARE(doc.tree->verticalScrollBar()->value(), 0);
        doc.scene->selectItems({doc.object(0), doc.object(29)});
        QCOMPARE(doc.tree->verticalScrollBar()->value(), 0);
        doc.scene->clearSelection();
        doc.scene->selectItems({doc.object(29)});
        QVERIFY(doc.tree->viewport()->rect().contains(doc.tree->visualItemRect(doc.row(29))));
    }

    // ---- drawing order -----------------------------------------------------------------

    void moveRows_data()
    {
        QTest::addColumn<QString>("moving");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("order");
        QTest::newRow("top to bottom") << "A" << 3 << "BCA";
        QTest::newRow("bottom to top") << "C" << 0 << "CAB";
        QTest::newRow("two around one") << "AC" << 2 << "BAC";
        QTest::newRow("two to bottom") << "AB" << 3 << "CAB";
        QTest::newRow("in place") << "B" << 1 << "ABC";
        QTest::newRow("onto itself from below") << "B" << 2 << "ABC";
    }
    void moveRows()
    {
        QFETCH(QString, moving);
        QFETCH(int, before);
        Document doc;
        for (const QString name : {"A", "B", "C"})
            doc.scene->addPlotObject(rectItem(0, 0, 10, 10, name));
        QList<QTreeWidgetItem *> rows;
        for (QChar name : moving)
            rows << doc.tree->topLevelItem(rowNames(doc).indexOf(name));
        doc.tree->moveTopLevelRows(rows, before);
        QTEST(rowNames(doc), "order");
        const QList<MV_PlotObject *> objects = doc.rowObjects();
        for (int i = 0; i < objects.size(); ++i)
            QCOMPARE(objects.at(i)->zValue(), qreal(i));
        // The canvas draws the last row on top.
        QCOMPARE(topObjectAt(doc.scene.get(), QPointF(5, 5)), objects.last());
    }

    // A group's members share its step: 1 + 1/3 and 1 + 2/3 for a group at row 1.
    void groupSpreadsItsMembers()
    {
        Document doc;
        MV_DrawingItem *a = rectItem(0, 0, 5, 5), *b = rectItem(10, 0, 5, 5);
        auto *group = new MV_GroupItem({rectItem(20, 0, 5, 5), rectItem(30, 0, 5, 5)}, "g", QTransform());
        doc.scene->addItems({a, group, b}, false);
        doc.tree->moveTopLevelRows({b->treeItem}, 0);
        QCOMPARE(doc.rowObjects(), (QList<MV_PlotObject *>{b, a, group}));
        QCOMPARE(group->zValue(), 2.0);
        doc.tree->moveTopLevelRows({group->treeItem}, 1);
        QCOMPARE(group->zValue(), 1.0);
        QCOMPARE(group->allChildren.at(0)->zValue(), 1.0 + 1.0 / 3);
        QCOMPARE(group->allChildren.at(1)->zValue(), 1.0 + 2.0 / 3);
    }

    // Child rows among the moved rows stay in their group; the moved rows stay selected,
    // the group stays open, and the canvas selection is not touched.
    void childRowsStayInTheirGroup()
    {
        ShownDocument doc(2);
        MV_DrawingItem *member = rectItem(20, 0, 5, 5);
        auto *group = new MV_GroupItem({member, rectItem(30, 0, 5, 5)}, "g", QTransform());
        doc.scene->addPlotObject(group);
        doc.tree->expandItem(group->treeItem);
        MV_PlotObject *last = doc.object(1);
        doc.tree->selectionModel()->clearSelection();
        last->treeItem->setSelected(true);
        doc.tree->setCurrentItem(member->treeItem, 0, QItemSelectionModel::Select);
        QVERIFY(last->isSelected());
        QSignalSpy sceneRebuilt(doc.scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);

        doc.tree->moveTopLevelRows(doc.tree->selectedItems(), 3);
        QCOMPARE(doc.rowObjects().last(), last);
        QCOMPARE(member->treeItem->parent(), static_cast<QTreeWidgetItem *>(group->treeItem));
        QCOMPARE(group->treeItem->childCount(), 2);
        QVERIFY(last->treeItem->isSelected() && member->treeItem->isSelected());
        QVERIFY(group->treeItem->isExpanded());
        QCOMPARE(doc.tree->currentItem(), static_cast<QTreeWidgetItem *>(member->treeItem));
        QCOMPARE(sceneRebuilt.count(), 0);
        QVERIFY(last->isSelected());
    }

    // Where a drop lands: above or below the middle of a top-level row, below all rows,
    // never among a group's rows.
    void dropPositions()
    {
        ShownDocument doc(2);
        auto *group = new MV_GroupItem({rectItem(20, 0, 5, 5), rectItem(30, 0, 5, 5)}, "g", QTransform());
        doc.scene->addPlotObject(group);
        doc.tree->expandItem(group->treeItem);
        const QRect first = doc.tree->visualItemRect(doc.row(0));
        const QRect groupRow = doc.tree->visualItemRect(group->treeItem);
        const QRect member = doc.tree->visualItemRect(group->treeItem->child(1));
        QCOMPARE(doc.tree->topLevelDropRow(QPoint(100, first.top() + 5)), 0);
        QCOMPARE(doc.tree->topLevelDropRow(QPoint(100, first.bottom() - 5)), 1);
        QCOMPARE(doc.tree->topLevelDropRow(QPoint(100, groupRow.bottom() - 5)), 3);
        QCOMPARE(doc.tree->topLevelDropRow(QPoint(100, member.center().y())), -1);
        QCOMPARE(doc.tree->topLevelDropRow(QPoint(100, member.bottom() + 30)), 3);
    }

    // Rows dropped from anywhere else (another document's tree) are refused.
    void dropFromElsewhereIsRefused()
    {
        ShownDocument doc(3);
        doc.tree->selectAll();
        const QString before = rowNames(doc);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
        QDropEvent drop(QPoint(100, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(doc.tree->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(rowNames(doc), before);
        QCOMPARE(doc.tree->topLevelItemCount(), 3);
        delete data;
    }

    // A real drag with the X server's pointer: the top row dragged below the last one
    // comes out on top of the drawing.
    void dragTopRowToTheBottom()
    {
        lefttest::XPointer pointer;
        if (!pointer.ready())
            QSKIP("No X test extension to move the pointer with");
        ShownDocument doc(0);
        for (const QString name : {"A", "B", "C"})
            doc.scene->addPlotObject(rectItem(0, 0, 10, 10, name));
        QWidget *viewport = doc.tree->viewport();
        const QPoint from = viewport->mapToGlobal(doc.tree->visualItemRect(doc.row(0)).center() - QPoint(60, 0));
        const QPoint to = viewport->mapToGlobal(QPoint(100, doc.tree->visualItemRect(doc.row(2)).bottom() + 40));
        pointer.moveTo(from);
        QTest::qWait(50);
        pointer.button(true);
        QTRY_VERIFY(doc.row(0)->isSelected());
        const std::unique_ptr<QTimer> steps =
            pointer.dragOnTo(from, to, [&doc] { return doc.tree->findChild<QDrag *>() != nullptr; });
        QTRY_COMPARE(rowNames(doc), QStringLiteral("BCA"));
        QCOMPARE(doc.tree->topLevelItemCount(), 3);
        MV_PlotObject *a = doc.rowObjects().last();
        QCOMPARE(a->zValue(), 2.0);
        QCOMPARE(topObjectAt(doc.scene.get(), QPointF(5, 5)), a);
        QVERIFY(a->treeItem->isSelected() && a->isSelected());
    }
};

VT_REGISTER_TEST(TestTreeInteraction);
#include "tst_treeinteraction.moc"
