/*
 * Links the left panel's tab row to its page stack, creates the controllers of the utilities and
 * library pages, and writes position reports into the utilities page. A tab click reaches
 * updateLeftPanelWidget, which turns the button's place among the tabs into a page index. The
 * panel with its header and pages must be built before the constructor runs, because it reads them
 * through the main window at once.
 */
#include "leftpanel/leftpanelcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/librarypanelcontroller.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "leftpanel/utilitiespanelcontroller.h"
#include "widgets/mv_qpushbutton.h"

#include <QButtonGroup>
#include <QDebug>
#include <QLineEdit>

LeftPanelController::LeftPanelController(MainWindowController *parent)
    : QObject(parent)
    , mainWindowController(parent)
    , mainWindow(parent->mainWindow)
    , leftPanel(parent->mainWindow->centralWidget->leftPanel)
{
    // Created before the tab signal is connected, since the slot uses utilitiesPanelController
    // without a null check.
    utilitiesPanelController = new UtilitiesPanelController(this);
    libraryPanelController = new LibraryPanelController(this);
    connect(leftPanel->headerWidget->tabGroup, SIGNAL(buttonClicked(QAbstractButton *)), this,
            SLOT(updateLeftPanelWidget(QAbstractButton *)));
}

void LeftPanelController::updateLeftPanelWidget(QAbstractButton *button)
{
    HeaderWidget *header = leftPanel->headerWidget;
    // The list order must be the page order: the history tab has place 1 and opens page 1. An
    // unknown button gives -1 and leaves the page unchanged.
    const QList<QAbstractButton *> tabs{header->layersTabBtn, header->historyTabBtn,
                                        header->libraryTabBtn, header->utilitiesTabBtn};
    const int page = tabs.indexOf(button);
    if (page >= 0)
        leftPanel->stackedWidget->setCurrentIndex(page);
    // Leaving the utilities page (or staying on another page) throws the pattern previews away.
    if (button != header->utilitiesTabBtn) {
        utilitiesPanelController->discardLinearPatterns();
        utilitiesPanelController->discardCircularPatterns();
    }
}

void LeftPanelController::onXYPosReceived(QString x, QString y)
{
    qDebug() << "LeftPanelController::onXYPosReceived" << x << y;
    leftPanel->stackedWidget->utilitiesPage->currentPositionEdit->setText("x :" + x + "    , y :" + y);
}

void LeftPanelController::lastRunPosition(QString x, QString y)
{
    qDebug() << "LeftPanelController::onXYPosReceived" << x << y;
    leftPanel->stackedWidget->utilitiesPage->lastRunPositionEdit->setText("X :" + x + "    , Y : " + y);
}
