/*
 * Builds the path planning overlay with its Preview and WiFi buttons, and the two separate windows
 * that belong to it. Graphics_PathPlanningWidget::buildUi creates both windows hidden and builds
 * the preview at once, so its members can be used from then on; before that the pointers are null.
 * In the preview, playTimer drives the playback: each timeout moves the slider one step, and the
 * last one stops the timer. Nothing here starts the timer or connects the buttons, so users of
 * these classes work through the public members.
 */
#include "machinepanel/graphics_pathplanningwidget.h"

#include "canvas/mv_qgraphicsview.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

PreviewGroupBox::PreviewGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void PreviewGroupBox::buildUi()
{
    previewView = new MV_QGraphicsView(this);

    playProgressSlider = new MV_QSlider(QString(), QStringLiteral("playProgressSlider"), SliderRange{0, 100, 1, 50},
                                        20, 10, 300, this, Qt::Horizontal, true);
    // The slider starts at its end, the position a finished playback also leaves it in.
    playProgressSlider->setValue(100);
    applyDropShadow(playProgressSlider, 4, QColor(63, 63, 63, 180), QPoint(0, 0));
    playProgressSlider->setStyleSheet(QStringLiteral(
        "QSlider{background: white; height: 20px;}"
        "QSlider::groove:horizontal{height: 16px; background: transparent;}"
        "QSlider::sub-page:horizontal{background: qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #FF3672,"
        "stop:1 #FFE70C);}"
        "QSlider::add-page:horizontal{background: rgba(0, 0, 50, 20);}"
        "QSlider::handle:horizontal{background: #FF3672; width: 8px; height: 14px;}"));

    auto makeButton = [this](const char *name, const char *text) {
        auto *button = new MV_QToolButton(QString(), QLatin1String(name), QString(), QSize(90, 30), QSize(100, 40),
                                          this, true, true);
        button->setText(QLatin1String(text));
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 8;
        button->applyNormalShadow(5);
        button->setMinimumSize(56, 20);
        button->setStyleSheet(QStringLiteral(
            "QToolButton{background: #FFFFFF; border-radius: 8px; color: #A0A0A0;text-align:center; "
            "padding:3px;padding-top:1px;}QPushButton:on{ color:#47516A;font-family: Montserrat;"
            "font-style: normal;font-size: 8pt;font-weight: 600; padding-left:5px;padding-right:5px; }"));
        return button;
    };
    playStopBtn = makeButton("playStopBtn", "Play");
    closeBtn = makeButton("closeBtn", "Close");

    estimatedTimeTitle = new MV_QLabel(this);
    estimatedTimeTitle->setText(QStringLiteral("Estimated Time in Minutes :"));
    // At least 130 wide, and wide enough for its text in the font of the theme.
    estimatedTimeTitle->setMinimumWidth(130);
    estimatedTimeLabel = new MV_QLabel(this);
    estimatedTimeLabel->setObjectName(QStringLiteral("estimatedTimeLabel"));
    estimatedTimeLabel->setText(QStringLiteral("0"));
    estimatedTimeLabel->setFixedWidth(100);
    // With the Fixed policy a label takes its size hint within its width limits, so the title
    // grows past 130 when its text needs it and the number stays at 100.
    for (MV_QLabel *label : {estimatedTimeTitle, estimatedTimeLabel}) {
        label->setAlignment(Qt::AlignCenter);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    auto *controls = new QHBoxLayout();
    controls->addWidget(playProgressSlider);
    controls->addWidget(playStopBtn);
    controls->addWidget(closeBtn);
    auto *timeRow = new QHBoxLayout();
    timeRow->setSpacing(0);
    timeRow->addStretch();
    timeRow->addWidget(estimatedTimeTitle);
    timeRow->addWidget(estimatedTimeLabel);
    timeRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(previewView);
    layout->addLayout(controls);
    layout->addSpacing(30);
    layout->addLayout(timeRow);

    setStyleSheet(QStringLiteral("QLabel{background:transparent;color: #ff0000;font-family:'Arial'; font-size : 11px}"));
    // Connected once here; starting or stopping playTimer is then enough to run or halt the
    // playback, and playCounter keeps the place in between.
    connect(&playTimer, &QTimer::timeout, this, [this] { updatePlayProgressSlider(); });
}

// Keeps the exact number in estimatedTime and shows it with two decimals, so 3.14159 reads "3.14".
// The label must exist, so buildUi comes first.
void PreviewGroupBox::setEstimatedTime(double newEstimatedTime)
{
    qDebug() << "PreviewGroupBox::setEstimatedTime" << newEstimatedTime;
    estimatedTime = newEstimatedTime;
    estimatedTimeLabel->setText(QString::number(newEstimatedTime, 'f', 2));
}

// Uses the counter's value before raising it, so the first step shows 0. At counter 100 the slider
// goes to 100, the counter becomes 101 and the playback ends; a full run from 0 thus takes 101
// timeouts.
void PreviewGroupBox::updatePlayProgressSlider()
{
    const int value = playCounter++;
    playProgressSlider->setValue(value);
    if (playCounter > 100) {
        playCounter = 0;
        playTimer.stop();
        playStopBtn->setText(QStringLiteral("Play"));
    }
}

// Builds its content in the constructor and has no buildUi, so ipAddressEdit is valid as soon as
// the box exists.
WifiGroupBox::WifiGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    ipAddressEdit = new QLineEdit(this);
    ipAddressEdit->setObjectName("ipAddressEdit");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ipAddressEdit);
}

Graphics_PathPlanningWidget::Graphics_PathPlanningWidget(QWidget *parent)
    : QWidget(parent)
{
}

void Graphics_PathPlanningWidget::buildUi()
{
    auto make = [this](const QString &name, const QString &icon, const QSize &size) {
        auto *button = new MV_QToolButton(QString(), name, icon, size, size, this, true, true);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 15;
        button->setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        return button;
    };
    prepareBtn = make("prepareBtn", ":graphicsWidgets_dark/previewIcon.svg", QSize(72, 24));
    wifiBtn = make("wifiBtn", ":graphicsWidgets_dark/wifiIcon.svg", QSize(68, 24));
    wifiBtn->setCheckable(true);

    auto *row = new QHBoxLayout();
    row->addWidget(prepareBtn);
    row->addWidget(wifiBtn);
    auto *layout = new QVBoxLayout();
    layout->addLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);

    // The box is a child of this widget and is deleted with it; the Dialog flag below still makes
    // it a window of its own.
    previewGroupBox = new PreviewGroupBox(this);
    previewGroupBox->buildUi();
    previewGroupBox->estimatedTime = 0;
    previewGroupBox->setMinimumSize(800, 600);
    previewGroupBox->setWindowTitle("Preview");
    // CustomizeWindowHint turns off the default title bar hints, so each wanted button has to be
    // named.
    previewGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                    | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                    | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    previewGroupBox->hide();

    wifiGroupBox = new WifiGroupBox(this);
    wifiGroupBox->setMinimumSize(380, 340);
    wifiGroupBox->setWindowTitle("File Transfer via Wi-Fi ");
    wifiGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                 | Qt::WindowCloseButtonHint);
    // Sizes the box to its content, but not below the minimum set above.
    wifiGroupBox->adjustSize();
    wifiGroupBox->hide();

    setLayout(layout);
    // The type selector limits the dark background to this widget, so it does not spread to the
    // buttons and the two windows.
    setStyleSheet("Graphics_PathPlanningWidget{background:#1c1c1c;}");
}
