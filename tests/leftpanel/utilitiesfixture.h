/*
 * Gives tests one live main window and short ways into it. The accessors walk down from the window
 * at each call, so scene() and undo() follow whichever scene is current at that moment instead of
 * holding an old pointer. The helpers build on them: they set a selection, find preview items,
 * compare rectangles and read back the undo texts.
 */
#pragma once
// The whole main window with the utilities page, its controller and the canvas's selection
// utilities overlay, in a scratch working folder.
#include "../controller/tst_controllerfixture.h"

#include "canvas/graphics_selectionutilitieswidget.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "leftpanel/utilitiespanelcontroller.h"
#include "model/mv_qgraphicsscene.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QGraphicsItem>
#include <QUndoStack>

class UtilitiesFixture : public ControllerFixture
{
public:
    // The base class is built first, so the window and its controllers exist by the time the
    // folder is set.
    UtilitiesFixture() { controller()->dataFolder = dir(); }

    LeftPanel *leftPanel() const { return window->centralWidget->leftPanel; }
    UtilitiesHeaderWidget *page() const { return leftPanel()->stackedWidget->utilitiesPage; }
    UtilitiesPanelController *controller() const
    {
        return window->controller->leftPanelController->utilitiesPanelController;
    }
    LinearGroupBox *linear() const { return page()->linearGroupBox; }
    CircularGroupBox *circular() const { return page()->circularGroupBox; }
    Graphics_SelectionUtilitiesWidget *overlay() const { return tabs()->selectionUtilitiesWidget; }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    QUndoStack *undo() const { return scene()->undoStack; }

    // The pattern preview items on the current scene (z 1000, outside the undo stack).
    QList<MV_PlotObject *> previewItems() const
    {
        QList<MV_PlotObject *> found;
        // Ascending order walks from the bottom of the stack to the top, so the result has a
        // stable order to index into.
        for (QGraphicsItem *item : scene()->items(Qt::AscendingOrder)) {
            // toGraphicsObject() gives null for plain items, and qobject_cast passes null through.
            auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject());
            // Children are skipped, so a preview made of nested objects counts once.
            if (object && !object->parentItem() && object->zValue() == 1000)
                found.append(object);
        }
        return found;
    }

    void select(const QList<MV_PlotObject *> &objects) const
    {
        // Clearing first keeps an earlier selection from mixing with the objects passed in.
        scene()->clearSelection();
        scene()->selectItems(objects);
    }

    static bool near(const QRectF &a, const QRectF &b)
    {
        // Absolute tolerance per edge: right edges of 10 and 10.0000005 match, 10 and 10.00001 do
        // not.
        const qreal e = 1e-6;
        return qAbs(a.left() - b.left()) < e && qAbs(a.top() - b.top()) < e && qAbs(a.right() - b.right()) < e
               && qAbs(a.bottom() - b.bottom()) < e;
    }

    // Undo texts from the first step to the current one.
    QStringList history() const
    {
        QStringList texts;
        // index() counts the applied steps, so undone ones are left out: three pushed and one
        // undone gives two texts.
        for (int i = 0; i < undo()->index(); ++i)
            texts << undo()->text(i);
        return texts;
    }
};
