#pragma once
// Other ways to show the layers of a document: a widget per row, a tree view over its
// own model, and a tree widget that keeps row widgets alive across row moves. The
// program shows GraphicsTreeWidget; nothing creates these.
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

class MV_PlotObject;
class MV_ToggleButton;
class QGraphicsItem;
class QLabel;
class QLineEdit;
class QStandardItemModel;

// An item and, depth first, its children, rendered into a transparent pixmap of the
// item's bounding-rectangle size (rounded, at most MaxSide a side, aspect kept); null
// for an empty or unmeasurable item.
QPixmap renderItemWithChildren(QGraphicsItem *item);

// One row as a widget: thumbnail, editable name, show/hide and lock buttons.
class MV_TreeItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MV_TreeItemWidget(MV_PlotObject *object, QWidget *parent = nullptr);

    QPointer<MV_PlotObject> plotObject;
    QLabel *thumbnailLabel = nullptr;
    QLineEdit *nameEdit = nullptr;
    MV_ToggleButton *showHideBtn = nullptr;
    MV_ToggleButton *lockItemBtn = nullptr;

public slots:
    void renameLinkedGraphicsItem();
    void showHideLinkedGraphicsItem(bool checked);
    void lockLinkedGraphicsItem(bool checked);
};

// A tree view over a model of its own, with the layers tree's delegate and drop style.
class GraphicsTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit GraphicsTreeView(QWidget *parent = nullptr);

    QStandardItemModel *itemModel = nullptr;

    // Appends an editable row showing the object's thumbnail and name.
    void addRow(MV_PlotObject *object);
};

// Holds one widget; when it goes while still the widget's parent, the widget is hidden
// and let go, so it outlives the wrapper.
class Tree_widget_keeper_wrapper : public QWidget
{
    Q_OBJECT
public:
    explicit Tree_widget_keeper_wrapper(QWidget *held, QWidget *parent = nullptr);
    ~Tree_widget_keeper_wrapper() override;

    QPointer<QWidget> heldWidget;
};

// A tree widget whose cells show listed widgets: a cell whose user-role data is an index
// into the list gets that widget (wrapped) again whenever its row is inserted, as rows
// are when they move.
class Fixed_tree_widget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit Fixed_tree_widget(QWidget *parent = nullptr);
    ~Fixed_tree_widget() override;

    QList<QPointer<QWidget>> rowWidgets;

public slots:
    void rows_inserted(const QModelIndex &parent, int start, int end);
};
