/*
 * Builds the tabbed document area and the control panels that float over it. The CentralWindow
 * constructor sets up the tab bar, then createOverlayWidgets() creates the panels, sets their
 * first state, wires their toggles and places them in a grid laid over the tab widget itself.
 * Panels with a buildUi() are made in two steps, and their button pointers may be used only after
 * that call. The settings and machine panels exclude each other through their buttons' toggled
 * signals, so those connections are part of the logic.
 */
#include "canvas/centralwindow.h"

#include "canvas/graphics_selectionutilitieswidget.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinewidget.h"
#include "settings/settingsscrollarea.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Shadow of the run panel: dark grey at alpha 180 of 255, about 70 percent opaque.
const QColor restingShadow(63, 63, 63, 180);
}

// Creates no buttons; buildUi() must run once before setVisibleAllButtons() or any use of the
// button pointers.
Graphics_ViewUtilitiesWidget::Graphics_ViewUtilitiesWidget(QWidget *parent)
    : QGroupBox(parent)
{
}

void Graphics_ViewUtilitiesWidget::buildUi()
{
    const QSize size(24, 24), icon(20, 20);
    showAllBtn = new MV_ToggleButton("Show / Hide utilities", "showAllBtn",
                                     ":graphicsWidgets_dark/showViewOptionsIcon.png",
                                     ":graphicsWidgets_dark/hideViewOptionsIcon.png", size, icon, this,
                                     false, false, true, QString(), QString());
    zoomToFitBtn = new MV_QToolButton("Zoom All", "zoomToFitBtn",
                                      ":graphicsWidgets_dark/zoomAllIcon.png", size, icon, this, true,
                                      true);
    zoomToSelectionBtn = new MV_QToolButton("Zoom to Selected Items", "zoomToSelectionBtn",
                                            ":graphicsWidgets_dark/zoomSelectionIcon.png", size, icon,
                                            this, true, true);
    zoomToAreaBtn = new MV_QToolButton("Zoom to Area", "zoomToAreaBtn",
                                       ":graphicsWidgets_dark/zoomWindowIcon.png", size, icon, this,
                                       true, true);
    // The casts give the braced list a single element type, which the loop needs because the
    // buttons are of different classes.
    for (QWidget *button : {static_cast<QWidget *>(showAllBtn), static_cast<QWidget *>(zoomToFitBtn),
                            static_cast<QWidget *>(zoomToSelectionBtn), static_cast<QWidget *>(zoomToAreaBtn)})
        button->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(showAllBtn);
    layout->addWidget(zoomToFitBtn);
    layout->addWidget(zoomToSelectionBtn);
    layout->addWidget(zoomToAreaBtn);
    layout->setAlignment(Qt::AlignLeft);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 2, 6, 2);
}

// Leaves showAllBtn alone, so the user can still bring the others back. CentralWindow connects
// this by its name in a string, so a rename compiles but fails to connect at run time.
void Graphics_ViewUtilitiesWidget::setVisibleAllButtons(bool visible)
{
    zoomToFitBtn->setVisible(visible);
    zoomToSelectionBtn->setVisible(visible);
    zoomToAreaBtn->setVisible(visible);
}

Graphics_SettingsAndMachineWidget::Graphics_SettingsAndMachineWidget(QWidget *parent)
    : QWidget(parent)
{
}

