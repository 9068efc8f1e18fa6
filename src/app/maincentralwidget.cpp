/*
 * Builds the main window's layout: a tool strip of limited height on top, and below it a row with
 * the left panel beside the document area. The constructor does it all, so whoever holds the
 * widget finds its panels ready.
 */
#include "app/maincentralwidget.h"

#include "canvas/centralwindow.h"
#include "leftpanel/leftpanel.h"
#include "tools/toppanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

MainCentralWidget::MainCentralWidget(QWidget *parent)
    : QWidget(parent)
{
    buildUi();
}

void MainCentralWidget::buildUi()
{
    topFrame = new QFrame(this);
    topFrame->setFrameShape(QFrame::NoFrame);
    topFrame->setMaximumHeight(72);
    topPanel = new TopPanel(topFrame);
    auto *topLayout = new QHBoxLayout(topFrame);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(topPanel);

    bottomFrame = new QFrame(this);
    bottomFrame->setFrameShape(QFrame::NoFrame);
    bottomFrame->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    leftPanel = new LeftPanel(bottomFrame);
    centralWindow = new CentralWindow(bottomFrame);
    auto *bottomLayout = new QHBoxLayout(bottomFrame);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    // The stretch factors share the row's width 5 to 95, so of 2000 pixels about 100 go to the
    // left panel, unless its size limits ask otherwise.
    bottomLayout->addWidget(leftPanel, 5);
    bottomLayout->addWidget(centralWindow, 95);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topFrame);
    layout->addWidget(bottomFrame);
}
