/*
 * Builds the overlay's column of three toggles and, beside it, the box where count, distance,
 * shift and flip of a linear pattern are entered for each axis. Both classes create their children
 * in buildUi(), called from their constructors, so the public pointers are set once construction
 * ends, and Qt's parent-child ownership deletes the widgets. Checking linearPatternBtn opens the
 * box and unchecking closes it, with the overlay resized each time. The entered values stay in the
 * edits as plain text.
 */
#include "canvas/graphics_selectionutilitieswidget.h"

#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Keeps the sizes and flags of the three toggles in one place, so that they differ only in tip,
// name and icon.
MV_ToggleButton *utilityButton(const QString &tip, const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new MV_ToggleButton(tip, name, icon, QString(), QSize(36, 36), QSize(34, 34), parent, false,
                                       false, true, QString(), QString());
    return button;
}

MV_QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new MV_QLabel(parent);
    label->setText(text);
    // At least 80 wide, and never narrower than its text.
    label->setMinimumWidth(80);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *patternEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedSize(60, 20);
    return edit;
}

} // namespace

LinearPatternGroupBox::LinearPatternGroupBox(QWidget *parent) : QGroupBox(parent)
{
    buildUi();
}

// Lays out a grid with the row names in column 0, the X fields in column 1 and the Y fields in
// column 2, and puts the OK and Cancel row beneath it.
void LinearPatternGroupBox::buildUi()
{
    auto *grid = new QGridLayout;
    grid->addWidget(centredLabel(QStringLiteral("X Axis"), this), 0, 1, Qt::AlignRight);
    grid->addWidget(centredLabel(QStringLiteral("Y Axis"), this), 0, 2, Qt::AlignRight);
    // The order here has to match the fixed row numbers used for the fields below. Row 0 holds the
    // axis titles, so entry r lands in grid row r + 1: "Shift" is entry 2 and goes to row 3,
    // beside xShiftEdit and yShiftEdit.
    const QStringList rows = {QStringLiteral("Count"), QStringLiteral("Distance"), QStringLiteral("Shift"),
                              QStringLiteral("Flip Alternative")};
    for (int r = 0; r < rows.size(); ++r)
        grid->addWidget(centredLabel(rows.at(r), this), r + 1, 0, Qt::AlignRight);

    xCountEdit = patternEdit(this);
    xDistanceEdit = patternEdit(this);
    xShiftEdit = patternEdit(this);
    yCountEdit = patternEdit(this);
    yDistanceEdit = patternEdit(this);
    yShiftEdit = patternEdit(this);
    xMirrorCB = new MV_QCheckBox(QStringLiteral("Flip alternate objects in X axis"), QStringLiteral("xMirrorCB"),
                                 QSize(32, 16), this, Qt::Unchecked, true);
    yMirrorCB = new MV_QCheckBox(QStringLiteral("Flip alternate objects in Y axis"), QStringLiteral("yMirrorCB"),
                                 QSize(32, 16), this, Qt::Unchecked, true);
    grid->addWidget(xCountEdit, 1, 1);
    grid->addWidget(xDistanceEdit, 2, 1);
    grid->addWidget(xShiftEdit, 3, 1);
    grid->addWidget(xMirrorCB, 4, 1, Qt::AlignCenter);
    grid->addWidget(yCountEdit, 1, 2);
    grid->addWidget(yDistanceEdit, 2, 2);
    grid->addWidget(yShiftEdit, 3, 2);
    grid->addWidget(yMirrorCB, 4, 2, Qt::AlignCenter);
    grid->setAlignment(Qt::AlignCenter);

    // Wide enough for the icon beside the text.
    okButton = new MV_QPushButton(QStringLiteral("Save Changes"), QStringLiteral("okButton"),
                                  QStringLiteral(":tick_blue.png"), QSize(70, 30), QSize(16, 16), this, true, true,
                                  QString());
    okButton->setText(QStringLiteral("OK"));
    cancelButton = new MV_QPushButton(QStringLiteral("Cancel Changes"), QStringLiteral("cancelButton"), QString(),
                                      QSize(70, 30), QSize(16, 16), this, true, true, QString());
    cancelButton->setText(QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    // Only this layout is installed on the widget. The grid and the button row are created without
    // a parent, and addLayout() hands them over to the column.
    auto *column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(buttons);
}

Graphics_SelectionUtilitiesWidget::Graphics_SelectionUtilitiesWidget(QWidget *parent) : QGroupBox(parent)
{
    buildUi();
    // The overlay is not on screen yet, so these calls only mark the buttons to appear together
    // with it.
    linearPatternBtn->show();
    circularPatternBtn->show();
    distributeBtn->show();
    // Has to come after buildUi(), which creates the button.
    connect(linearPatternBtn, SIGNAL(toggled(bool)), this, SLOT(onLinearPatternToggled(bool)));
}

void Graphics_SelectionUtilitiesWidget::buildUi()
{
    linearPatternBtn = utilityButton(QStringLiteral("Linear pattern selected items"),
                                     QStringLiteral("linearPatternBtn"), QStringLiteral(":material_blue.png"), this);
    circularPatternBtn = utilityButton(QStringLiteral("Circular pattern selected items"),
                                       QStringLiteral("circularPatternBtn"), QStringLiteral(":run_b.png"), this);
    distributeBtn = utilityButton(QStringLiteral("Distribute selected items"), QStringLiteral("distributeBtn"),
                                  QStringLiteral(":stop_b.png"), this);

    linearPatternGroupBox = new LinearPatternGroupBox(this);
    linearPatternGroupBox->setMinimumWidth(240);
    // A white card in both themes, so its texts are always dark.
    linearPatternGroupBox->setStyleSheet(
        QStringLiteral("*{background: rgba(255, 255, 255,255); margin:0px; color:#121212;}"
                       "QGroupBox{border-radius:6px;}QLineEdit{border:1px solid #9A9A9A;border-radius:3px;}"
                       "QPushButton{border:1px solid #C5C5C5;border-radius:6px;}"
                       "QPushButton:hover{background:#FFD596;}"));
    // Hidden explicitly, or it would appear with the overlay although linearPatternBtn has not
    // been checked.
    linearPatternGroupBox->hide();

    auto *grid = new QGridLayout(this);
    grid->addWidget(linearPatternBtn, 0, 0);
    grid->addWidget(circularPatternBtn, 1, 0);
    grid->addWidget(distributeBtn, 2, 0);
    // A span of -1 reaches to the grid's last row and column, so the box stands beside all three
    // buttons and its height is not forced into the first button's row.
    grid->addWidget(linearPatternGroupBox, 0, 1, -1, -1);
    grid->setAlignment(Qt::AlignLeft);
    grid->setVerticalSpacing(5);
}

// Resizes from the inside out: first the box to its contents, then the overlay around it. A hidden
// widget takes no room in a layout, so after unchecking the overlay's size hint is that of the
// button column alone.
void Graphics_SelectionUtilitiesWidget::onLinearPatternToggled(bool checked)
{
    qDebug() << "Graphics_SelectionUtilitiesWidget::onLinearPatternToggled" << checked;
    linearPatternGroupBox->setVisible(checked);
    linearPatternGroupBox->adjustSize();
    adjustSize();
}

// Acts on the toggles only. The parameter box keeps its state, which follows whether
// linearPatternBtn is checked.
void Graphics_SelectionUtilitiesWidget::setVisibleAllButtons(bool visible)
{
    linearPatternBtn->setVisible(visible);
    circularPatternBtn->setVisible(visible);
    distributeBtn->setVisible(visible);
}
