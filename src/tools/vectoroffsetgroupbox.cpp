#include "tools/vectoroffsetgroupbox.h"

#include "widgets/mv_qlabel.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int MinimumOffset = -10;
constexpr int MaximumOffset = 20;

// Millimetres within the slider's range, to the micrometre, in the C locale as toFloat reads
// them. A number beyond the range may stand in the field while it is typed (as "2" of "25" or
// "-1" of "-1.5" does); Return or leaving the field brings it to the nearest end.
class OffsetValidator : public QDoubleValidator
{
public:
    explicit OffsetValidator(QObject *parent)
        : QDoubleValidator(MinimumOffset, MaximumOffset, 3, parent)
    {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
        setLocale(c);
    }

    void fixup(QString &input) const override
    {
        bool ok = false;
        const double value = locale().toDouble(input, &ok);
        if (ok && (value < MinimumOffset || value > MaximumOffset))
            input = QString::number(int(value < MinimumOffset ? MinimumOffset : MaximumOffset));
    }
};

// What the box's distance is read as: text that is no number gives 0, a number beyond the
// range its nearest end.
float boundedOffset(const QString &text)
{
    const float value = text.toFloat();
    if (std::isnan(value))
        return 0;
    return qBound(float(MinimumOffset), value, float(MaximumOffset));
}
} // namespace

VectorOffsetGroupBox::VectorOffsetGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void VectorOffsetGroupBox::buildUi()
{
    slider = new MV_QSlider("Vector Offset Value", "vectorOffsetSlider", {MinimumOffset, MaximumOffset, 1, 1}, 12,
                            10, 240, this, Qt::Horizontal, true);
    valueLabel = new MV_QLabel(this);
    valueLabel->setText("Offset value");
    valueLabel->setFixedWidth(100);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueEdit = new QLineEdit("1", this);
    valueEdit->setFixedSize(40, 20);
    valueEdit->setValidator(new OffsetValidator(valueEdit));

    squareRadio = new QRadioButton("Square Joint", this);
    roundRadio = new QRadioButton("Round Joint", this);
    miterRadio = new QRadioButton("Miter Joint", this);
    roundRadio->setChecked(true);
    joinGroup = new QButtonGroup(this);
    joinGroup->setExclusive(true);
    joinGroup->addButton(squareRadio, 0);
    joinGroup->addButton(roundRadio, 1);
    joinGroup->addButton(miterRadio, 2);

    auto makeButton = [this](const QString &tip, const QString &name, const QString &text,
                             const QString &hoverBackground) {
        auto *button = new MV_QToolButton(tip, name, QString(), QSize(140, 36), QSize(48, 48), this, true, true);
        button->setText(text);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 20;
        button->setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        button->applyNormalShadow(5);
        button->setStyleSheet(QStringLiteral("QToolButton{background:#6AD2F2; color:black;border:none;}"
                                             "QToolButton:hover{background:%1; color:black;}")
                                  .arg(hoverBackground));
        return button;
    };
    okBtn = makeButton("OK", "okBtn", "Ok", "#47DD68");
    cancelBtn = makeButton("Cancel", "cancelBtn", "Cancel", "#FE4921");

    auto *radios = new QHBoxLayout;
    radios->setSpacing(10);
    radios->setAlignment(Qt::AlignCenter);
    for (QRadioButton *radio : {squareRadio, roundRadio, miterRadio})
        radios->addWidget(radio);
    auto *values = new QHBoxLayout;
    values->setSpacing(20);
    values->setAlignment(Qt::AlignCenter);
    values->addWidget(valueLabel);
    values->addWidget(slider);
    values->addWidget(valueEdit);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(50);
    layout->addLayout(radios);
    layout->addSpacing(50);
    layout->addLayout(values);
    layout->addLayout(buttons);
    layout->addSpacing(50);

    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(vectorOffsetSliderFn(int)));
    connect(valueEdit, SIGNAL(editingFinished()), this, SLOT(vectorOffsetValueFn()));
}

float VectorOffsetGroupBox::offsetValue() const
{
    return boundedOffset(valueEdit->text());
}

int VectorOffsetGroupBox::joinType() const
{
    return joinGroup->checkedId();
}

void VectorOffsetGroupBox::vectorOffsetSliderFn(int currentValue)
{
    valueEdit->setText(QString::number(currentValue));
    emit updateOffsetSignal();
}

void VectorOffsetGroupBox::vectorOffsetValueFn()
{
    const float typed = valueEdit->text().toFloat();
    const float value = boundedOffset(valueEdit->text());
    if (value <= MinimumOffset || value >= MaximumOffset) {
        // At an end, or beyond it (brought back by the validator on Return, or set from
        // elsewhere): the slider goes to that end, and the field shows it, also when the slider
        // stands there already and does not move (then it writes nothing into the field).
        const int end = value < 0 ? MinimumOffset : MaximumOffset;
        if (slider->value() != end)
            slider->setValue(end);
        if (typed != value)
            valueEdit->setText(QString::number(end));
    }
    emit updateOffsetSignal();
}

void VectorOffsetGroupBox::closeEvent(QCloseEvent *event)
{
    emit closeRequested();
    QGroupBox::closeEvent(event);
}
