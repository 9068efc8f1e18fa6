/*
 * Builds the row of run buttons laid over the canvas. buildUi creates six buttons through one
 * helper and must run before a button pointer is used, as they start out null. The class sets up
 * looks only and connects no clicks.
 */
#include "machinepanel/graphics_machinerunwidget.h"

#include "widgets/mv_qtoolbutton.h"

#include <QHBoxLayout>

Graphics_MachineRunWidget::Graphics_MachineRunWidget(QWidget *parent)
    : QGroupBox(parent)
{
}

void Graphics_MachineRunWidget::buildUi()
{
    const QSize size(46, 46);
    auto make = [this, size](const QString &name, const QString &icon) {
        return new MV_QToolButton(QString(), name, icon, size, size, this, true, true);
    };
    boxBtn = make("boxBtn", ":graphicsWidgets_dark/machineFrameIcon.png");
    runBtn = make("runBtn", ":graphicsWidgets_dark/machineRunIcon.png");
    sendToHW = make("sendToHW", ":graphicsWidgets_dark/machineSendHWIcon.png");
    // These three are built but never shown; their pictures are deliberately absent.
    resumeBtn = make("resumeBtn", ":run_b.png");
    pauseBtn = make("pauseBtn", ":pause_b.png");
    stopBtn = make("stopBtn", ":stop_b.png");

    // The blur of 4 at rest is applied at once, while the 8 for hovering is only stored in the
    // button.
    for (MV_QToolButton *button : {boxBtn, runBtn, sendToHW}) {
        button->setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        button->normalBlurRadius = 4;
        button->hoverBlurRadius = 8;
        button->applyNormalShadow(4);
    }
    // Checkable, so the button keeps an on or off state between clicks.
    sendToHW->setCheckable(true);
    resumeBtn->hide();

    auto *layout = new QHBoxLayout();
    for (MV_QToolButton *button : {boxBtn, runBtn, sendToHW, resumeBtn, pauseBtn, stopBtn})
        layout->addWidget(button);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->setSpacing(10);
    setLayout(layout);
}
