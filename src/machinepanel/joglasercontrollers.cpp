/*
 * Turns the jog and laser test controls of the machine panel into signals with checked values. In
 * the jog part the chosen axis and jogDistance are shared state: the selection slots write the
 * distance into the axis fields, and a move reads it back from those fields. In the laser part the
 * slider and the text field mirror each other, and the switch decides whether a change is sent.
 * Before a speed, a move or a switch change goes out, EditField::settleAll finishes fields still
 * being typed in; a jog value that is then no number or out of range sends nothing.
 */
#include "machinepanel/joglasercontrollers.h"

#include "machinepanel/machinewidget.h"
#include "model/laserranges.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/rangefield.h"

#include <QDebug>
#include <QIcon>
#include <QLineEdit>

// The box must already be built, since its buttons and fields are read and connected here. The
// buttons are wired by clicked, which a setChecked in code does not emit, so the selection slots
// can switch them without calling themselves.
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
    // The speed and the distances take only values the machine takes (the speed up to the
    // configuration's Machine Speed, a distance up to the work area's size).
    using laserranges::Field;
    RangeField::attach(box->travelSpeedCombo, EditField::Machine, [] { return laserranges::rangeOf(Field::JogSpeed); });
    const QPair<QLineEdit *, Field> distances[] = {
        {box->xValueEdit, Field::JogStepX}, {box->yValueEdit, Field::JogStepY}, {box->zValueEdit, Field::JogStepZ}};
    for (const auto &distance : distances) {
        // Copied and captured by value, so the lambda does not depend on the loop's local array.
        const Field field = distance.second;
        RangeField::attach(distance.first, EditField::Machine, [field] { return laserranges::rangeOf(field); });
    }
}

// The last check before a signal. On false a warning is logged and value must not be used.
bool MotorControlController::fieldValue(const QString &text, laserranges::Field field, double &value)
{
    if (laserranges::readNumber(text, value) && laserranges::rangeOf(field).holds(value))
        return true;
    qWarning() << "MotorControlController: nothing sent," << laserranges::nameOf(field) << text << "is out of range";
    return false;
}

bool MotorControlController::travelSpeed(int &speed) const
{
    double value = 0;
    if (!fieldValue(motorControlGroupBox->travelSpeedCombo->currentText(), laserranges::Field::JogSpeed, value))
        return false;
    // The cast drops decimals: 1200.9 becomes 1200.
    speed = int(value);
    return true;
}

void MotorControlController::setJoyStickSpeedFn()
{
    // A speed still being typed counts as the field shows it once left.
    EditField::settleAll();
    int speed = 0;
    if (travelSpeed(speed))
        emit setSpeed(speed);
}

// Reads which axis button is checked, so the buttons must be set before this is called. With Y
// checked and jogDistance "10", the fields show 0, 10 and 0.
void MotorControlController::showDistanceInFields()
{
    MotorControlGroupBox *box = motorControlGroupBox;
    const QPair<QAbstractButton *, QLineEdit *> axes[] = {
        {box->xBtn, box->xValueEdit}, {box->yBtn, box->yValueEdit}, {box->zBtn, box->zValueEdit}};
    for (const auto &axis : axes)
        axis.second->setText(axis.first->isChecked() ? jogDistance : QStringLiteral("0"));
}

// A click that unchecks a button is ignored. Otherwise sender() tells the axis, the other two are
// unchecked, the distance moves to its field and only that field stays editable.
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
    box->showAxisArrows();
    showDistanceInFields();
    box->xValueEdit->setEnabled(axis == box->xBtn);
    box->yValueEdit->setEnabled(axis == box->yBtn);
    box->zValueEdit->setEnabled(axis == box->zBtn);
}

// Keeps jogDistance as text, exactly as the fields show it, then refreshes the field of the
// checked axis.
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

