/*
 * Lets tests share one window by clearing what an earlier test left in it. resetDocument() empties
 * the current scene and its undo history, then calls resetTextTools(), which can also be used
 * alone. The controls are reset with their signals blocked, so nothing connected to them reacts as
 * if a user had changed a setting.
 */
#pragma once
// One main window for all tests of a class; each test starts from an empty current document and
// text tools in their start-up state (a new document per test would cost far more).
#include "../controller/tst_controllerfixture.h"
#include "model/itemtypes.h"
#include "model/mv_plotobject.h"
#include "tools/toppanel.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalBlocker>
#include <QUndoStack>

class ToolsFixture : public ControllerFixture
{
public:
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    TextToolsTopFrame *textTools() const
    {
        return window->centralWidget->topPanel->stackedToolsWidget->textToolsTopFrame;
    }

    void resetDocument()
    {
        MV_QGraphicsScene *s = scene();
        s->clearSelection();
        // Cleared before the objects are deleted, so that no command outlives an object it may
        // refer to.
        s->undoStack->clear();
        QList<MV_PlotObject *> objects;
        for (QGraphicsItem *item : s->items()) {
            const int type = item->type();
            // Top-level objects only: deleting a group deletes its children, and listing those too
            // would delete them twice. The type check also makes the cast below valid.
            if (!item->parentItem() && (type == ItemType::Image || type == ItemType::Drawing
                                        || type == ItemType::Text || type == ItemType::Group))
                objects << static_cast<MV_PlotObject *>(item);
        }
        s->removePlotObjects(objects);
        qDeleteAll(objects);
        resetTextTools();
    }

    void resetTextTools()
    {
        TextToolsTopFrame *f = textTools();
        for (QButtonGroup *group : {f->caseButtonGroup, f->alignButtonGroup}) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted while the buttons are cleared.
            group->setExclusive(false);
            for (QAbstractButton *b : group->buttons()) {
                const QSignalBlocker quiet(b);
                b->setChecked(false);
            }
            group->setExclusive(true);
        }
        for (MV_QToolButton *b : {f->boldBtn, f->italicBtn, f->underlineBtn, f->strikeOutBtn, f->overlineBtn,
                                  f->superScriptBtn, f->subScriptBtn, f->textToImageBtn, f->textToVectorBtn}) {
            const QSignalBlocker quiet(b);
            b->setChecked(false);
        }
        for (MV_QComboBox *c : {f->fontSizeCombo, f->letterSpacingCombo, f->wordSpacingCombo}) {
            const QSignalBlocker quiet(c);
            c->setCurrentIndex(0);
        }
    }
};