// Builds two checkable buttons in a row with their panels above them. The buttons start unchecked
// and the panels hidden, so the two agree before the first toggle. The signals are not connected
// here but by CentralWindow, after this call returns.
void Graphics_SettingsAndMachineWidget::buildUi()
{
    auto makeToggle = [this](const QString &text, const QString &name) {
        auto *button = new MV_QToolButton(text, name, QString(), QSize(72, 24), QSize(72, 24), this,
                                          true, true);
        button->setAttribute(Qt::WA_TranslucentBackground);
        button->setText(text);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 12;
        button->applyNormalShadow(5);
        // Without this the button would emit no toggled signal and the sheet's QToolButton:on rule
        // would not apply.
        button->setCheckable(true);
        return button;
    };
    settingsBtn = makeToggle("Settings", "settingsBtn");
    machineBtn = makeToggle("Machine", "machineBtn");
    const QString sheet =
        "QToolButton{background: #454748; border-radius: 8px; color: #F2F2F2; text-align:center; "
        "padding:3px; padding-top:1px; font-size: 8pt;}"
        "QToolButton:on{background: #FFFFFF; color: #47516A; font-family: Arial; font-style: normal; "
        "font-weight: 600; padding-left: 5px; padding-right: 5px;}";
    settingsBtn->setStyleSheet(sheet);
    machineBtn->setStyleSheet(sheet);

    settingsScrollArea = new SettingsScrollArea(this);
    machineWidget = new MachineWidget(this);
    // Limits how far the settings can push up over the drawing area; longer content is left to the
    // scroll area.
    settingsScrollArea->setMaximumHeight(400);
    settingsScrollArea->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    settingsScrollArea->hide();
    machineWidget->hide();

    auto *buttonRow = new QHBoxLayout();
    buttonRow->addWidget(settingsBtn);
    buttonRow->addWidget(machineBtn);
    buttonRow->setAlignment(Qt::AlignRight);
    buttonRow->setSpacing(10);
    // Both panels sit in the same column, but a hidden widget takes up no room in a layout, so the
    // open one rests directly above the buttons.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settingsScrollArea);
    layout->addWidget(machineWidget);
    layout->addSpacing(10);
    layout->addLayout(buttonRow);
    layout->setContentsMargins(10, 10, 10, 10);
}

// Unchecking the other button is what closes the other panel: its toggled(false) signal runs
// onMachineToggled(false) at once, which hides the machine panel before the settings appear. The
// chain ends there, because a call with false touches no button. Clicking the checked button again
// closes its own panel, so both may be closed.
void Graphics_SettingsAndMachineWidget::onSettingsToggled(bool checked)
{
    if (checked)
        machineBtn->setChecked(false);
    settingsScrollArea->setVisible(checked);
}

// Mirror image of onSettingsToggled(): with the settings open, checking Machine first unchecks
// Settings, which hides the scroll area, and then shows the machine panel.
void Graphics_SettingsAndMachineWidget::onMachineToggled(bool checked)
{
    if (checked)
        settingsBtn->setChecked(false);
    machineWidget->setVisible(checked);
}

// A bare container: CentralWindow creates the label and the bar and assigns them to its members,
// so both are unusable until createOverlayWidgets() has run.
ProgressBarWidget::ProgressBarWidget(QWidget *parent)
    : QGroupBox(parent)
{
}

// The order of the rules matters. Selected, unselected and hover rules are equally specific, so
// the last match wins, and a hovered tab turns grey whether it is selected or not.
QString CentralWindow::darkTabStyleSheet()
{
    return QStringLiteral(
            "QTabWidget::pane{background: rgb(21,26,28); margin: 0px; padding: 0px; color: #ffffff;}"
            "QTabBar::tab{margin: 0px; color: rgba(255,255,255,255); background: rgb(78,78,78); "
            "min-width: 120px; height: 20px;}"
            "QTabBar::tab:selected{margin-top: 0px; color: rgba(255,255,255,255); "
            "background: rgb(78,78,78); border: 1px solid rgba(1, 50, 67,10);}"
            "QTabBar::tab:!selected{margin-top: 0px; color: rgba(255,255,255,255); "
            "background: rgb(78,78,78); border: 0px solid rgba(1, 50, 67,10);}"
            "QTabBar::tab:pressed{margin-top: 0px; color: rgb(39, 153, 33); background: rgb(78,78,78);}"
            "QTabBar::tab:hover{margin-top: 0px; color: rgba(255,255,255,255); background: grey;}"
            "QTabBar::close-button{image: url(:/graphicsWidgets_dark/closeIcon.svg); width: 10px; "
            "height: 10px;}"
            "QTabBar::close-button:hover{background: #FCE9BA;}");
}

