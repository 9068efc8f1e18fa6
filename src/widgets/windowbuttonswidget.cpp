/*
 * Lays out three coloured buttons in a row at the top right of the widget. The constructor calls
 * buildUi, which makes them through one lambda, so that they differ just in name, tip and colour.
 */
#include "widgets/windowbuttonswidget.h"

#include "widgets/dropshadow.h"
#include "widgets/mv_qpushbutton.h"

#include <QHBoxLayout>

WindowButtonsWidget::WindowButtonsWidget(QWidget *parent)
    : QWidget(parent)
{
    buildUi();
}

// Meant to run once, from the constructor: a second call would make three more buttons, and Qt
// refuses a second layout on a widget that has one.
void WindowButtonsWidget::buildUi()
{
    auto makeButton = [this](const QString &name, const QString &tip, const QString &sheet) {
        auto *button = new MV_QPushButton(tip, name, QString(), QSize(16, 16), QSize(16, 16), this,
                                          true, true, QString());
        button->setStyleSheet(sheet);
        button->normalBlurRadius = 1;
        button->hoverBlurRadius = 10;
        // Starts with the blur of normalBlurRadius, 1.
        applyDropShadow(button, 1, button->normalShadowColor, QPoint(0, 0));
        return button;
    };
    minimizeBtn = makeButton("minimizeBtn", "Minimize this window",
                             "QPushButton{background: #47DD68; border-radius: 8px;} ");
    maximizeBtn = makeButton("maximizeBtn", "Maximize this window",
                             "QPushButton{background: #EFAD4B; border-radius: 8px;} ");
    closeBtn = makeButton("closeBtn", "Close this window",
                          "QPushButton{background: #FE4921; border-radius: 8px;} ");

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(10, 10, 20, 0);
    layout->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(minimizeBtn);
    layout->addWidget(maximizeBtn);
    layout->addWidget(closeBtn);
}
