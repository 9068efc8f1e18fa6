#include "machinepanel/graphics_pathplanningwidget.h"

#include "canvas/mv_qgraphicsview.h"
#include "widgets/mv_qtoolbutton.h"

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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(previewView);
}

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

    previewGroupBox = new PreviewGroupBox(this);
    previewGroupBox->buildUi();
    previewGroupBox->estimatedTime = 0;
    previewGroupBox->setMinimumSize(800, 600);
    previewGroupBox->setWindowTitle("Preview");
    previewGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                    | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                    | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    previewGroupBox->hide();

    wifiGroupBox = new WifiGroupBox(this);
    wifiGroupBox->setMinimumSize(380, 340);
    wifiGroupBox->setWindowTitle("File Transfer via Wi-Fi ");
    wifiGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                 | Qt::WindowCloseButtonHint);
    wifiGroupBox->adjustSize();
    wifiGroupBox->hide();

    setLayout(layout);
    setStyleSheet("Graphics_PathPlanningWidget{background:#1c1c1c;}");
}