// Return makes a typed distance the current one, so it follows to the next axis chosen. The
// comparison is by text: "10" matches its button, "25" matches none.
void MotorControlController::xyzValueEditSlot()
{
    auto *field = qobject_cast<QLineEdit *>(sender());
    if (!field)
        return;
    MotorControlGroupBox *box = motorControlGroupBox;
    // Return settles the field first: a distance beyond the work area goes to its end.
    if (RangeField *range = RangeField::of(field))
        range->settle();
    jogDistance = field->text();
    box->oneBtn->setChecked(jogDistance == QLatin1String("1"));
    box->tenBtn->setChecked(jogDistance == QLatin1String("10"));
    box->hunBtn->setChecked(jogDistance == QLatin1String("100"));
}

// Z moves alone and needs no speed; X and Y go out together with the travel speed. With Y chosen,
// distance 10 and minus, x is 0 and y is -10. Both the X and the Y field must pass the check, the
// 0 of the axis not chosen included, or nothing is sent.
void MotorControlController::moveXYZSlot()
{
    MotorControlGroupBox *box = motorControlGroupBox;
    const double sign = sender() == box->minusBtn ? -1.0 : 1.0;
    // The fields are read as they show their values once left (a click need not leave them).
    EditField::settleAll();
    using laserranges::Field;
    double x = 0, y = 0, z = 0;
    int speed = 0;
    if (currentAxisButton == box->zBtn) {
        if (fieldValue(box->zValueEdit->text(), Field::JogStepZ, z))
            emit moveZ(sign * z + 0.0);
        return;
    }
    // Adding 0.0 turns a negative zero into zero, so an axis not moved is written "0.00".
    if (fieldValue(box->xValueEdit->text(), Field::JogStepX, x)
        && fieldValue(box->yValueEdit->text(), Field::JogStepY, y) && travelSpeed(speed))
        emit moveXY(QPointF(sign * x + 0.0, sign * y + 0.0), speed);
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
    // A power outside 0 to 100, or no number, waits for the field to be left: then it goes to the
    // nearer end, or the field shows the slider's power again.
    RangeField::attach(box->powerValueEdit, EditField::Machine,
                       [] { return laserranges::rangeOf(laserranges::Field::LaserTestPower); });
}

// Refuses a power outside the range instead of pulling it in, so typing 150 leaves the slider
// where it was, while "50." counts as 50.
bool LaserControlController::powerFromText(const QString &text, int &power)
{
    QString number = text.trimmed();
    // A decimal point just typed: the number before it counts until the next digit comes.
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    double value = 0;
    const laserranges::Range range = laserranges::rangeOf(laserranges::Field::LaserTestPower);
    if (!laserranges::readNumber(number, value) || value < range.min || value > range.max)
        return false;
    power = int(range.bring(value));
    return true;
}

// Settling first lets a typed power reach the slider before the slider is read. Any state but
// Checked sends 0.
void LaserControlController::powerSend(int checkedState)
{
    qDebug() << "powerSend\n";
    EditField::settleAll();
    emit powerChange(checkedState == Qt::Checked ? laserControlGroupBox->laserSlider->value() : 0);
}

// Writing the text calls intensityValueFn, which sets the slider to the value it already has; Qt
// then emits no second valueChanged, so the loop ends there. With the switch off only the field
// changes.
void LaserControlController::intensitySliderFn(int currentValue)
{
    qDebug() << "LaserControlController::intensitySliderFn-->  SIGNAL valueChanged";
    laserControlGroupBox->powerValueEdit->setText(QString::number(currentValue));
    if (laserControlGroupBox->laserSwitchCB->checkState() == Qt::Checked)
        emit powerChange(currentValue);
}

// Passes a usable typed power to the slider, whose valueChanged then sends it if the switch is on.
// After "50", typing the point gives 50 again, so the slider stays still and the text with its
// point is not overwritten.
void LaserControlController::intensityValueFn(const QString &currentText)
{
    qDebug() << "LaserControlController::intensityValueFn--> SIGNAL textChanged ";
    int power = 0;
    if (powerFromText(currentText, power))
        laserControlGroupBox->laserSlider->setValue(power);
}
