#pragma once
// What the program reads and sets of Qt's private data, and nowhere else.
//
// A few of the program's hot paths (a group of hundreds of thousands of drawings moved, painted
// or sorted; the theme's style sheets) go past what Qt's public classes offer: they read or set
// members of QGraphicsItemPrivate, QGraphicsScenePrivate and QWidgetPrivate. These members are
// no interface: Qt may rename, move or drop them in any release. Each function below says what
// it relies on; all were written against Qt 5.15.8 (Debian 12's), whose private headers
// (qgraphicsitem_p.h, qgraphicsscene_p.h, qwidget_p.h) only this file's source includes. After
// a Qt update, this is the one place to check.
//
// All are for the GUI thread, like the items, scenes and widgets they touch.
#include <QList>
#include <QTransform>

class QGraphicsItem;
class QGraphicsScene;
class QString;
class QWidget;

namespace platform {

// ---- Graphics items: QGraphicsItemPrivate ----

// The item's child items in the list Qt holds them in (QGraphicsItemPrivate::children), without
// sorting them: QGraphicsItem::childItems() sorts them first, which goes through all of them.
const QList<QGraphicsItem *> &childItemsAsHeld(const QGraphicsItem *item);

// Swaps Qt's list of the item's child items (QGraphicsItemPrivate::children) with `items`, and
// nothing else: the children keep their parent, and Qt goes through the list it finds there
// whenever it goes through the item's children (painting, the scene's index, moves). A caller
// that takes the list away gives it back, in the same order, before the children change.
void swapChildItems(QGraphicsItem *item, QList<QGraphicsItem *> &items);

// Sorts the item's child items where Qt has them due for sorting (needSortChildren), as
// QGraphicsItem::childItems() would (QGraphicsItemPrivate::ensureSortedChildren). Where they lie
// in the order that sort gives already (qt_notclosestLeaf: by z value, then by siblingIndex, the
// order they joined in), they are only marked sorted, and marked in joining order
// (sequentialOrdering) where each one's siblingIndex is its place: the sort's pass over them, a
// stable sort of the whole list, is left out.
void sortChildItemsIfDue(QGraphicsItem *item);

// Whether an item above this one clips its children to its shape or holds them within it
// (QGraphicsItemPrivate::ancestorFlags has AncestorClipsChildren or AncestorContainsChildren).
bool heldWithinAncestor(const QGraphicsItem *item);

// The item's placing in its parent (QGraphicsItemPrivate::transformToParent): its transform,
// rotation, scale and position together, as QGraphicsItem::mapToParent places a path.
QTransform transformToParent(const QGraphicsItem *item);

// The place in the scene Qt last worked out for the item (QGraphicsItemPrivate::sceneTransform),
// and whether Qt has it due to be worked out again (dirtySceneTransform). Setting it due has Qt
// work it out, and tell the item's children to work out theirs, when it next looks at it.
QTransform keptSceneTransform(const QGraphicsItem *item);
bool sceneTransformDue(const QGraphicsItem *item);
void setSceneTransformDue(QGraphicsItem *item);

// Whether Qt has the item's children marked to be repainted with it at its next processing of
// the scene's changes (QGraphicsItemPrivate::dirtyChildren); clearing the mark clears also the
// mark that all of them are (allChildrenDirty), so that that processing leaves them out.
bool childrenRepaintDue(const QGraphicsItem *item);
void clearChildrenRepaintDue(QGraphicsItem *item);

// ---- Scenes: QGraphicsScenePrivate ----

// The scene's top-level items in the list Qt holds them in (QGraphicsScenePrivate::topLevelItems):
// the scene's public interface gives them only among all of its items.
const QList<QGraphicsItem *> &topLevelItemsAsHeld(const QGraphicsScene *scene);

// Whether the whole scene is due to be repainted (QGraphicsScenePrivate::updateAll): meanwhile Qt
// notes nothing about an item that changes, since the repaint covers it anyway.
bool sceneRepaintDue(const QGraphicsScene *scene);
void setSceneRepaintDue(QGraphicsScene *scene, bool due);

// ---- Widgets: QWidgetPrivate ----

// Gives a widget that has a style sheet of its own (QWidget::styleSheet() not empty) the text of
// another (QWidgetPrivate::extra->styleSheet), without what QWidget::setStyleSheet does with it:
// restyle the widget and every widget within it at once. The caller has the widgets restyled
// (polished anew) itself; until then they keep the rules they had.
void replaceStyleSheetText(QWidget *widget, const QString &sheet);

} // namespace platform
