#pragma once
// The layers tree of one document: one row per plot object, a group's members as
// child rows of the group's row; the row order is the drawing order.
#include "model/mv_treeitem.h"
#include "model/sceneparts.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QProxyStyle>
#include <QSet>
#include <QStyledItemDelegate>

class MV_PlotObject;
class MV_QGraphicsScene;

// Paints the rows of a layers tree (thumbnail, name, eye and lock, run progress) and
// edits an object's name in place.
class TreeItemDelegate : public QStyledItemDelegate
{
public:
    explicit TreeItemDelegate(QObject *parent = nullptr);

    // Row geometry in pixels from the row's left and top edges; the tree's click zones
    // lie on the icons.
    static constexpr int RowHeight = 44;
    static constexpr int MinRowWidth = 200;
    static constexpr int MaxRowWidth = 300;
    static constexpr int EyeX = 200;
    static constexpr int LockX = 220;
    static constexpr int IconY = 14;
    static constexpr int NameX = 46;
    static constexpr int NameRightWithIcons = 165;

    QBrush selectedBrush;
    QBrush hoverBrush;
    QBrush progressBrush;
    QColor textColor;
    QPixmap eyeShownPixmap;
    QPixmap eyeHiddenPixmap;
    QPixmap lockClosedPixmap;
    QPixmap lockOpenedPixmap;

    // Brushes, text colour and icons of the theme word "White" or "Black"; other words
    // change nothing.
    void applyTheme(const QString &theme);
    // An icon as the rows show it: the resource taken at 36 x 28, never enlarged.
    static QPixmap rowIcon(const QString &resource);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    void setIcons(const QString &folder);
    // The object of a layers-tree row; null for an index of any other view.
    MV_PlotObject *objectAt(const QModelIndex &index) const;
};

// Draws the drop indicator of a layers tree while rows are dragged.
class TreeWidgetProxyStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

class GraphicsTreeWidget : public LayersTree
{
    Q_OBJECT
public:
    GraphicsTreeWidget(MV_QGraphicsScene *scene, QWidget *parent = nullptr);

    // Click zones of a row, in pixels from the row's left edge.
    static constexpr int EyeZoneFirst = 201;
    static constexpr int EyeZoneLast = 219;
    static constexpr int LockZoneFirst = 221;
    static constexpr int LockZoneLast = 239;

    TreeItemDelegate *delegate = nullptr;

    // The row of a model index of this tree.
    MV_TreeItem *rowItem(const QModelIndex &index) const;
    // Gives top-level row i the z value i (groups spread their children).
    void renumberZValues();
    // Moves the given top-level rows, in their present order, in front of top-level
    // row `before` (the row count puts them at the bottom), then renumbers the z values.
    // Child rows among them stay in their groups.
    void moveTopLevelRows(const QList<QTreeWidgetItem *> &rows, int before);
    // Where a drop at a viewport position puts the dragged rows: in front of the
    // returned top-level row; -1 where no drop is allowed (among a group's rows).
    int topLevelDropRow(const QPoint &position) const;

public slots:
    void updateSelectionToScene();
    void updateSelectionFromScene();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Shows or hides the clicked row's object, or every selected row's object when the
    // clicked row is selected.
    void toggleVisibility(MV_TreeItem *clicked);
    void toggleLock(MV_TreeItem *clicked);
    // Mirrors the scene's rebuilt selection when this is the scene's layers tree.
    void mirrorSceneSelection();
};
