/*
 * Builds the machine panel from Qt widgets: a connect box, a control box with jog, rotary, laser
 * and switch controls, and a box of run times. MachineWidget's constructor runs buildUi() down the
 * tree, so the child widgets exist before a controller connects to them. The boxes send nothing to
 * the machine; controllers listen to their widgets and write back through methods such as
 * setMachineModel() and updateRunProgress(). Sizes and spacings depend on the primary screen's
 * height at build time and do not follow a later change of screen.
 */
#include "machinepanel/machinewidget.h"

#include "machinepanel/portscan.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace machinepanel {

// Returns 0 when there is no primary screen, which the helpers below treat as a small screen, so
// the compact sizes apply.
int primaryScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// The limit itself still counts as small: 800 gives false, 801 gives true.
bool isTallScreen(int screenHeight)
{
    return screenHeight > 800;
}

int jogButtonHeight(int screenHeight)
{
    return isTallScreen(screenHeight) ? 38 : 36;
}

int wideSpacing(int screenHeight)
{
    return isTallScreen(screenHeight) ? 20 : 10;
}

int gridSpacing(int screenHeight)
{
    return isTallScreen(screenHeight) ? 10 : 6;
}

// Whole-number division drops the part of a second that is left. Minutes and seconds wrap at 60
// but hours do not: 3725000 ms gives 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds,
// "01:02:05". From 100 hours on the text grows wider, since 2 is only the least width.
QString formatRunTime(long milliseconds)
{
    const long hours = milliseconds / 3600000;
    const long minutes = (milliseconds / 60000) % 60;
    const long seconds = (milliseconds / 1000) % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

// Estimates the rest by assuming the run goes on at its average pace so far: 30000 ms at 25 per
// cent gives 30000 * 75 / 25 = 90000 ms, "00:01:30". At 100 the result is zero. The progress must
// not exceed 100, or the time turns negative; progressDataReceived() passes on only values up to
// 100.
QString remainingRunTime(long elapsedMilliseconds, double progress)
{
    // Keeps the division below from a zero divisor. Written as a negation, the test also catches
    // NaN, for which every comparison is false.
    if (!(progress > 0))
        return QStringLiteral("--:--:--");
    return formatRunTime(long(double(elapsedMilliseconds) * (100 - progress) / progress));
}

} // namespace machinepanel

using namespace machinepanel;

