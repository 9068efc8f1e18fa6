#pragma once
#include <QMenu>

class MV_QAction;

// The "&Image" submenu of the main menu: the commands of the image tools.
class ImageMenu : public QMenu
{
    Q_OBJECT
public:
    ImageMenu(const QString &title, QWidget *parent);

    MV_QAction *imageAdjustmentsAction = nullptr;
    MV_QAction *imageInvertAction = nullptr;
    MV_QAction *imageCropAction = nullptr;
    MV_QAction *imageTrimAction = nullptr;
    MV_QAction *imageEraseAction = nullptr;
    MV_QAction *imageTraceAction = nullptr;
    MV_QAction *imageRestoreAction = nullptr;
    MV_QAction *imageDitheringAction = nullptr;
};