CentralWindow::CentralWindow(QWidget *parent)
    : QTabWidget(parent)
{
    tabBar()->setObjectName("DocumentTabBar");
    setObjectName("documentTabWidget");
    setTabPosition(QTabWidget::South);
    // Adds the close buttons only. Qt answers a click with tabCloseRequested and leaves the tab in
    // place until a receiver removes it.
    setTabsClosable(true);

    addDocBtn = new MV_QToolButton(QString(), "addDocBtn", QString(), QSize(30, 10), QSize(30, 10),
                                   this, true, true);
    addDocBtn->setAttribute(Qt::WA_TranslucentBackground);
    addDocBtn->setText("+");
    // The bottom left corner goes with the South tab position and puts the button at the start of
    // the tab row.
    setCornerWidget(addDocBtn, Qt::BottomLeftCorner);
    addDocBtn->setStyleSheet("QToolButton{margin:0; min-width:30px; min-height:20px;"
                             "background-color:#151A1C;border:0px solid #E6FFF8; color: #F2F2F2}"
                             "QToolButton:hover{background:grey;}");

    createOverlayWidgets();

    // A sheet set here also reaches the child widgets, overlays included; its selectors name only
    // QTabWidget and QTabBar, so the panels keep their own look.
    setStyleSheet(darkTabStyleSheet());
}

