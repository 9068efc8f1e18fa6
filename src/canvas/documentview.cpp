/*
 * Sets up a canvas view with a scene of its own: the constructor creates the scene, adds the
 * editing parts, attaches it and fits the view to it. The overlays are not part of that. Each
 * create method builds one as a child of the view and stores it in its pointer, which is null
 * until then.
 */
#include "canvas/documentview.h"

#include "canvas/centralwindow.h"
#include "canvas/editingparts.h"
#include "canvas/graphics_selectionutilitieswidget.h"
#include "model/mv_qgraphicsscene.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

DocumentView::DocumentView(const QString &text, QWidget *parent)
    : MV_QGraphicsView(parent), text(text), documentName(QStringLiteral("Untitled Plot"))
{
    // The view is the scene's parent because setScene() does not take ownership. The rectangle
    // runs from -2000 to 2000 on both axes, with the origin in its middle.
    documentScene = new MV_QGraphicsScene(QRectF(-2000, -2000, 4000, 4000), this);
    attachEditingParts(documentScene);
    setScene(documentScene);
    // zoomToFit() returns at once when the view has no scene, so it has to follow setScene().
    zoomToFit();
}

DocumentView::~DocumentView() = default;

void DocumentView::createViewUtilities()
{
    viewUtilitiesWidget = new Graphics_ViewUtilitiesWidget(this);
    viewUtilitiesWidget->buildUi();
    viewUtilitiesWidget->showAllBtn->setChecked(true);
    // The slot is private, so only a string-based connect reaches it from here. Connecting after
    // setChecked() keeps the initial check from running it through this connection.
    connect(viewUtilitiesWidget->showAllBtn, SIGNAL(toggled(bool)), viewUtilitiesWidget,
            SLOT(setVisibleAllButtons(bool)));
    connect(viewUtilitiesWidget->zoomToFitBtn, &QToolButton::pressed, this, &MV_QGraphicsView::zoomToFit);
    connect(viewUtilitiesWidget->zoomToSelectionBtn, &QToolButton::pressed, this,
            &MV_QGraphicsView::zoomToSelection);
    connect(viewUtilitiesWidget->zoomToAreaBtn, &QToolButton::pressed, this, &MV_QGraphicsView::zoomToArea);
}

void DocumentView::createSelectionUtilities()
{
    selectionUtilitiesWidget = new Graphics_SelectionUtilitiesWidget(this);
}

void DocumentView::createWarningLabel()
{
    warningLabel = new MV_QLabel(this);
    warningLabel->setText(QStringLiteral("Warning:: Out of Range"));
    warningLabel->setFixedWidth(200);
    warningLabel->setFixedHeight(38);
    warningLabel->setAlignment(Qt::AlignCenter);
    warningLabel->setStyleSheet(
        QStringLiteral("background-color: rgba(28, 28, 28,255);color:rgba(255, 255, 255, 255);"));
    // A child hidden explicitly stays hidden when the view itself is shown.
    warningLabel->hide();
}

void DocumentView::createEditFinishedButton()
{
    editFinishedBtn = new MV_QPushButton(QStringLiteral("Finish Changes"), QStringLiteral("graphics_EditFinishedBtn"),
                                         QString(), QSize(36, 36), QSize(), this, false, true, QString());
    editFinishedBtn->hide();
}
