/*
 * Fills the vector submenu with its actions and keeps each in a public member. Nothing is
 * connected here: VectorPanelController::performVectorAction() compares its sender with these
 * members to choose the operation, and TopPanelController binds tool buttons to them.
 */
#include "tools/vectormenu.h"

#include "widgets/mv_qaction.h"

VectorMenu::VectorMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    // Each call appends its action, so the order of the calls is the order in the menu. The icon
    // name is joined to a Qt resource prefix: "restoreIcon.png" becomes
    // ":topPanel_dark/restoreIcon.png".
    auto make = [this](const QString &text, const QString &tip, const QString &name,
                       const QString &icon, bool checkable) {
        auto *action = new MV_QAction(text, tip, name, QString(), this,
                                      QIcon(":topPanel_dark/" + icon), checkable);
        addAction(action);
        return action;
    };
    sketchFillAndStrokeAction = make("&Fill and Stroke", "Change fill and stroke properties",
                                     "sketchFillAndStrokeAction", "vectorFillStrokeIcon.png", true);
    vectorUniteAction = make("&Unite vectors", "Unite selected shapes", "vectorUniteAction",
                             "vectorUniteIcon.png", false);
    vectorSubtractAction = make("&Subtract vectors", "Subtract selected shapes", "vectorSubtractAction",
                                "vectorSubtractIcon.png", false);
    vectorIntersectAction = make("&Intersect vectors", "Intersect selected shapes",
                                 "vectorIntersectAction", "vectorIntersectIcon.png", false);
    vectorExcludeAction = make("&Exclude vectors", "Exclude the overlap of the selected shapes",
                               "vectorExcludeAction", "vectorExcludeIcon.png", false);
    vectorBoundaryAction = make("&Boundary vectors", "Create boundary of the selected shapes",
                                "vectorBoundaryAction", "vectorBoundaryIcon.png", false);
    vectorSimplifyAction = make("&Simplify vectors", "Simplify the selected shape",
                                "vectorSimplifyAction", "vectorSimplifyIcon.png", false);
    // Checkable because the checked state says whether the offset box is open:
    // performVectorAction() passes isChecked() to setOffsetBoxOpen(), and the box's Ok and Cancel
    // trigger the action again to uncheck it.
    vectorOffsetAction = make("&Offset vectors", "Create an offsetted shape", "vectorOffsetAction",
                              "vectorOffsetIcon.png", true);
    vectorNestingAction = make("&Nesting vectors", "Create an Nesting Box", "vectorNestingAction",
                               "vectorNestingIcon.png", true);
    // Puts back only the transform each object started with; its path stays as it is.
    vectorRestoreAction = make("&Restore vectors", "Restore the selected shapes to its original states",
                               "vectorRestoreAction", "restoreIcon.png", false);
}
