#include "machinepanel/joglasercontrollers.h"

#include "machinepanel/machinewidget.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"

#include <QDebug>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QtMath>

namespace {

// The button's normal picture becomes the icon, so hovering shows it too.
void setNormalIcon(MV_QPushButton *button, const QIcon *icon)
{
    if (!icon)
        return;
    delete button->normalIcon;
    button->normalIcon = new QIcon(*icon);
    button->setIcon(*icon);
}

} // namespace

MotorControlController::MotorControlController(MachinePanelController *panel, MotorControlGroupBox *box,
                                               QObject *parent)
    : QObject(parent)
    , machinePanelController(panel)
    , motorControlGroupBox(box)
    , currentAxisButton(box->xBtn)
    , currentDistanceButton(box->tenBtn)
    , jogDistance(QStringLiteral("10"))
{
    connect(box->setSpeedBtn, &QAbstractButton::clicked, this, &MotorControlController::setJoyStickSpeedFn);
    for (QAbstractButton *axis : {box->xBtn, box->yBtn, box->zBtn})
        connect(axis, &QAbstractButton::clicked, this, &MotorControlController::xyzSelectionSlot);
    connect(box->minusBtn, &QAbstractButton::clicked, this, &MotorControlController::moveXYZSlot);
    connect(box->plusBtn, &QAbstractButton::clicked, this, &MotorControlController::moveXYZSlot);
    for (QAbstractButton *distance : {box->oneBtn, box->tenBtn, box->hunBtn})
        connect(distance, &QAbstractButton::clicked, this, &MotorControlController::distanceSelectionSlot);
    for (QLineEdit *field : {box->xValueEdit, box->yValueEdit, box->zValueEdit})
        connect(field, &QLineEdit::returnPressed, this, &MotorControlController::xyzValueEditSlot);
}

int MotorControlController::travelSpeed() const
{
    // Text that is no whole number gives 0.
    return motorControlGroupBox->travelSpeedCombo->currentText().toInt(nullptr, 10);
}

void MotorControlController::setJoyStickSpeedFn()
{
    emit setSpeed(travelSpeed());
}

void MotorControlController::showDistanceInFields()
{
    MotorControlGroupBox *box = motorControlGroupBox;
    const QPair<QAbstractButton *, QLineEdit *> axes[] = {
        {box->xBtn, box->xValueEdit}, {box->yBtn, box->yValueEdit}, {box->zBtn, box->zValueEdit}};
    for (const auto &axis : axes)
        axis.second->setText(axis.first->isChecked() ? jogDistance : QStringLiteral("0"));
}

void MotorControlController::xyzSelectionSlot(bool checked)
{
    if (!checked)
        return;
    auto *axis = qobject_cast<QAbstractButton *>(sender());
    if (!axis)
        return;
    MotorControlGroupBox *box = motorControlGroupBox;
    currentAxisButton = axis;
    for (QAbstractButton *button : {box->xBtn, box->yBtn, box->zBtn})
        button->setChecked(button == axis);
    const bool xAxis = axis == box->xBtn;
    setNormalIcon(box->minusBtn, xAxis ? box->leftIcon : box->upIcon);
    setNormalIcon(box->plusBtn, xAxis ? box->rightIcon : box->downIcon);
    showDistanceInFields();
    box->xValueEdit->setEnabled(axis == box->xBtn);
    box->yValueEdit->setEnabled(axis == box->yBtn);
    box->zValueEdit->setEnabled(axis == box->zBtn);
}

void MotorControlController::distanceSelectionSlot(bool checked)
{
    if (!checked)
        return;
    auto *distance = qobject_cast<QAbstractButton *>(sender());
    if (!distance)
        return;
    MotorControlGroupBox *box = motorControlGroupBox;
    currentDistanceButton = distance;
    if (distance == box->oneBtn)
        jogDistance = QStringLiteral("1");
    else if (distance == box->tenBtn)
        jogDistance = QStringLiteral("10");
    else if (distance == box->hunBtn)
        jogDistance = QStringLiteral("100");
    for (QAbstractButton *button : {box->oneBtn, box->tenBtn, box->hunBtn})
        button->setChecked(button == currentDistanceButton);
    showDistanceInFields();
}

void MotorControlController::xyzValueEditSlot()
{
    auto *field = qobject_cast<QLineEdit *>(sender());
    if (!field)
        return;
    MotorControlGroupBox *box = motorControlGroupBox;
    jogDistance = field->text();
    box->oneBtn->setChecked(jogDistance == QLatin1String("1"));
    box->tenBtn->setChecked(jogDistance == QLatin1String("10"));
    box->hunBtn->setChecked(jogDistance == QLatin1String("100"));
}

void MotorControlController::moveXYZSlot()
{
    MotorControlGroupBox *box = motorControlGroupBox;
    const double sign = sender() == box->minusBtn ? -1.0 : 1.0;
    // Adding 0.0 turns a negative zero into zero, so an axis not moved is written "0.00".
    auto distance = [sign](const QLineEdit *field) { return sign * field->text().toDouble() + 0.0; };
    if (currentAxisButton == box->zBtn)
        emit moveZ(distance(box->zValueEdit));
    else
        emit moveXY(QPointF(distance(box->xValueEdit), distance(box->yValueEdit)), travelSpeed());
}

LaserControlController::LaserControlController(MachinePanelController *panel, LaserControlGroupBox *box,
                                               QObject *parent)
    : QObject(parent)
    , machinePanelController(panel)
    , laserControlGroupBox(box)
{
    connect(box->laserSwitchCB, &QCheckBox::stateChanged, this, &LaserControlController::powerSend);
    connect(box->laserSlider, &QSlider::valueChanged, this, &LaserControlController::intensitySliderFn);
    connect(box->powerValueEdit, &QLineEdit::textChanged, this, &LaserControlController::intensityValueFn);
}

int LaserControlController::powerFromText(const QString &text)
{
    bool ok = false;
    QString number = text.trimmed();
    // A decimal point just typed: the number before it counts until the next digit comes.
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    const double value = QLocale::c().toDouble(number, &ok);
    if (!ok || !qIsFinite(value))
        return 0;
    return qBound(0, qRound(value), 100);
}

void LaserControlController::powerSend(int checkedState)
{
    qDebug() << "powerSend\n";
    emit powerChange(checkedState == Qt::Checked ? laserControlGroupBox->laserSlider->value() : 0);
}

void LaserControlController::intensitySliderFn(int currentValue)
{
    qDebug() << "LaserControlController::intensitySliderFn-->  SIGNAL valueChanged";
    laserControlGroupBox->powerValueEdit->setText(QString::number(currentValue));
    if (laserControlGroupBox->laserSwitchCB->checkState() == Qt::Checked)
        emit powerChange(currentValue);
}

void LaserControlController::intensityValueFn(const QString &currentText)
{
    qDebug() << "LaserControlController::intensityValueFn--> SIGNAL textChanged ";
    laserControlGroupBox->laserSlider->setValue(powerFromText(currentText));
}
