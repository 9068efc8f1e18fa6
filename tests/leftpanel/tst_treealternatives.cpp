// The row widget, tree view and widget-keeping tree that nothing in the program creates.
#include "leftpanel/graphicstreealternatives.h"
#include "leftpanelfixture.h"
#include "testregistry.h"
#include "widgets/mv_qpushbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

using lefttest::rectItem;

// Drives the item renderer, the row widget, the tree view and the widget-keeping tree directly,
// with no document or scene behind them. The slots share no state: each builds the objects it
// needs and so answers for freeing them. Much of what is checked is lifetime, such as a row widget
// outliving its object and a label outliving the removal of its row.
class TestTreeAlternatives : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { lefttest::quietDebugOutput(); }

    void renderedThumbnails()
    {
        std::unique_ptr<MV_ImageItem> photo(lefttest::blackImage(30, 20));
        const QPixmap picture = renderItemWithChildren(photo.get());
        QCOMPARE(picture.size(), QSize(30, 20));
        QCOMPARE(QColor(picture.toImage().pixel(15, 10)), QColor(Qt::black));
        // The longer side is cut to 2048 and the ratio kept: 1500 * 2048 / 6000 = 512.
        std::unique_ptr<MV_ImageItem> huge(lefttest::blackImage(6000, 1500));
        QCOMPARE(renderItemWithChildren(huge.get()).size(), QSize(2048, 512));
        QVERIFY(renderItemWithChildren(nullptr).isNull());
    }

    void rowWidgetActsOnItsObject()
    {
        auto *object = rectItem(0, 0, 10, 10, QStringLiteral("Part"));
        MV_TreeItemWidget row(object);
        QCOMPARE(row.nameEdit->text(), QStringLiteral("Part"));
        QVERIFY(!row.thumbnailLabel->pixmap(Qt::ReturnByValue).isNull());
        row.nameEdit->setText(QStringLiteral("Cut"));
        // setText() does not emit editingFinished, so the signal that carries the name to the
        // object is emitted by hand.
        emit row.nameEdit->editingFinished();
        QCOMPARE(object->name, QStringLiteral("Cut"));
        row.showHideBtn->setChecked(true);
        QVERIFY(!object->isVisible());
        row.lockItemBtn->setChecked(true);
        QVERIFY(!(object->flags() & QGraphicsItem::ItemIsSelectable));
        row.showHideBtn->setChecked(false);
        QVERIFY(object->isVisible());
        // The widget outlives its object here. The unlock and the finished edit that follow must
        // not touch the freed object; getting through them without a crash is the whole check.
        delete object;
        row.lockItemBtn->setChecked(false);
        emit row.nameEdit->editingFinished();
    }

    void treeViewRows()
    {
        GraphicsTreeView view;
        std::unique_ptr<MV_DrawingItem> object(rectItem(0, 0, 10, 5, QStringLiteral("Slot")));
        view.addRow(object.get());
        QCOMPARE(view.itemModel->rowCount(), 1);
        QStandardItem *row = view.itemModel->item(0);
        QCOMPARE(row->text(), QStringLiteral("Slot"));
        QVERIFY(!row->icon().isNull());
        QVERIFY(row->isEditable());
        QCOMPARE(view.dragDropMode(), QAbstractItemView::InternalMove);
    }

    // A listed widget comes back in its cell when its row is inserted again, and is
    // freed with the tree.
    void keptRowWidgetsSurviveMoves()
    {
        // QPointer turns null when the label is destroyed, which makes the label's lifetime
        // visible.
        QPointer<QLabel> label = new QLabel(QStringLiteral("kept"));
        {
            Fixed_tree_widget tree;
            tree.rowWidgets << label.data();
            auto *first = new QTreeWidgetItem(QStringList{"a"});
            // Before insertion the role holds 0, the label's position in rowWidgets; once the row
            // is in the tree it reads 1.
            first->setData(0, Qt::UserRole, 0);
            tree.addTopLevelItem(first);
            tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"b"}));
            auto *wrapper = qobject_cast<Tree_widget_keeper_wrapper *>(tree.itemWidget(first, 0));
            QVERIFY(wrapper);
            QCOMPARE(wrapper->heldWidget.data(), static_cast<QWidget *>(label.data()));
            QCOMPARE(first->data(0, Qt::UserRole).toInt(), 1);

            // Taking the row out hands the item to the caller, so it must be inserted again or
            // deleted.
            QTreeWidgetItem *moved = tree.takeTopLevelItem(0);
            QVERIFY(label);
            tree.addTopLevelItem(moved);
            QVERIFY(label);
            QCOMPARE(label->parentWidget(), tree.itemWidget(moved, 0));
            QCOMPARE(tree.rowWidgets.size(), 3);
        }
        QVERIFY(!label);
    }
};

VT_REGISTER_TEST(TestTreeAlternatives);
#include "tst_treealternatives.moc"
