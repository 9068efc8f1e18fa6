#pragma once
// The layers tree of one document: one row per plot object, a group's members as
// child rows of the group's row; the row order is the drawing order.
#include <QBrush>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class MV_PlotObject;
class MV_QGraphicsScene;

class MV_TreeItem : public QTreeWidgetItem
{
public:
    explicit MV_TreeItem(MV_PlotObject *object);
    ~MV_TreeItem() override;

    MV_PlotObject *plotObject = nullptr;

    // Repaints the row when it belongs to a tree widget.
    void updateRow();
};

class TreeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TreeItemDelegate(QObject *parent = nullptr);

    QBrush selectedBrush;
    QBrush hoverBrush;
    QBrush progressBrush;
    QColor textColor;
    QPixmap visibleIcon;
    QPixmap hiddenIcon;
    QPixmap lockedIcon;
    QPixmap unlockedIcon;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
};

class GraphicsTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    GraphicsTreeWidget(MV_QGraphicsScene *scene, QWidget *parent = nullptr);

    QPointer<MV_QGraphicsScene> scene;
    TreeItemDelegate *delegate = nullptr;
    // The scene mirrors its selection into the tree only while this is set.
    bool syncFromScene = true;

    // The row of a model index, for the delegate.
    MV_TreeItem *rowItem(const QModelIndex &index) const;
    // Gives top-level row i the z value i (groups spread their children).
    void renumberZValues();
    // Takes the given top-level rows out of the tree (they are not deleted); the
    // other rows keep their order, selection and expanded state.
    void takeTopLevelRows(const QSet<QTreeWidgetItem *> &rows);

public slots:
    void updateSelectionToScene();
    void updateSelectionFromScene();

protected:
    void dropEvent(QDropEvent *event) override;
};
