#pragma once
// A canvas view with a scene of its own. Documents use plain MV_QGraphicsView objects
// given the document's scene; this class is kept for a stand-alone canvas.
#include "canvas/mv_qgraphicsview.h"

class Graphics_SelectionUtilitiesWidget;
class Graphics_ViewUtilitiesWidget;
class MV_QGraphicsScene;
class MV_QLabel;
class MV_QPushButton;

class DocumentView : public MV_QGraphicsView
{
    Q_OBJECT
public:
    DocumentView(const QString &text, QWidget *parent = nullptr);
    ~DocumentView() override;

    QString text;
    QString documentName;
    MV_QGraphicsScene *documentScene = nullptr;
    Graphics_ViewUtilitiesWidget *viewUtilitiesWidget = nullptr;
    Graphics_SelectionUtilitiesWidget *selectionUtilitiesWidget = nullptr;
    MV_QLabel *warningLabel = nullptr;
    MV_QPushButton *editFinishedBtn = nullptr;

    // Overlay builders over the view.
    void createViewUtilities();
    void createSelectionUtilities();
    void createWarningLabel();
    void createEditFinishedButton();
};
