/*
 * Builds a bar 36 pixels high with a title at the left and a toggle button at the right. The
 * constructor does all the work: the one sheet set on the box also styles the label and the button
 * inside it through its QLabel and QPushButton rules. The label must exist and be polished before
 * it is measured, so the steps keep this order.
 */
#include "widgets/titlegroupbox.h"

#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"

#include <QHBoxLayout>

TitleGroupBox::TitleGroupBox(const QString &title, QWidget *parent)
    : QGroupBox(parent)
{
    setStyleSheet("QGroupBox{background:#6D6D6D;height:20px;border-radius:5px;}"
                  "QLabel{background:transparent;color:rgb(0,0,0);font:normal bold 10pt 'Arial';}"
                  "QPushButton{background: transparent;border:none; }QPushButton:on{background:#F0F1F2; }");
    titleLabel = new MV_QLabel(this);
    titleLabel->setText(title);
    // At least 100 pixels, and never narrower than the title in the bar's font.
    titleLabel->ensurePolished();
    // A hint of 60 pixels gives a width of 100, a hint of 140 gives 140.
    titleLabel->setFixedWidth(qMax(100, titleLabel->sizeHint().width()));
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hideBtn = new MV_ToggleButton("Hide", "hideBtn", ":graphicsWidgets_dark/expandedPropertiesIcon.png",
                                  QString(), QSize(20, 20), QSize(18, 18), this, false, false, true,
                                  QString(), QString());
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(titleLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(20);
    layout->addWidget(hideBtn, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(10, 0, 10, 0);
    setFixedHeight(36);
}
