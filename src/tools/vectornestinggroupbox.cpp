/*
 * Lays out the box that asks for the nesting sheet's size, with Ok and Cancel. The constructor
 * makes no children, so buildUi() must run once before the edits or buttons are used.
 * VectorPanelController connects the buttons and reads the width and height as text when Ok is
 * clicked.
 */
#include "tools/vectornestinggroupbox.h"

#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

VectorNestingGroupBox::VectorNestingGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void VectorNestingGroupBox::buildUi()
{
    auto *labels = new QVBoxLayout;
    // Labels and fields stand in two separate columns, so the order here must match that of the
    // fields below or a label would face the wrong field.
    for (const QString &text : {QStringLiteral("Nesting Width"), QStringLiteral("Nesting Height"),
                                QStringLiteral("Spacing")}) {
        auto *label = new MV_QLabel(this);
        label->setText(text);
        label->setFixedWidth(100);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Taken after setText(), as the hint depends on the text; this width replaces the one set
        // above.
        label->setFixedWidth(label->sizeHint().width());
        labels->addWidget(label);
    }
    // performNesting() reads width and height as whole numbers: "300" gives 300, but "12.5" gives
    // 0, and then only the sheet's outline is drawn.
    widthEdit = new QLineEdit(QStringLiteral("300"), this);
    heightEdit = new QLineEdit(QStringLiteral("100"), this);
    spacingEdit = new QLineEdit(QStringLiteral("10"), this);
    auto *fields = new QVBoxLayout;
    for (QLineEdit *field : {widthEdit, heightEdit, spacingEdit})
        fields->addWidget(field);
    auto *entries = new QHBoxLayout;
    entries->setSpacing(10);
    entries->addLayout(labels);
    entries->addSpacing(10);
    entries->addLayout(fields);

    auto makeButton = [this](const QString &tip, const QString &name, const QString &text) {
        auto *button = new MV_QToolButton(tip, name, QString(), QSize(100, 36), QSize(48, 48), this, true, true);
        button->setText(text);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 20;
        button->setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        button->applyNormalShadow(5);
        return button;
    };
    okBtn = makeButton(QStringLiteral("OK"), QStringLiteral("okBtn"), QStringLiteral("Ok"));
    cancelBtn = makeButton(QStringLiteral("Cancel"), QStringLiteral("cancelBtn"), QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);

    // Becomes the box's own layout and takes over the nested ones, which were made without a
    // parent.
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->addLayout(entries);
    layout->addSpacing(30);
    layout->addLayout(buttons);
}

void VectorNestingGroupBox::closeEvent(QCloseEvent *event)
{
    // The receiver triggers the nesting action, which unchecks it. Were it left checked, the next
    // click on the tool would uncheck it instead of opening the box.
    emit closeRequested();
    QGroupBox::closeEvent(event);
}
