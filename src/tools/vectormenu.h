#pragma once
#include <QMenu>

class MV_QAction;

// The "&Vector" submenu of the main menu: the commands of the vector tools.
class VectorMenu : public QMenu
{
    Q_OBJECT
public:
    VectorMenu(const QString &title, QWidget *parent);

    MV_QAction *sketchFillAndStrokeAction = nullptr;
    MV_QAction *vectorUniteAction = nullptr;
    MV_QAction *vectorSubtractAction = nullptr;
    MV_QAction *vectorIntersectAction = nullptr;
    MV_QAction *vectorExcludeAction = nullptr;
    MV_QAction *vectorBoundaryAction = nullptr;
    MV_QAction *vectorSimplifyAction = nullptr;
    MV_QAction *vectorOffsetAction = nullptr;
    MV_QAction *vectorNestingAction = nullptr;
    MV_QAction *vectorRestoreAction = nullptr;
};