// Makes every panel a child of the tab widget rather than of a page, so one set serves all
// document tabs. QTabWidget has created its page stack by now, and later siblings lie above
// earlier ones, so the panels appear over the pages. Call it once, from the constructor.
void CentralWindow::createOverlayWidgets()
{
    viewUtilitiesWidget = new Graphics_ViewUtilitiesWidget(this);
    viewUtilitiesWidget->buildUi();
    // The connection to setVisibleAllButtons() is made further down, so this check does not reach
    // it; the next three calls bring the buttons into line with the checked state by hand.
    viewUtilitiesWidget->showAllBtn->setChecked(true);
    viewUtilitiesWidget->zoomToFitBtn->setVisible(true);
    viewUtilitiesWidget->zoomToSelectionBtn->setVisible(true);
    viewUtilitiesWidget->zoomToAreaBtn->setVisible(true);
    connect(viewUtilitiesWidget->showAllBtn, SIGNAL(toggled(bool)), viewUtilitiesWidget,
            SLOT(setVisibleAllButtons(bool)));

    pathPlanningWidget = new Graphics_PathPlanningWidget(this);
    pathPlanningWidget->buildUi();
    pathPlanningWidget->prepareBtn->show();

    machineRunWidget = new Graphics_MachineRunWidget(this);
    machineRunWidget->buildUi();
    machineRunWidget->boxBtn->setVisible(true);
    machineRunWidget->runBtn->setVisible(true);
    machineRunWidget->sendToHW->setVisible(true);
    // Pause and Stop start hidden while Run is shown, the state of a machine with no job under
    // way.
    machineRunWidget->pauseBtn->setVisible(false);
    machineRunWidget->stopBtn->setVisible(false);
    machineRunWidget->setStyleSheet(
        QStringLiteral("Graphics_MachineRunWidget{background: #1c1c1c;border:none; "
                       "border-image:url(:/graphicsWidgets_dark/runFrameBorder.png) ; "
                       "border-radius:4px;margin-bottom:10px;}")
        + QStringLiteral("QToolButton{background: #1c1c1c; border: none; border-radius: 6px}"));
    applyDropShadow(machineRunWidget, 4, restingShadow, QPoint(0, 0));
    machineRunWidget->machineConnected = false;

    settingsAndMachineWidget = new Graphics_SettingsAndMachineWidget(this);
    settingsAndMachineWidget->buildUi();
    // Passing the widget as context ends the connection when it is destroyed, so the captured
    // pointer is not used afterwards. The same goes for the machine button below.
    connect(settingsAndMachineWidget->settingsBtn, &QToolButton::toggled, settingsAndMachineWidget,
            [w = settingsAndMachineWidget](bool checked) { w->onSettingsToggled(checked); });
    connect(settingsAndMachineWidget->machineBtn, &QToolButton::toggled, settingsAndMachineWidget,
            [w = settingsAndMachineWidget](bool checked) { w->onMachineToggled(checked); });

    progressBarWidget = new ProgressBarWidget(this);
    progressBarWidget->progressLabel = new QLabel("Progress", progressBarWidget);
    progressBarWidget->progressLabel->setAlignment(Qt::AlignCenter);
    progressBarWidget->progressLabel->setFixedWidth(100);
    progressBarWidget->progressBar = new QProgressBar(progressBarWidget);
    // Progress is given in percent, from 0 to 100.
    progressBarWidget->progressBar->setRange(0, 100);
    progressBarWidget->progressBar->setValue(0);
    progressBarWidget->progressBar->setFixedHeight(20);
    progressBarWidget->progressBar->setMinimumWidth(100);
    progressBarWidget->progressBar->setMaximumWidth(200);
    auto *progressLayout = new QHBoxLayout(progressBarWidget);
    progressLayout->addWidget(progressBarWidget->progressLabel, 0, Qt::AlignVCenter);
    progressLayout->addWidget(progressBarWidget->progressBar, 0, Qt::AlignVCenter);
    progressLayout->setAlignment(Qt::AlignCenter);
    progressLayout->setContentsMargins(5, 0, 5, 0);
    progressLayout->setSpacing(10);
    progressBarWidget->setStyleSheet(
        "ProgressBarWidget{background: #1c1c1c;border:none; "
        "border-image:url(:/graphicsWidgets_dark/runFrameBorder.png) ; border-radius:4px;"
        "margin-bottom:10px;}"
        "QProgressBar{background: #C4C4C4; border: 0px solid #FFFFFF; border-radius: 4px; "
        "text-align: center; height: 10px;}"
        "QProgressBar::chunk{background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, "
        "stop: 0 #A3F9FF, stop: 1 #245D9F); border-radius: 4px;}");
    // Caps the bar below its own maximum of 200: of the 300 pixels, 10 go to the side margins, 100
    // to the label and 10 to the spacing, which leaves at most 180.
    progressBarWidget->setFixedSize(300, 40);

    selectionPropertyWidget = new MV_SelectionPropertyWidget(this);
    selectionPropertyWidget->setStyleSheet(
        "QWidget{ background:rgba(28,28,28,20);border-radius:10px;} "
        "QGroupBox:hover{background:rgba(47, 246, 180, 200);border:none;}");

    // Hidden at first because it shares a grid cell with the run panel.
    progressBarWidget->hide();

    // Pattern and distribute buttons for the selected objects, along the left edge.
    selectionUtilitiesWidget = new Graphics_SelectionUtilitiesWidget(this);
    selectionUtilitiesWidget->setStyleSheet(QStringLiteral("Graphics_SelectionUtilitiesWidget{background:transparent;"
                                                           "border:none;}"));

    // The grid manages just the widgets added to it; QTabWidget goes on placing its tab bar and
    // pages itself.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(40, 40, 30, 30);
    // Columns 0, 1 and 2 serve the left, centre and right. An alignment on each item keeps it at
    // its preferred size in its corner or edge instead of stretching it across the cell.
    grid->addWidget(viewUtilitiesWidget, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(selectionPropertyWidget, 0, 2, Qt::AlignTop | Qt::AlignRight);
    // The left edge's buttons span the whole height, so they take no height from the right-hand
    // column, where the selection box and the machine panel need all of it.
    grid->addWidget(selectionUtilitiesWidget, 0, 0, 3, 1, Qt::AlignVCenter | Qt::AlignLeft);
    grid->addWidget(pathPlanningWidget, 2, 0, Qt::AlignBottom | Qt::AlignLeft);
    grid->addWidget(machineRunWidget, 2, 1, Qt::AlignBottom | Qt::AlignHCenter);
    // Same cell as machineRunWidget. A grid lets items overlap, so code that shows one of the two
    // should hide the other.
    grid->addWidget(progressBarWidget, 2, 1, Qt::AlignBottom | Qt::AlignHCenter);
    // Anchored at the bottom, where this widget has its button row, so opening a panel extends it
    // upwards and the buttons stay under the pointer.
    grid->addWidget(settingsAndMachineWidget, 2, 2, Qt::AlignBottom | Qt::AlignRight);
}