namespace {

// Ends in a slash, so a bare file name can be appended to it.
const QString darkFolder = QStringLiteral(":graphicsWidgets_dark/");

// The aspect ratio is kept, so the picture fits inside the size and may be smaller than it in one
// direction. A file that cannot be loaded gives a null pixmap, and the label then shows no
// picture.
QPixmap scaledPicture(const QString &file, const QSize &size)
{
    return QPixmap(darkFolder + file).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The fixed width with right alignment makes captions stacked in one column end at the same edge,
// next to the control they name.
MV_QLabel *textLabel(QWidget *parent, const QString &text, int width)
{
    auto *label = new MV_QLabel(parent);
    label->setText(text);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

MV_ToggleButton *jogToggle(QWidget *parent, const QString &name, const QString &icon, const QSize &size)
{
    return new MV_ToggleButton(QString(), name, darkFolder + icon, QString(), size, size, parent, false, true,
                               true, QString(), QString());
}

MV_QPushButton *jogButton(QWidget *parent, const QString &name, const QString &icon, const QSize &size)
{
    return new MV_QPushButton(QString(), name, darkFolder + icon, size, size, parent, true, true, QString());
}

// A number field whose validator reads and writes the C locale, as the machine's messages do.
QLineEdit *valueField(QWidget *parent, const QString &text, double top, int decimals)
{
    // The validator limits typing but does not guarantee a value in range: with a top of 1000, the
    // text 5000 counts as unfinished, not as invalid, and can stand in the field. Code that reads
    // the field has to check the range itself.
    auto *field = new QLineEdit(text, parent);
    field->setAlignment(Qt::AlignRight);
    // The field is the validator's parent and deletes it.
    auto *validator = new QDoubleValidator(0, top, decimals, field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // Without this the validator would follow the default locale, and on a German system it would
    // expect "2,5" where the program reads "2.5".
    validator->setLocale(QLocale::c());
    field->setValidator(validator);
    return field;
}

} // namespace

// ---- connect box ----

MachineConnectGroupBox::MachineConnectGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Has to run once, before setMachineModel() or a controller uses the box, because the child
// widgets and the three pictures are created here.
void MachineConnectGroupBox::buildUi()
{
    const QSize pictureSize(240, 108);
    // Loaded and scaled once and then kept, so that a change of model only swaps the pixmap of the
    // label.
    basicPicture = scaledPicture("vantrelBasicRendering.png", pictureSize);
    plusPicture = scaledPicture("vantrelPlusRendering.png", pictureSize);
    proPicture = scaledPicture("vantrelProRendering.png", pictureSize);

    pictureLabel = new MV_QLabel(this);
    pictureLabel->setPixmap(proPicture.scaled(pictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pictureLabel->setFixedSize(pictureSize);
    pictureLabel->setAlignment(Qt::AlignCenter);
    modelLabel = textLabel(this, QStringLiteral("MachineModel"), 100);
    portLabel = textLabel(this, QStringLiteral("Serial Port"), 100);

    // The order of the names is the model number: 0 Basic, 1 Plus, 2 Pro. The index goes out as
    // the model in machineModelChanged and comes back in setMachineModel(), so a reordered or
    // inserted name would select the wrong machine.
    machineModelCombo = new MV_QComboBox(QStringLiteral("Machine Model"), QStringLiteral("machineModelCombo"),
                                         {QStringLiteral("Vantrel Basic"), QStringLiteral("Vantrel Plus"),
                                          QStringLiteral("Vantrel Pro")},
                                         this, 100, 500, 0, 1, true, true, nullptr);
    machineModelCombo->setEditable(false);
    // One scan serves both the list and the state of the connect button below, so the two cannot
    // disagree.
    const QStringList ports = scanMachinePorts();
    serialCombo = new MV_QComboBox(QStringLiteral("Serialport Selection"), QStringLiteral("serialCombo"), ports,
                                   this, 100, 500, 0, 0, true, true, nullptr);
    // The current text is sent as the port name, so it has to be an entry of the list and not free
    // text.
    serialCombo->setEditable(false);

    const QSize buttonSize(56, 57);
    // Gives the three buttons the same size, parent and shadow, so that they differ only in tip,
    // object name and icon.
    auto makeButton = [this, buttonSize](const char *tip, const char *name, const char *icon) {
        auto *button = new MV_QToolButton(QLatin1String(tip), QLatin1String(name), darkFolder + QLatin1String(icon),
                                          buttonSize, buttonSize, this, true, true);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 15;
        button->setShadowColors(QColor(0, 0, 0), QColor(250, 190, 100, 240));
        return button;
    };
    serialConnectBtn = makeButton("Connect Machine", "serialConnectBtn", "machineConnectIcon.png");
    serialRefreshBtn = makeButton("Reload Serialports", "serialRefreshBtn", "machineRefreshIcon.png");
    serialDeviceManagerBtn = makeButton("Device Manager", "serialDeviceManagerBtn", "machineDeviceManagerIcon.png");
    serialConnectBtn->setEnabled(!ports.isEmpty());

    // Created without a parent, as is the button row below; addLayout() hands both to the box's
    // main layout, which then owns them.
    auto *grid = new QGridLayout();
    grid->addWidget(modelLabel, 0, 0);
    grid->addWidget(portLabel, 1, 0);
    grid->addWidget(machineModelCombo, 0, 1);
    grid->addWidget(serialCombo, 1, 1);
    grid->setAlignment(Qt::AlignCenter);
    grid->setContentsMargins(10, 0, 10, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);

    auto *buttons = new QHBoxLayout();
    buttons->addWidget(serialConnectBtn);
    buttons->addWidget(serialRefreshBtn);
    buttons->addWidget(serialDeviceManagerBtn);
    buttons->setAlignment(Qt::AlignCenter);
    buttons->setSpacing(16);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pictureLabel, 0, Qt::AlignCenter);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->setSpacing(40);

    // Reaches the child widgets too. A widget's own sheet takes precedence over one set on its
    // parent, so the sheet of MachineWidget does not override these rules.
    setStyleSheet(QStringLiteral(
        "QGroupBox{background :#6D6D6D; border:none; border-radius: 10px}"
        "QToolButton{background: #121212; border-radius: 8px;}"
        "QComboBox{background: rgb(236,236,236); border-radius: 4px; font: bold 8pt 'Arial'; color: rgb(1,50,85);}"
        "QLabel{background: transparent; font: bold 8pt 'Arial'; color: rgb(18,18,18);}"));
}

// Shows a model chosen elsewhere. For a number other than 0, 1 or 2 the picture stays as it was.
void MachineConnectGroupBox::setMachineModel(int model)
{
    {
        // Without the blocker, setting the index would emit machineModelChanged and start another
        // model update from within this one. The inner scope ends the blocking as soon as the
        // index is set.
        const QSignalBlocker blocker(machineModelCombo);
        machineModelCombo->setCurrentIndex(model);
    }
    switch (model) {
    case 0:
        pictureLabel->setPixmap(basicPicture);
        break;
    case 1:
        pictureLabel->setPixmap(plusPicture);
        break;
    case 2:
        pictureLabel->setPixmap(proPicture);
        break;
    default:
        break;
    }
}

// ---- disconnect box ----

MachineDisconnectGroupBox::MachineDisconnectGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Like the connect box, this one needs its widgets built before setMachineModel() or
// updateConnectionLabel() is called.
void MachineDisconnectGroupBox::buildUi()
{
    basicPicture = scaledPicture("vantrelBasicRendering.png", QSize(110, 60));
    plusPicture = scaledPicture("vantrelPlusRendering.png", QSize(110, 108));
    proPicture = scaledPicture("vantrelProRendering.png", QSize(80, 80));

    pictureLabel = new MV_QLabel(this);
    pictureLabel->setPixmap(proPicture.scaled(QSize(90, 60), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pictureLabel->setFixedSize(90, 60);
    pictureLabel->setAlignment(Qt::AlignCenter);
    pictureLabel->setStyleSheet(QStringLiteral("margin-top: 0px; margin-bottom: 0px;"));

    connectionLabel = new MV_QLabel(this);
    // The label reads its text as markup, which is why updateConnectionLabel() has to escape the
    // names it inserts.
    connectionLabel->setTextFormat(Qt::RichText);
    // Stands only until the first updateConnectionLabel(), which the constructor of
    // MachineConnectController already triggers.
    connectionLabel->setText(QStringLiteral("<strong>Vantrel Plus</strong> in COM3"));
    connectionLabel->setFixedWidth(140);
    connectionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    serialDisconnectBtn = new MV_QToolButton(QString(), QStringLiteral("serialDisconnectBtn"),
                                             darkFolder + "machineDisconnectIcon.png", QSize(114, 26),
                                             QSize(114, 26), this, true, true);

    auto *column = new QVBoxLayout();
    column->addWidget(connectionLabel);
    column->addWidget(serialDisconnectBtn);
    column->setAlignment(Qt::AlignLeft);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(pictureLabel, 0, Qt::AlignTop);
    layout->addLayout(column);
    layout->setAlignment(Qt::AlignLeft);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
}

// Any number other than 0 and 1 shows the Pro, whereas the connect box keeps its picture for an
// unknown model.
void MachineDisconnectGroupBox::setMachineModel(int model)
{
    if (model == 1) {
        pictureLabel->setPixmap(plusPicture);
        modelName = QStringLiteral("Vantrel Plus");
    } else if (model == 0) {
        pictureLabel->setPixmap(basicPicture);
        modelName = QStringLiteral("Vantrel Basic");
    } else {
        pictureLabel->setPixmap(proPicture);
        modelName = QStringLiteral("Vantrel Pro");
    }
    // Comes last because the label is composed from modelName, which the branches above have just
    // set.
    updateConnectionLabel();
}

// Composes the line from the stored model and port name, so whoever changes one of them has to
// call this afterwards. Model "Vantrel Pro" and port "ttyUSB0" give "Vantrel Pro" in bold followed
// by " in ttyUSB0". Both names go into one arg() call, which replaces the places in a single pass,
// so a "%1" or "%2" inside a port name stays as it is.
void MachineDisconnectGroupBox::updateConnectionLabel()
{
    // The port name comes from the system or the environment: shown as text, never as markup.
    connectionLabel->setText(
        QStringLiteral("<strong>%1</strong> in %2").arg(modelName.toHtmlEscaped(), portName.toHtmlEscaped()));
}

// ---- motor box ----

MotorControlGroupBox::MotorControlGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// QIcon is not a QObject, so no parent deletes these four; the child widgets and layouts are left
// to Qt's ownership.
MotorControlGroupBox::~MotorControlGroupBox()
{
    delete leftIcon;
    delete rightIcon;
    delete upIcon;
    delete downIcon;
}

// Builds the box in its starting state: axis X, distance 10. Buttons, fields and enabled states
// are set one by one here and must agree, since no controller is connected yet to bring them into
// step.
void MotorControlGroupBox::buildUi()
{
    const int screenHeight = primaryScreenHeight();
    buttonHeight = jogButtonHeight(screenHeight);
    // The value fields further down use the same height, so the rows of the jog grid stay even on
    // small and tall screens.
    const QSize size(44, buttonHeight);

    speedLabel = textLabel(this, QStringLiteral("Speed"), 80);
    travelSpeedCombo = new MV_QComboBox(QString(), QStringLiteral("travelSpeedCombo"),
                                        {QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                                         QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("150"),
                                         QStringLiteral("300")},
                                        this, 100, 0, 0, 4, true, true, nullptr);
    travelSpeedCombo->setMaximumWidth(80);
    setSpeedBtn = new MV_QPushButton(QString(), QStringLiteral("setSpeedBtn"), darkFolder + "machineKeypadSpeedIcon.png",
                                     QSize(168, 25), QSize(168, 25), this, true, true, QString());
    xBtn = jogToggle(this, QStringLiteral("xBtn"), QStringLiteral("machineXBtnIcon.png"), size);
    yBtn = jogToggle(this, QStringLiteral("yBtn"), QStringLiteral("machineYBtnIcon.png"), size);
    zBtn = jogToggle(this, QStringLiteral("zBtn"), QStringLiteral("machineZBtnIcon.png"), size);
    minusBtn = jogButton(this, QStringLiteral("minusBtn"), QStringLiteral("machineLeftIcon.png"), size);
    home = jogButton(this, QStringLiteral("home"), QStringLiteral("machineHomeIcon.png"), size);
    plusBtn = jogButton(this, QStringLiteral("plusBtn"), QStringLiteral("machineRightIcon.png"), size);
    oneBtn = jogToggle(this, QStringLiteral("oneBtn"), QStringLiteral("machine1mmIcon.png"), size);
    tenBtn = jogToggle(this, QStringLiteral("tenBtn"), QStringLiteral("machine10mmIcon.png"), size);
    hunBtn = jogToggle(this, QStringLiteral("hunBtn"), QStringLiteral("machine100mmIcon.png"), size);

    // X starts with the 10 of tenBtn because xBtn is the axis checked below; the other two show 0.
    // Z accepts up to 200, X and Y up to 1000, each with two decimals.
    xValueEdit = valueField(this, QStringLiteral("10"), 1000, 2);
    yValueEdit = valueField(this, QStringLiteral("0"), 1000, 2);
    zValueEdit = valueField(this, QStringLiteral("0"), 200, 2);
    xValueEdit->setObjectName(QStringLiteral("xValueEdit"));
    yValueEdit->setObjectName(QStringLiteral("yValueEdit"));
    zValueEdit->setObjectName(QStringLiteral("zValueEdit"));
    for (QLineEdit *field : {xValueEdit, yValueEdit, zValueEdit})
        field->setFixedSize(58, buttonHeight);
    // Only the field of the selected axis can be edited, at the start X. The style sheet of the
    // control box greys the disabled ones.
    yValueEdit->setEnabled(false);
    zValueEdit->setEnabled(false);

    // The left and right pictures are the ones minusBtn and plusBtn start with; the up and down
    // pair is loaded here as well and kept with them for the life of the box.
    leftIcon = new QIcon(darkFolder + "machineLeftIcon.png");
    rightIcon = new QIcon(darkFolder + "machineRightIcon.png");
    upIcon = new QIcon(darkFolder + "machineUpIcon.png");
    downIcon = new QIcon(darkFolder + "machineDownIcon.png");

    axisGroup = new QButtonGroup(this);
    // Checking one axis releases the others, so exactly one is selected once xBtn is checked
    // below. The distance buttons are not in this group, so nothing here keeps only one of them
    // checked.
    axisGroup->setExclusive(true);
    axisGroup->addButton(xBtn, 1);
    axisGroup->addButton(yBtn, 2);
    axisGroup->addButton(zBtn, 3);
    xBtn->setChecked(true);
    tenBtn->setChecked(true);

    const int spacing = gridSpacing(screenHeight);
    // Three columns line up each axis button with its value field in the bottom row: X left, Y in
    // the middle, Z right.
    jogLayout = new QGridLayout();
    jogLayout->addWidget(xBtn, 0, 0, Qt::AlignRight);
    jogLayout->addWidget(yBtn, 0, 1);
    jogLayout->addWidget(zBtn, 0, 2);
    jogLayout->addWidget(minusBtn, 1, 0);
    jogLayout->addWidget(home, 1, 1);
    jogLayout->addWidget(plusBtn, 1, 2);
    jogLayout->addWidget(oneBtn, 2, 0);
    jogLayout->addWidget(tenBtn, 2, 1);
    jogLayout->addWidget(hunBtn, 2, 2);
    jogLayout->addWidget(xValueEdit, 3, 0);
    jogLayout->addWidget(yValueEdit, 3, 1);
    jogLayout->addWidget(zValueEdit, 3, 2);
    jogLayout->setHorizontalSpacing(10);
    jogLayout->setVerticalSpacing(spacing);
    jogLayout->setAlignment(Qt::AlignCenter);

    speedLayout = new QGridLayout();
    speedLayout->addWidget(speedLabel, 0, 0);
    speedLayout->addWidget(travelSpeedCombo, 0, 1);
    // Spans both columns, so the wide button sits centred under the caption and the combo.
    speedLayout->addWidget(setSpeedBtn, 1, 0, 1, 2, Qt::AlignHCenter);
    speedLayout->setHorizontalSpacing(10);
    speedLayout->setVerticalSpacing(spacing);
    speedLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(speedLayout);
    layout->addLayout(jogLayout);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(wideSpacing(screenHeight));
}

// ---- rotary and laser boxes ----

RotaryGroupBox::RotaryGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Only creates the switch and its caption; nothing in this box reacts to the switch being turned.
void RotaryGroupBox::buildUi()
{
    rotaryLabel = textLabel(this, QStringLiteral("Rotary Attachment"), 120);
    rotarySwitchCB = new MV_QCheckBox(QStringLiteral("Rotary ON/OFF Switch"), QStringLiteral("rotarySwitchCB"),
                                      QSize(32, 16), this, 0, true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(rotaryLabel);
    layout->addWidget(rotarySwitchCB);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The transparent background lets the grey of the surrounding control box show through.
    setStyleSheet(QStringLiteral("QGroupBox{background: transparent; border: none;}"
                                 "QLabel{background: transparent; font: bold 8pt 'Arial'; color: rgb(248,248,248);}"));
}

LaserControlGroupBox::LaserControlGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// The slider has to be created before the power field, whose first text is read from it; the two
// then start with the same power.
void LaserControlGroupBox::buildUi()
{
    laserLabel = textLabel(this, QStringLiteral("Laser Power"), 100);
    laserSwitchCB = new MV_QCheckBox(QStringLiteral("Laser ON/OFF Switch"), QStringLiteral("laserSwitchCB"),
                                     QSize(32, 16), this, 0, true);
    iconLabel = new MV_QLabel(this);
    iconLabel->setFixedSize(25, 25);
    iconLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The slider runs over the same 0 to 100 as the field beside it, so a power shown in one can
    // be shown in the other. The field accepts one decimal, while powerChange carries a whole
    // number.
    laserSlider = new MV_QSlider(QStringLiteral("Laser Power"), QStringLiteral("laserSlider"),
                                 SliderRange{0, 100, 1, 50}, 12, 10, 150, this, Qt::Horizontal, true);
    // The field shows the power the switch would send: the slider's value.
    powerValueEdit = valueField(this, QString::number(laserSlider->value()), 100, 1);
    powerValueEdit->setObjectName(QStringLiteral("powerValueEdit"));
    powerValueEdit->setFixedSize(40, 20);

    topRowLayout = new QHBoxLayout();
    topRowLayout->addWidget(laserLabel);
    topRowLayout->addWidget(laserSwitchCB);
    topRowLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    topRowLayout->setContentsMargins(0, 0, 0, 0);
    topRowLayout->setSpacing(10);
    bottomRowLayout = new QHBoxLayout();
    bottomRowLayout->addWidget(iconLabel);
    bottomRowLayout->addWidget(laserSlider);
    bottomRowLayout->addWidget(powerValueEdit);
    bottomRowLayout->setAlignment(Qt::AlignCenter);
    bottomRowLayout->setContentsMargins(0, 0, 0, 0);
    bottomRowLayout->setSpacing(5);
    auto *grid = new QGridLayout(this);
    grid->addLayout(topRowLayout, 0, 0);
    grid->addLayout(bottomRowLayout, 1, 0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    grid->setAlignment(Qt::AlignCenter);
    // The enabled rule comes in addition to the plain one: a field that is disabled keeps its
    // colours and loses only the border.
    setStyleSheet(QStringLiteral(
        "QGroupBox{background: transparent; border: none;}"
        "QLabel{background: transparent; font: bold 8pt 'Arial'; color: rgb(248,248,248);}"
        "QLineEdit{background: rgba(255,255,255,0.6); font: bold 8pt 'Arial'; color: #1c1c1c;}"
        "QLineEdit:enabled{border: 1px solid #9A661D;}"));
}

// ---- state buttons ----

StateButtonGB::StateButtonGB(QWidget *parent)
    : QGroupBox(parent)
{
}

// Creates the four switches, which must exist before MachinePanelController is constructed, as it
// connects to their clicked signals. A report from the machine sets them with setChecked(), which
// does not emit clicked and so sends no command back.
void StateButtonGB::createStateButtons()
{
    const int screenHeight = primaryScreenHeight();
    buttonHeight = jogButtonHeight(screenHeight);
    const QSize size(44, buttonHeight);
    // Takes the full resource path of the icon, unlike jogToggle(), which puts the dark folder in
    // front.
    auto make = [this, size](const char *tip, const char *name, const char *icon) {
        return new MV_ToggleButton(QLatin1String(tip), QLatin1String(name), QLatin1String(icon), QString(), size,
                                   size, this, false, true, true, QString(), QString());
    };
    bulbBtn = make("Bulb", "bulbBtn", ":/graphicsWidgets_light/machineBulbBtnIcon.png");
    compressorBtn = make("Compressor", "compressorBtn", ":/graphicsWidgets_light/machineCompressorBtnIcon.png");
    exhaustBtn = make("Exhaust", "exhaustBtn", ":graphicsWidgets_light/machineExhaustBtnIcon.png");
    zAxisBtn = make("Z Axis", "zAxisBtn", ":graphicsWidgets_light/machineZaxisBtnIcon.png");
    auto *layout = new QHBoxLayout(this);
    for (QWidget *button : {bulbBtn, compressorBtn, exhaustBtn, zAxisBtn})
        layout->addWidget(button);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(wideSpacing(screenHeight));
    layout->setAlignment(Qt::AlignCenter);
}

// ---- control box ----

namespace {
// Shared by the motor box and the state buttons, which append their own rules to it. It has to end
// with a complete rule, or the joined text would no longer parse.
const QString jogButtonsSheet = QStringLiteral(
    "QPushButton{background: #121212; border-radius: 4px; border: none;}"
    "QPushButton:hover{border: 1px solid #FFC87A;}"
    "QPushButton:checked{border: 1px solid qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #FFE0A3,stop:1 #9F6C24);}");
} // namespace

MachineControlGroupBox::MachineControlGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Creates the five boxes of the connected page from top to bottom. Each child is built right after
// it is created, because MachinePanelController takes the pointers from here and uses their
// widgets at once.
void MachineControlGroupBox::buildUi()
{
    machineDisconnectGroupBox = new MachineDisconnectGroupBox(this);
    machineDisconnectGroupBox->buildUi();
    // The disconnect box gets its sheet from here, while the rotary and laser boxes set theirs in
    // their own buildUi(). A sheet set here on one of those two would replace theirs.
    machineDisconnectGroupBox->setStyleSheet(QStringLiteral(
        "QGroupBox{background: #ECECEC; border: 1px solid white; border-radius: 6px; margin-left: 5px; "
        "margin-right: 5px;}"
        "QLabel{background: transparent; font: 11px 'Arial'; color: rgb(18,18,18);}"
        "QToolButton{background: #4E4E4E; border-radius: 4px; border: 1px solid qlineargradient(x1:0,y1:0,"
        "x2:1,y2:0,stop:0 #FFE0A3,stop:1 #9F6C24);}"
        "QToolButton:checked{border: 2px solid #9A661D;}"));

    motorControlGroupBox = new MotorControlGroupBox(this);
    motorControlGroupBox->buildUi();
    motorControlGroupBox->setAlignment(Qt::AlignHCenter);
    motorControlGroupBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // The two QLineEdit rules show which axis is selected: grey text without a border for the
    // disabled fields, light text with a border for the enabled one.
    motorControlGroupBox->setStyleSheet(
        jogButtonsSheet
        + QStringLiteral(
            "QComboBox{background: white; border-radius: 5px;}"
            "QComboBox::down-arrow{image: url(:/topPanel_dark/dropdownArrow.svg);}"
            "QLabel{background: transparent; font: bold 8pt 'Arial'; color: rgb(248,248,248);}"
            "QLineEdit{background: #2A2A2A; font: bold 12pt 'Arial'; color: #666666;}"
            "QLineEdit:enabled{color: #F2F2F2; border: 1px solid #9A661D;}"
            "QGroupBox{background: transparent; border: none;}"));

    rotaryGroupBox = new RotaryGroupBox(this);
    rotaryGroupBox->buildUi();
    laserControlGroupBox = new LaserControlGroupBox(this);
    laserControlGroupBox->buildUi();

    stateButtonGB = new StateButtonGB(this);
    stateButtonGB->createStateButtons();
    stateButtonGB->setStyleSheet(jogButtonsSheet + QStringLiteral("QGroupBox{background: transparent; border: none;}"));

    auto *layout = new QVBoxLayout(this);
    // The element type is spelled out because the five pointers have different classes, from which
    // a plain braced list cannot deduce a common type. The order in the list is the order on the
    // page.
    for (QWidget *box : std::initializer_list<QWidget *>{machineDisconnectGroupBox, motorControlGroupBox,
                                                         rotaryGroupBox, laserControlGroupBox, stateButtonGB})
        layout->addWidget(box);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(wideSpacing(primaryScreenHeight()));
}

// ---- display box ----

MachineDisplayGroupBox::MachineDisplayGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    // Creates a label with a fixed width, so the layout does not shift as the digits change. The
    // object name is optional: a null name leaves it unset.
    auto make = [this](int width, const char *name, const char *tip) {
        auto *label = new MV_QLabel(this);
        label->setText(QStringLiteral("00:00:00"));
        label->setFixedWidth(width);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(QLatin1String(tip));
        if (name)
            label->setObjectName(QLatin1String(name));
        return label;
    };
    totalElapsedLabel = make(120, nullptr, "Elapsed time");
    totalRemainingLabel = make(120, nullptr, "Remaining time");
    // Both item labels share one object name, so a style rule for "#itemLabel" reaches both, but a
    // search by name cannot tell them apart. MachinePanelController hides the two.
    itemElapsedLabel = make(100, "itemLabel", "Elapsed time of the item");
    itemRemainingLabel = make(100, "itemLabel", "Remaining time of the item");
    auto *grid = new QGridLayout(this);
    // A column span of -1 stretches the label from column 1 to the right edge of the grid, over
    // the column that holds the item times.
    grid->addWidget(totalElapsedLabel, 0, 1, 1, -1);
    grid->addWidget(totalRemainingLabel, 1, 1, 1, -1);
    grid->addWidget(itemElapsedLabel, 2, 2);
    grid->addWidget(itemRemainingLabel, 3, 2);
    grid->setAlignment(Qt::AlignCenter);
}

// Times are in milliseconds and progress in per cent. At 50 per cent after 60000 ms, both the
// elapsed and the remaining label read "00:01:00"; at progress 0 the remaining one shows dashes,
// because no pace is known yet.
void MachineDisplayGroupBox::updateRunProgress(double overallProgress, double itemProgress, long totalRunTimeElapsed,
                                               long itemRunTimeElapsed)
{
    totalElapsedLabel->setText(formatRunTime(totalRunTimeElapsed));
    itemElapsedLabel->setText(formatRunTime(itemRunTimeElapsed));
    totalRemainingLabel->setText(remainingRunTime(totalRunTimeElapsed, overallProgress));
    itemRemainingLabel->setText(remainingRunTime(itemRunTimeElapsed, itemProgress));
}

// ---- the panel ----

MachineWidget::MachineWidget(QWidget *parent)
    : QFrame(parent)
{
    // Has to come first, since the lines below use the boxes it creates.
    buildUi();
    // The panel starts on the disconnected page. A widget hidden explicitly stays hidden when its
    // parent is shown, so these two wait for onMachineConnected().
    machineControlGroupBox->hide();
    machineDisplayGroupBox->hide();
    applyDropShadow(this, 10, QColor(63, 63, 63, 180), QPoint(0, 0));
    setFrameShape(QFrame::NoFrame);
    // In effect this styles the display box, which has no sheet of its own; the connect and
    // control boxes set theirs, and those win. The colour equals their #6D6D6D.
    setStyleSheet("QGroupBox{background:rgb(109,109,109); border:0px solid black;border-radius:10px;}");
}

// Puts all three boxes into one column. A layout gives no room to hidden widgets, so showing and
// hiding the boxes is enough to switch between the disconnected and the connected page.
void MachineWidget::buildUi()
{
    machineConnectGroupBox = new MachineConnectGroupBox(this);
    machineConnectGroupBox->buildUi();
    machineConnectGroupBox->setFixedWidth(252);
    machineControlGroupBox = new MachineControlGroupBox(this);
    machineControlGroupBox->buildUi();
    machineControlGroupBox->setFixedWidth(265);
    // The selector names the class itself, so the background reaches the outer box and not the
    // group boxes nested in it. If the class is renamed, this text has to change with it.
    machineControlGroupBox->setStyleSheet(
        "MachineControlGroupBox{background: #6D6D6D;border:none;border-radius:10px;}");
    machineDisplayGroupBox = new MachineDisplayGroupBox(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(machineConnectGroupBox);
    layout->addWidget(machineControlGroupBox);
    layout->addWidget(machineDisplayGroupBox);
}
